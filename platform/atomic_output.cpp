#include "platform/atomic_output.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {

namespace {

std::atomic<unsigned> temp_counter{0};

// A file name that no other writer uses: a dot (hidden), the output's name
// cut short enough for any file system, the process and a running number.
std::string temp_name(const std::string& target) {
    std::size_t cut = target.find_last_of('/');
    std::string folder = target.substr(0, cut + 1);
    std::string_view name = std::string_view(target).substr(cut + 1);
    if (name.size() > 160) name = name.substr(0, 160);
    return folder + "." + std::string(name) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(temp_counter.fetch_add(1)) + ".tmp";
}

}  // namespace

std::unique_ptr<atomic_output> atomic_output::create(const std::string& path, const char* mode) {
    if (path.empty() || mode == nullptr || mode[0] != 'w') return nullptr;
    std::unique_ptr<atomic_output> a(new atomic_output);
    a->target_ = identify_path(path).canonical;
    if (a->target_.empty()) return nullptr;

    struct stat st {};
    bool exists = ::stat(a->target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return nullptr;
    if (exists && !S_ISREG(st.st_mode)) {
        a->stream_ = stream::open(path, mode);
        if (!a->stream_) return nullptr;
        return a;
    }

    const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        a->temp_ = temp_name(a->target_);
        fd = ::open(a->temp_.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        a->temp_.clear();
        return nullptr;
    }
    // The replacement keeps the permissions of the file it replaces.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    a->stream_ = stream::adopt(fd, mode);
    if (!a->stream_) {
        ::close(fd);
        ::unlink(a->temp_.c_str());
        a->temp_.clear();
        return nullptr;
    }
    return a;
}

atomic_output::~atomic_output() { discard(); }

bool atomic_output::seal() {
    if (done_) return false;
    if (!sealed_) {
        sealed_ = true;
        written_ = stream_->close() && !stream_->failed();
    }
    return written_;
}

bool atomic_output::commit() {
    if (done_) return false;
    const bool ok = seal();
    done_ = true;
    if (temp_.empty()) return ok;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
        temp_.clear();
        return true;
    }
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
}

void atomic_output::discard() {
    if (done_) return;
    done_ = true;
    if (stream_) stream_->abandon();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace platform
