#include "platform/host_handler.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstring>

#include <array>
#include <iterator>
#include <vector>

namespace platform {

namespace {

struct own_call {
    handler_slot* slot;
    std::uint64_t generation;
};

// The calls of host handlers this thread is in, innermost last: a set
// made on the thread counts them as waiting while it waits.
std::vector<own_call>& own_calls() {
    thread_local std::vector<own_call> calls;
    return calls;
}

// The shared libraries built of this code, by the name their files begin
// with, each with its own copy of the handlers and of the calls its threads
// run, and the function each exports that counts the calling thread's
// calls of its handlers as waiting in a set.
struct host_library {
    const char* file;
    const char* count_waiting;
};
constexpr host_library host_libraries[] = {
    {"libzenconv.so", "zenconv_calls_waiting_in_set"},
    {"libzenops.so", "zenops_calls_waiting_in_set"},
};
constexpr std::size_t host_library_count = std::size(host_libraries);

using count_waiting_function = int (*)(int);

// The paths the host libraries are loaded from ("": not loaded). Taken
// from the loader's list in memory: looking a library up by name would
// search the disk for one that is not loaded, at every set.
struct loaded_paths {
    std::array<std::array<char, PATH_MAX>, host_library_count> path{};
};

int note_host_library(dl_phdr_info* info, std::size_t, void* data) {
    loaded_paths& found = *static_cast<loaded_paths*>(data);
    const char* name = info->dlpi_name;
    const char* slash = name == nullptr ? nullptr : std::strrchr(name, '/');
    if (slash == nullptr || std::strlen(name) >= PATH_MAX) return 0;
    for (std::size_t i = 0; i < host_library_count; ++i) {
        const char* file = host_libraries[i].file;
        if (found.path[i][0] == '\0' && std::strncmp(slash + 1, file, std::strlen(file)) == 0) {
            std::memcpy(found.path[i].data(), name, std::strlen(name) + 1);
        }
    }
    return 0;
}

// True when the address lies in the object (library or program) that
// holds this copy of the code.
bool in_this_object(void* address) {
    Dl_info theirs{}, ours{};
    if (dladdr(address, &theirs) == 0) return false;
    if (dladdr(reinterpret_cast<void*>(&count_this_threads_calls_waiting), &ours) == 0) return false;
    return theirs.dli_fbase == ours.dli_fbase;
}

// The other host libraries loaded in the process (whether into the global
// scope or not), held loaded for as long as a set needs them.
class other_libraries {
public:
    other_libraries() {
        loaded_paths found;
        dl_iterate_phdr(note_host_library, &found);
        for (std::size_t i = 0; i < host_library_count; ++i) {
            if (found.path[i][0] == '\0') continue;
            void* handle = dlopen(found.path[i].data(), RTLD_LAZY | RTLD_NOLOAD);
            if (handle == nullptr) continue;
            void* entry = dlsym(handle, host_libraries[i].count_waiting);
            if (entry == nullptr || in_this_object(entry)) {
                dlclose(handle);
                continue;
            }
            held_[count_++] = {handle, reinterpret_cast<count_waiting_function>(entry)};
        }
    }
    ~other_libraries() {
        for (std::size_t i = 0; i < count_; ++i) dlclose(held_[i].handle);
    }
    other_libraries(const other_libraries&) = delete;
    other_libraries& operator=(const other_libraries&) = delete;

    // Counts the calling thread's calls of their handlers as waiting (or no
    // longer); returns how many it runs.
    std::size_t count_waiting(bool waiting) const {
        std::size_t running = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            const int n = held_[i].count(waiting ? 1 : 0);
            if (n > 0) running += static_cast<std::size_t>(n);
        }
        return running;
    }

private:
    struct held_library {
        void* handle = nullptr;
        count_waiting_function count = nullptr;
    };
    std::array<held_library, host_library_count> held_{};
    std::size_t count_ = 0;
};

// For as long as a thread waits in a set: every call it is running, of
// this copy's handlers and of the other libraries', counts as waiting.
class waiting_in_set {
public:
    explicit waiting_in_set(const other_libraries& others)
        : others_(others), running_(count_this_threads_calls_waiting(true) + others.count_waiting(true)) {}
    ~waiting_in_set() {
        others_.count_waiting(false);
        count_this_threads_calls_waiting(false);
    }
    waiting_in_set(const waiting_in_set&) = delete;
    waiting_in_set& operator=(const waiting_in_set&) = delete;

    // True when the thread runs a call of a host handler: its set is made
    // from inside a handler.
    bool inside() const { return running_ > 0; }

private:
    const other_libraries& others_;
    std::size_t running_;
};

}  // namespace

std::size_t count_this_threads_calls_waiting(bool waiting) noexcept {
    const std::vector<own_call>& own = own_calls();
    for (const own_call& c : own) c.slot->count_waiting(c.generation, waiting);
    return own.size();
}

handler_slot::call_entry handler_slot::enter() {
    std::vector<own_call>& own = own_calls();
    // Room first: once the call is counted nothing may fail before it runs.
    own.push_back({this, 0});
    std::lock_guard<std::mutex> guard(lock_);
    if (handler_ == nullptr) {
        own.pop_back();
        return {};
    }
    ++installed_.running;
    own.back().generation = generation_;
    return {handler_, context_, generation_};
}

void handler_slot::leave(const call_entry& call) {
    own_calls().pop_back();
    std::lock_guard<std::mutex> guard(lock_);
    if (call.generation == generation_) {
        --installed_.running;
        return;
    }
    const auto at = replaced_.find(call.generation);
    if (--at->second.running == 0) replaced_.erase(at);
    ended_.notify_all();
}

void handler_slot::count_waiting(std::uint64_t generation, bool waiting) {
    std::lock_guard<std::mutex> guard(lock_);
    // A running call is counted in its generation, installed or replaced.
    calls& of = generation == generation_ ? installed_ : replaced_.find(generation)->second;
    if (!waiting) {
        --of.waiting;
        return;
    }
    ++of.waiting;
    ended_.notify_all();
}

bool handler_slot::older_calls_ended(std::uint64_t generation, bool inside) const {
    for (const auto& [older, c] : replaced_) {
        if (older >= generation) break;
        if (c.running != (inside ? c.waiting : 0)) return false;
    }
    return true;
}

void handler_slot::replace(any_handler handler, void* context) {
    const other_libraries others;
    std::uint64_t installed = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The only step that can fail comes before anything changes.
        if (installed_.running > 0) {
            calls& old = replaced_[generation_];
            old.running += installed_.running;
            old.waiting += installed_.waiting;
        }
        installed_ = {};
        installed = ++generation_;
        handler_ = handler;
        context_ = handler == nullptr ? nullptr : context;
    }
    // Counted without this slot's lock: counting takes the lock of the
    // slot of each call, this one's too.
    const waiting_in_set waiting(others);
    std::unique_lock<std::mutex> guard(lock_);
    ended_.wait(guard, [&] { return older_calls_ended(installed, waiting.inside()); });
}

}  // namespace platform
