#pragma once

// How many processor cores a run can put to work at once.

namespace vd {

// What the system says of its cores: how many the process may run on (its
// CPU affinity), how many are online, and the load average of the last
// minute (processes running or waiting for a core).
struct Cores {
    int allowed = 1;
    int online = 1;
    double load = 0;
};

// The process's cores as the system tells them now (sched_getaffinity,
// the online count, getloadavg). A question the system cannot answer
// counts as one core, idle.
Cores CoresNow();

// The cores a run may keep busy: those it may run on, but no more than the
// system has idle (online less the load, rounded: other work that is not
// tied to a core moves to the idle ones), and at least one.
int CoresToSpare(const Cores& cores);

}  // namespace vd
