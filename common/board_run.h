#pragma once

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/config_record.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "platform/run_identity.h"
#include "platform/run_lock.h"
#include "platform/text_out.h"

namespace vd {

struct BoardRunOptions {
    std::optional<std::string> user;  // --user
    std::chrono::milliseconds lockWait{std::chrono::seconds(60)};
};

// What each of the three programs does first, before it reads any file of
// the board: decides whose rights to take, on VARDO.CFG in the current
// directory as it finds it there (TakeBoardOwnersRights), and takes them;
// then, when there is a board to work with (VARDO.CFG is there), takes
// the run lock beside it and finishes what killed runs left of writing it
// (RecoverInterruptedWrite; a copy larger than a record is set aside and
// named on errors). A run that finds no VARDO.CFG makes no lock file
// here: vdconfig, which goes on to make one, takes the lock when it does. From then on VARDO.CFG
// is reached only from the directory judged, never by its name again. The
// lock is held for as long as the object lives, unless released.
class BoardRun {
public:
    BoardRun(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options, TextOut errors);

    RunLock& lock() { return lock_; }
    // Started as root, the run took an account's rights.
    bool TookAccountsRights() const { return tookRights_; }

    // VARDO.CFG as it is now in the directory judged: its place, looked at
    // afresh, or why the way to it was not found. A file there that is not
    // the one judged (saved anew by another run since) is judged in its
    // turn where the run kept root's rights.
    Result<Place> ConfigPlace();
    // VARDO.CFG opened (flags O_RDONLY or O_RDWR) at that place.
    Result<HostFile> OpenConfig(int flags);
    ConfigOpener Opener() {
        return [this](int flags) { return OpenConfig(flags); };
    }

private:
    FileSystem& fs_;
    bool tookRights_;  // (looked at before the rights are taken)
    JudgedConfig judged_;
    std::optional<struct stat> judgedFile_;  // VARDO.CFG as judged, when it was there
    RunLock lock_;
};

}  // namespace vd
