// Which file of a run could not be opened or created, and why.
//
// A result code tells a program that a file failed; the person who reads
// the run's line needs to know which file, as the path was given and as
// the system took it, and the system's reason, as the tools a user knows
// say it (`cp: cannot stat 'x': No such file or directory`).
//
// A run that tells it holds a file_failure of its own and names it as
// this thread's record for as long as it runs (scoped_file_failure). The
// roads note a failure where they open or create the file, with the
// file's role (note_file_failure); the first failure of a run stands, for
// what follows from it is no news. Outside such a scope nothing is kept,
// so a host of a library sees no change.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct file_failure {
    std::string role;   // what the file is to the run: input, output, notes index, match file ..
    std::string path;   // the path as given
    std::string taken;  // the path as the system took it: from the folder the run works in
    int error = 0;      // the system's error number
    bool noted() const { return !role.empty(); }
};

// The roles of the files a run opens.
namespace file_role {
inline constexpr std::string_view input = "input";
inline constexpr std::string_view output = "output";
inline constexpr std::string_view notes_index = "notes index";
inline constexpr std::string_view match_file = "match file";
inline constexpr std::string_view aggregation_file = "aggregation file";
inline constexpr std::string_view coordinates_file = "coordinates file";
}  // namespace file_role

// The failure in one phrase: its role, the path as given and, when the
// system took it otherwise, as taken, and the system's reason:
//   input 'x.zt' (taken as '/home/u/x.zt'): No such file or directory
// Empty when nothing was noted.
std::string file_failure_text(const file_failure& failure);

// For its lifetime the failures this thread's roads note go into record,
// which starts empty; the record named before is named again at its end.
class scoped_file_failure {
public:
    explicit scoped_file_failure(file_failure& record);
    ~scoped_file_failure();
    scoped_file_failure(const scoped_file_failure&) = delete;
    scoped_file_failure& operator=(const scoped_file_failure&) = delete;

private:
    file_failure* saved_;
};

// Notes that the file at path, in its role, could not be opened or
// created; error is the system's error number of the call that failed
// (errno as it left it). Kept only within a scope whose record holds no
// failure yet.
void note_file_failure(std::string_view role, const std::string& path, int error);

// Empties the scope's record: a new step of the run begins.
void forget_file_failure();

}  // namespace platform
