// The pieces of a UN/EDIFACT interchange that the GESMES/TS message is
// written with: the segments and their count, the release of the service
// characters and the character set UNOC (ISO 8859-1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class stream;
}

// The service string advice: component ':', element '+', decimal '.',
// release '?', reserved blank, segment terminator "'".
inline constexpr std::string_view edifact_advice = "UNA:+.? '";

// Appends a text of the table (ANSI) as UNOC text: a character that ISO
// 8859-1 lacks becomes its nearest Latin-1 one, else '?', and the service
// characters are released (a '?' of either kind is written "??").
void append_unoc(std::string_view ansi, std::string& destination);
std::string unoc_text(std::string_view ansi);

// Writes segments, each ended by the terminator and CR LF, and counts
// those of the message (from UNH on).
class edifact_writer {
public:
    explicit edifact_writer(platform::stream& out) : out_(out) {}
    // The service string advice (UNA), which ends in its own terminator.
    void advice();
    // A segment outside the message (UNA, UNB, UNZ): not counted.
    void service(std::string_view text);
    // A segment of the message: counted.
    void segment(std::string_view text);
    std::int64_t count() const { return count_; }

private:
    platform::stream& out_;
    std::int64_t count_ = 0;
};
