/*
 * Prepares a run on a board: the lock object is built first but acquired only after the rights are
 * taken.
 */
#include "common/board_run.h"

#include "common/config_record.h"
#include "platform/replacing_file.h"

namespace vd {

BoardRun::BoardRun(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options)
    : lock_(fs, DosPath{std::string(kConfigFileName), std::string(kConfigFileName)}, options.lockWait) {
    const DosPath config{std::string(kConfigFileName), std::string(kConfigFileName)};
    TakeBoardOwnersRights(fs, identity, options.user, config);
    lock_.Acquire();
    // Needs the lock held: otherwise a write another run has under way could pass for an
    // interrupted one.
    RecoverInterruptedWrite(fs, config);
}

}  // namespace vd
