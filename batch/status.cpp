#include "batch/status.h"

#include <string_view>

#include "batch/codes.h"
#include "platform/stream.h"

namespace {

int write_status_line(const std::string& path, std::string_view line) {
    auto out = platform::stream::open(path, "w");
    if (!out) return batch_code::file_not_opened;
    out->write(line);
    out->close();
    return 0;
}

}  // namespace

std::string status_error_line(const std::string& function, int code) {
    return "Error from " + function + ": " + std::to_string(code);
}

int write_status_error(const std::string& path, const std::string& function, int code) {
    return write_status_line(path, status_error_line(function, code));
}

int write_status_ok(const std::string& path, const std::string& function, int /*code*/) {
    return write_status_line(path, function + " ended OK ");
}
