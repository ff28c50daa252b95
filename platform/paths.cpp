/*
 * Rewrites drive-letter paths into Linux form, splits paths at either separator, and decides when
 * two paths name one file. identify_path records the device and inode of a file that exists. For
 * every non-empty path it also builds a canonical path from the real folder and the name,
 * following symbolic links. same_identity compares by inode when both files exist, and by
 * canonical text when neither does. A thread-local pointer lets scoped_output_target give the
 * caller's already-identified target to output_target_of.
 */
#include "platform/paths.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string native_path(std::string_view path) {
    // Only a letter and colon at the very start are dropped. "c:\data\x.dbf" becomes
    // "/data/x.dbf", while "c:data" becomes "data".
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        path.remove_prefix(2);
    }
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

std::string_view file_name(std::string_view path) {
    std::size_t p = last_separator(path);
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view folder_part(std::string_view path) {
    std::size_t p = last_separator(path);
    return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

bool names_folder(std::string_view path) {
    // With no '/', npos + 1 wraps to 0, so last is the whole path. Only '/' counts here.
    const std::string_view last = path.substr(path.find_last_of('/') + 1);
    return !path.empty() && (last.empty() || last == "." || last == "..");
}

namespace {

std::string current_folder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    // Falls back to "/" when getcwd fails.
    return cwd ? std::string(cwd.get()) : std::string("/");
}

// "." and ".." taken away by their text alone, for a folder that does not
// exist (so that the file cannot be made there either).
std::string lexically_normal(const std::string& absolute) {
    std::string out;
    std::size_t i = 0;
    while (i < absolute.size()) {
        std::size_t j = absolute.find('/', i);
        if (j == std::string::npos) j = absolute.size();
        std::string_view part(absolute.data() + i, j - i);
        if (part == "..") {
            // A ".." removes the last part already in out. At the root out is empty and stays
            // empty, so "/a/../.." gives "/".
            std::size_t k = out.rfind('/');
            out.resize(k == std::string::npos ? 0 : k);
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = j + 1;
    }
    return out.empty() ? "/" : out;
}

std::string absolute_of(const std::string& path) {
    return !path.empty() && path.front() == '/' ? path : current_folder() + "/" + path;
}

// The canonical path of a file that need not exist: the real folder, then
// the name; a dangling symbolic link is followed to where it points.
std::string canonical_of(std::string path) {
    // At most 40 links are followed. After that the last absolute path built is returned as it
    // stands, so a loop of links ends.
    for (int hops = 0; hops < 40; ++hops) {
        path = absolute_of(path);
        std::size_t cut = path.find_last_of('/');
        // A name directly under the root cuts at 0, where the folder must be "/" rather than
        // empty.
        std::string folder = path.substr(0, cut == 0 ? 1 : cut);
        std::string name = path.substr(cut + 1);
        char real[PATH_MAX];
        // realpath cannot resolve a folder that does not exist, so that folder's text is
        // normalized instead.
        std::string canon_folder = ::realpath(folder.c_str(), real) ? std::string(real) : lexically_normal(folder);
        if (name.empty() || name == "." || name == "..") return lexically_normal(canon_folder + "/" + name);
        std::string full = canon_folder == "/" ? "/" + name : canon_folder + "/" + name;
        struct stat st {};
        // A missing path, or one that is not a symbolic link, ends the search. A link is followed
        // even when its target does not exist yet.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return full;
        char target[PATH_MAX];
        ssize_t n = ::readlink(full.c_str(), target, sizeof target - 1);
        if (n <= 0) return full;
        std::string link(target, static_cast<std::size_t>(n));
        // A relative link target is resolved against the link's own folder, not the current one.
        path = link.front() == '/' ? link : canon_folder + "/" + link;
    }
    return path;
}

}  // namespace

path_identity identify_path(const std::string& path) {
    path_identity id;
    // An empty path keeps an empty canonical form, which same_identity never matches.
    if (path.empty()) return id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    id.canonical = canonical_of(path);
    return id;
}

bool same_identity(const path_identity& a, const path_identity& b) {
    if (a.canonical.empty() || b.canonical.empty()) return false;
    // Existence must agree. A file that exists never equals one that does not, even when their
    // canonical text is the same.
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return !a.exists && !b.exists && a.canonical == b.canonical;
}

bool same_target(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    return same_identity(identify_path(a), identify_path(b));
}

write_target write_target_of(const std::string& path) { return {path, identify_path(path)}; }

bool writes_over(const write_target& target, const std::string& path) {
    return path == target.path || same_identity(target.identity, identify_path(path));
}

namespace {

// Only a pointer is held, so the caller's target must outlive every use within the scope.
thread_local const write_target* held_output = nullptr;

}  // namespace

// The previous pointer is saved so that nested scopes unwind in order.
scoped_output_target::scoped_output_target(const write_target& target) : saved_(held_output) {
    held_output = &target;
}

scoped_output_target::~scoped_output_target() { held_output = saved_; }

write_target output_target_of(const std::string& path) {
    // Only an exact text match reuses the held identity. Any other spelling of the same file is
    // identified again.
    if (held_output != nullptr && held_output->path == path) return *held_output;
    return write_target_of(path);
}

}  // namespace platform
