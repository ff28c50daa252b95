/*
 * Writes UN/EDIFACT segments, each terminated and followed by CR LF, through a platform stream.
 * Table text is first mapped from ANSI to Latin-1, with service characters released.
 */
#include "exports/gesmes/edifact.h"

#include "platform/codepage.h"
#include "platform/stream.h"

namespace {

bool is_service_character(char c) { return c == '?' || c == ':' || c == '+' || c == '\''; }

}  // namespace

void append_unoc(std::string_view ansi, std::string& destination) {
    for (char c : ansi) {
        const auto latin1 = static_cast<char>(platform::ansi_to_latin1(static_cast<unsigned char>(c)));
        // The release '?' is put before the mapped character, so a '?' that mapping produced is
        // doubled too.
        if (is_service_character(latin1)) destination += '?';
        destination += latin1;
    }
}

std::string unoc_text(std::string_view ansi) {
    std::string out;
    append_unoc(ansi, out);
    return out;
}

void edifact_writer::advice() {
    // The advice string already holds its own terminator, so only CR LF follows.
    out_.write(edifact_advice);
    out_.write("\r\n");
}

void edifact_writer::service(std::string_view text) {
    out_.write(text);
    out_.write("'\r\n");
}

void edifact_writer::segment(std::string_view text) {
    service(text);
    // Only segments written through here raise the count, not service ones.
    ++count_;
}
