/*
 * Asks the system for its cores and load, and works out from them how many a run may use.
 */
#include "platform/cores.h"

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace vd {

Cores CoresNow() {
    Cores cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores.allowed = std::max(1, CPU_COUNT(&set));
    cores.online = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    double load[1];
    if (getloadavg(load, 1) == 1) cores.load = load[0];
    return cores;
}

int CoresToSpare(const Cores& cores) {
    // Adding 0.5 rounds the load: 8 online at load 2.6 leaves 8 - 3 = 5, and with 4 allowed the
    // result is 4.
    const long idle = cores.online - static_cast<long>(cores.load + 0.5);
    return static_cast<int>(std::clamp<long>(std::min<long>(cores.allowed, idle), 1, std::max(1, cores.allowed)));
}

}  // namespace vd
