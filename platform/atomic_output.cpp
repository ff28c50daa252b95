#include "platform/atomic_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/decimal.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::atomic<unsigned> temp_counter{0};

// The first characters of the output's name that its temporary files keep:
// short enough for any file system together with the rest of their name.
std::string_view kept_name(std::string_view name) { return name.size() > 160 ? name.substr(0, 160) : name; }

// A temporary file name that no other writer uses: a dot (hidden), the
// output's name, the process and a running number.
std::string temp_name(const std::string& folder, std::string_view name) {
    return folder + "." + std::string(kept_name(name)) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(temp_counter.fetch_add(1)) + ".tmp";
}

// The process a temporary file of the output belongs to, from its name
// ("." name "." pid "-" number ".tmp"); 0 for a name that is no such file.
pid_t temp_owner(std::string_view entry, std::string_view name) {
    const std::string_view kept = kept_name(name);
    if (entry.size() < kept.size() + 2 || entry[0] != '.' || entry.substr(1, kept.size()) != kept ||
        entry[kept.size() + 1] != '.' || !entry.ends_with(".tmp")) {
        return 0;
    }
    std::string_view rest = entry.substr(kept.size() + 2);
    rest.remove_suffix(4);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash > 9 || !all_digits(rest.substr(dash + 1))) return 0;
    return static_cast<pid_t>(digits_number(rest.substr(0, dash)).value_or(0));
}

