#include "common/board_run.h"

#include "common/config_record.h"
#include "platform/replacing_file.h"

namespace vd {

BoardRun::BoardRun(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options)
    : lock_(fs, DosPath{std::string(kConfigFileName), std::string(kConfigFileName)}, options.lockWait) {
    TakeBoardOwnersRights(fs, identity, options.user);
    lock_.Acquire();
    RecoverInterruptedWrite(fs, DosPath{std::string(kConfigFileName), std::string(kConfigFileName)});
}

}  // namespace vd
