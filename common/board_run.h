#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/run_identity.h"
#include "platform/run_lock.h"

namespace vd {

struct BoardRunOptions {
    std::optional<std::string> user;  // --user
    std::chrono::milliseconds lockWait{std::chrono::seconds(60)};
};

// What each of the three programs does first, before it opens any file of
// the board: takes the rights of the board's owner (TakeBoardOwnersRights),
// takes the run lock of VARDO.CFG in the current directory, and finishes
// what killed runs left of writing VARDO.CFG (RecoverInterruptedWrite).
// The lock is held for as long as the object lives, unless released.
class BoardRun {
public:
    BoardRun(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options);

    RunLock& lock() { return lock_; }

private:
    RunLock lock_;
};

}  // namespace vd
