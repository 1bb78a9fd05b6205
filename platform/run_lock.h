#pragma once

#include <chrono>
#include <optional>

#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// The exit code of a run that waited in vain for another run working with
// the same configuration ("temporary failure" by the BSD convention).
inline constexpr int kExitBusy = 75;

// One run at a time for each configuration file: an advisory lock (flock)
// on the directory that holds it, so that it holds whatever becomes of the
// file itself (replaced, renamed, not yet made). The lock goes with the
// process, however it ends.
class RunLock {
public:
    // The lock of the configuration at config; not taken yet. wait is how
    // long Acquire waits for another run (the programs wait 60 seconds).
    RunLock(FileSystem& fs, DosPath config, std::chrono::milliseconds wait) : fs_(fs), config_(std::move(config)), wait_(wait) {}

    // Takes the lock. Held by another run for longer than the wait: a
    // ProgramExit with kExitBusy and a message for standard error. Where
    // no lock can be had (a directory that may not be read, a file system
    // without locks) the run goes on without one.
    void Acquire();
    void Release() { held_.reset(); }
    bool Held() const { return held_.has_value(); }

private:
    FileSystem& fs_;
    DosPath config_;
    std::chrono::milliseconds wait_;
    std::optional<Descriptor> held_;
};

}  // namespace vd
