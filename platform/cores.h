// How many processors this process may run on: the parallel loops of the
// loader and the writers start no more threads than that, so that a job
// held to one core (by its caller's affinity mask) runs as one thread.
#pragma once

namespace platform {

// At least 1.
unsigned usable_cores();

}  // namespace platform
