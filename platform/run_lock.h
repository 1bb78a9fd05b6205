#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace vd {

// The exit code of a run that waited in vain for another run working with
// the same configuration ("temporary failure" by the BSD convention).
inline constexpr int kExitBusy = 75;

// The lock file beside a configuration named config: ".vdlock-VARDO.CFG".
std::string RunLockName(std::string_view config);

// One run at a time for each configuration file: an advisory lock (flock)
// on a lock file of the run's own beside it (RunLockName), made with mode
// 0600 by the user the run works as and opened without following links.
// Only that user (and root) can open it, so no one who may merely read the
// board can hold a run up; one that belongs to anyone else, or is no
// regular file, is not used: the run stops (kAccessDenied) naming it and
// its owner. The lock holds whatever becomes of the configuration itself
// (replaced, renamed, not made yet), and goes with the process however it
// ends; the file stays (removing it would let two runs lock two files).
class RunLock {
public:
    // The lock of the configuration at config (the place the run judged;
    // none when the way to it was not found, and then no lock is taken);
    // not taken yet. wait is how long Acquire waits for another run (the
    // programs wait 60 seconds).
    RunLock(std::optional<Place> config, std::chrono::milliseconds wait) : config_(std::move(config)), wait_(wait) {}

    // Takes the lock, waiting up to wait (the one given above unless
    // another is). Held by another run for longer: a ProgramExit with
    // kExitBusy and a message for standard error. Where no lock can be had
    // (a directory the run may not write, a file system without locks) the
    // run goes on without one.
    void Acquire() { Acquire(wait_); }
    void Acquire(std::chrono::milliseconds wait);
    void Release() { held_.reset(); }
    bool Held() const { return held_.has_value(); }

private:
    std::optional<Place> config_;
    std::chrono::milliseconds wait_;
    std::optional<Descriptor> held_;
};

}  // namespace vd
