#include "platform/file_failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>


namespace platform {

namespace {

thread_local file_failure* current_record = nullptr;

// The path from the folder the run works in, as the system takes a
// relative path; written as given after that folder, so that the user
// finds the text of the query in it.
std::string taken_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    const std::string folder = cwd ? std::string(cwd.get()) : std::string();
    return folder == "/" ? "/" + path : folder + "/" + path;
}

}  // namespace

std::string file_failure_text(const file_failure& failure) {
    if (!failure.noted()) return {};
    std::string text = failure.role + " '" + failure.path + "'";
    if (failure.taken != failure.path) text += " (taken as '" + failure.taken + "')";
    text += ": ";
    text += failure.error != 0 ? std::strerror(failure.error) : "cannot be opened";
    return text;
}

scoped_file_failure::scoped_file_failure(file_failure& record) : saved_(current_record) {
    record = {};
    current_record = &record;
}

scoped_file_failure::~scoped_file_failure() { current_record = saved_; }

void note_file_failure(std::string_view role, const std::string& path, int error) {
    if (current_record == nullptr || current_record->noted()) return;
    current_record->role = role;
    current_record->path = path;
    current_record->taken = taken_path(path);
    current_record->error = error;
}

void forget_file_failure() {
    if (current_record != nullptr) *current_record = {};
}

}  // namespace platform
