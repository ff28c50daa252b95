#include "platform/output_file.h"

#include <cstdio>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

output_file::~output_file() {
    stream.reset();
    if (!temporary.empty() && !committed) std::remove(temporary.c_str());
}

bool open_output(output_file& file, const std::string& out, const char* mode) {
    std::string name =
        std::string(platform::folder_part(out)) + "." + std::string(platform::file_name(out)) + ".XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner only; the output gets the
    // permissions any new file of this process gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    file.path = out;
    file.temporary = name;
    file.stream = platform::stream::open(name, mode);
    return file.stream != nullptr;
}

bool commit_output(output_file& file) {
    if (file.stream) {
        bool ok = !file.stream->failed() && file.stream->close();
        file.stream.reset();
        if (!ok) return false;
    }
    if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) return false;
    file.committed = true;
    return true;
}
