#include "batch/zenrun.h"

int zenrun_main(int argc, char**) {
    if (argc < 2) return 701;
    return 0;
}
