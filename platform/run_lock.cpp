/*
 * Takes an exclusive flock on the configuration's directory by trying without blocking until the
 * wait has passed, then ends the run with a ProgramExit.
 */
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/path_walk.h"
#include "platform/program_exit.h"

namespace vd {

void RunLock::Acquire() {
    if (held_) return;
    std::optional<Place> place = Place::TryFind(fs_, config_, FileOp::Open);
    if (!place) return;  // reported by the configuration's own open
    // Opened anew rather than borrowed from place: a flock belongs to the open file, so held_
    // needs a descriptor that outlives this call.
    Descriptor dir(fs_, fs_.OpenAt(place->dirFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!dir.valid()) return;
    const auto deadline = std::chrono::steady_clock::now() + wait_;
    for (;;) {
        if (fs_.Lock(dir.get(), LOCK_EX | LOCK_NB) == 0) {
            held_.emplace(std::move(dir));
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        // Tested after a try, so a wait of zero still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Whole seconds, cut down: 1500 ms reads as 1 second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait_).count();
    throw ProgramExit{kExitBusy,
                      Cp437ToUtf8("\xFE ") + EscapeControls(place->where().string()) +
                          " is in use by another run of vardo, vdconfig or vdconv; waited " + std::to_string(seconds) +
                          (seconds == 1 ? " second" : " seconds") + ", nothing was done.\n",
                      true};
}

}  // namespace vd
