/*
 * Counts the CPUs in the process's affinity mask. When that query fails or gives zero, it falls
 * back to hardware_concurrency and then to 1.
 */
#include "platform/cores.h"

#include <sched.h>

#include <thread>

namespace platform {

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

}  // namespace platform
