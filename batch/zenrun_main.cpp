// The zenrun program: runs the one query file named on its command line and
// exits with the query's result code.
#include "batch/zenrun.h"

int main(int argc, char** argv) { return zenrun_main(argc, argv); }