// Removes the temporary files of this output that processes which are gone
// left behind (a writer killed before its commit).
void remove_dead_temporaries(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = temp_owner(e->d_name, name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        (void)::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

// The descriptor a path such as /dev/stdout or /proc/self/fd/1 names,
// following its links by their text; -1 for any other path.
int named_descriptor(std::string path) {
    static const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (int hops = 0; hops < 8; ++hops) {
        for (const std::string& prefix : {std::string("/proc/self/fd/"), std::string("/dev/fd/"), self}) {
            if (path.starts_with(prefix) && path.size() - prefix.size() <= 9) {
                if (const std::optional<int> fd = digits_number(std::string_view(path).substr(prefix.size()))) return *fd;
            }
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) return -1;
        std::string next(link, static_cast<std::size_t>(n));
        if (next.front() != '/') next = std::string(folder_part(path)) + next;
        path = next;
    }
    return -1;
}

// Opens an output that is not a regular file, where it is. A socket cannot
// be opened by its path; one reached through a descriptor path is written
// through a copy of that descriptor.
stream_ptr open_directly(const std::string& path, const char* mode, const struct stat& st) {
    if (stream_ptr s = stream::open(path, mode)) return s;
    if (!S_ISSOCK(st.st_mode)) return nullptr;
    const int fd = named_descriptor(path);
    if (fd < 0) return nullptr;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return nullptr;
    return stream::adopt(copy, mode);
}

// The longest file name the folder takes.
std::size_t name_limit(const std::string& folder) {
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : NAME_MAX;
}

bool unnamed_files_linkable() {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

}  // namespace

bool atomic_output::open_temporary(const char* mode, int access, const struct stat* old) {
    const std::size_t cut = target_.find_last_of('/');
    const std::string folder = target_.substr(0, cut + 1);
    const std::string_view name = std::string_view(target_).substr(cut + 1);
    remove_dead_temporaries(folder, name);
    int fd = -1;
#ifdef O_TMPFILE
    if (unnamed_files_linkable()) fd = ::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0666);
    if (fd >= 0) {
        unnamed_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (unnamed_ < 0) {
            ::close(fd);
            return false;
        }
        unnamed_path_ = "/proc/self/fd/" + std::to_string(unnamed_);
    }
#endif
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp_ = temp_name(folder, name);
        fd = ::open(temp_.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temp_.clear();
        return false;
    }
    if (old != nullptr) {
        // The replacement keeps the owner where the writer may give it
        // (root, or a group of the writer's), then the permissions, which a
        // change of owner may clear.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)::fchown(fd, old->st_uid, old->st_gid);
        (void)::fchmod(fd, old->st_mode & 07777);
    }
    stream_ = stream::adopt(fd, mode);
    return stream_ != nullptr;
}

std::unique_ptr<atomic_output> atomic_output::create(const std::string& path, const char* mode) {
    return create(write_target_of(path), mode);
}

std::unique_ptr<atomic_output> atomic_output::create(const write_target& target, const char* mode) {
    const std::string& path = target.path;
    // Every null leaves errno telling why, for the person told of it.
    auto refused = [](int error) {
        errno = error;
        return nullptr;
    };
    if (path.empty()) return refused(ENOENT);
    if (names_folder(path)) return refused(EISDIR);
    if (mode == nullptr || mode[0] != 'w') return refused(EINVAL);
    std::unique_ptr<atomic_output> a(new atomic_output);

    // What the path reaches, its links followed: a pipe behind /dev/stdout
    // is a pipe, not a file to make in /proc.
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return refused(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        a->target_ = path;
        a->stream_ = open_directly(path, mode, st);
        if (!a->stream_) return nullptr;
        return a;
    }

    a->target_ = target.identity.canonical;
    if (a->target_.empty()) return refused(ENOENT);
    const std::size_t cut = a->target_.find_last_of('/');
    if (a->target_.size() - cut - 1 > name_limit(a->target_.substr(0, cut + 1))) return refused(ENAMETOOLONG);
    // A file the writer could not write directly is not replaced behind its
    // back (a rename needs only the folder's permission).
    if (exists && ::faccessat(AT_FDCWD, a->target_.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;

    const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    if (!a->open_temporary(mode, access, exists ? &st : nullptr)) return nullptr;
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
    if (!ok || (temp_.empty() && unnamed_ < 0)) {
        discard();
        done_ = true;
        return ok;
    }
    bool placed = false;
    if (unnamed_ >= 0) {
        // Linked straight to the output's name when it is free; over an
        // existing output through a hidden name and a rename.
        placed = ::linkat(AT_FDCWD, unnamed_path_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!placed && errno == EEXIST) {
            const std::size_t cut = target_.find_last_of('/');
            for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
                temp_ = temp_name(target_.substr(0, cut + 1), std::string_view(target_).substr(cut + 1));
                if (::linkat(AT_FDCWD, unnamed_path_.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                    const bool taken = errno == EEXIST;
                    temp_.clear();
                    if (!taken) break;
                }
            }
        }
    }
    if (!placed && !temp_.empty()) {
        placed = ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (placed) temp_.clear();
    }
    discard();
    return placed;
}

void atomic_output::discard() {
    if (done_) return;
    // The cleaning up keeps the error of what failed.
    const int error = errno;
    done_ = true;
    if (stream_) stream_->abandon();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    if (unnamed_ >= 0) ::close(unnamed_);
    unnamed_ = -1;
    errno = error;
}

}  // namespace platform

namespace platform {

namespace {

// The folder part of a path (with its "/") and its name.
std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }
std::string_view name_of(const std::string& path) {
    return std::string_view(path).substr(path.find_last_of('/') + 1);
}

// A hidden name beside path that a link to `from` takes (from followed
// when it is the descriptor path of an unnamed file); empty when no link
// can be made.
std::string link_hidden(const std::string& from, const std::string& path, bool follow) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = temp_name(folder_of(path), name_of(path));
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, hidden.c_str(), follow ? AT_SYMLINK_FOLLOW : 0) == 0) {
            return hidden;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace

void atomic_output_set::add(atomic_output_ptr file) {
    if (file) files_.push_back(std::move(file));
}

void atomic_output_set::remove(const std::string& path) { removed_.push_back(path); }

bool atomic_output_set::commit() {
    if (files_.size() == 1 && removed_.empty()) {
        const bool ok = files_.front()->commit();
        discard();
        return ok;
    }
    // One file to put in place: its hidden name is temp_; the old output's
    // is kept (empty: there was none, or it cannot be kept).
    struct placing {
        atomic_output* file = nullptr;
        std::string kept;
        bool existed = false;
    };
    std::vector<placing> places;
    bool ok = true;
    for (const atomic_output_ptr& f : files_) {
        if (!f->seal()) {
            ok = false;
            break;
        }
        if (f->temp_.empty() && f->unnamed_ < 0) continue;  // written directly, as it went
        if (f->temp_.empty()) {
            f->temp_ = link_hidden(f->unnamed_path_, f->target_, true);
            if (f->temp_.empty()) {
                ok = false;
                break;
            }
        }
        placing p{f.get(), {}, false};
        struct stat st {};
        if (::lstat(f->target_.c_str(), &st) == 0) {
            p.existed = true;
            if (S_ISREG(st.st_mode)) p.kept = link_hidden(f->target_, f->target_, false);
        }
        places.push_back(std::move(p));
    }
    // An old output that cannot be put back is replaced last, when every
    // other rename has been done.
    std::stable_partition(places.begin(), places.end(),
                          [](const placing& p) { return !p.existed || !p.kept.empty(); });

    std::size_t placed = 0;
    for (; ok && placed < places.size(); ++placed) {
        atomic_output& f = *places[placed].file;
        if (::rename(f.temp_.c_str(), f.target_.c_str()) != 0) {
            ok = false;
            break;
        }
        f.temp_.clear();
    }
    // The files removed go aside under hidden names, to be put back or
    // dropped with the rest.
    std::vector<std::pair<std::string, std::string>> aside;
    for (const std::string& path : removed_) {
        if (!ok) break;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string hidden = temp_name(folder_of(path), name_of(path));
        if (::rename(path.c_str(), hidden.c_str()) != 0) {
            ok = false;
            break;
        }
        aside.emplace_back(path, std::move(hidden));
    }

    if (!ok) {
        for (const auto& [path, hidden] : aside) (void)::rename(hidden.c_str(), path.c_str());
        for (std::size_t i = placed; i-- > 0;) {
            placing& p = places[i];
            if (!p.kept.empty()) {
                if (::rename(p.kept.c_str(), p.file->target_.c_str()) == 0) p.kept.clear();
            } else if (!p.existed) {
                (void)::unlink(p.file->target_.c_str());
            }
        }
    }
    for (const placing& p : places) {
        if (!p.kept.empty()) (void)::unlink(p.kept.c_str());
    }
    if (ok) {
        for (const auto& [path, hidden] : aside) (void)::unlink(hidden.c_str());
    }
    discard();
    return ok;
}

void atomic_output_set::discard() {
    for (const atomic_output_ptr& f : files_) f->discard();
    files_.clear();
    removed_.clear();
}

}  // namespace platform
