// The zenrun program: runs the one query file named on its command line and
// exits with the query's result code.
#include <csignal>

#include "batch/zenrun.h"

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write then fails like one on a
    // full disk, so that the run removes its temporary file and ends with
    // its write-failure code and status line, instead of being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    return zenrun_main(argc, argv);
}
