#pragma once

// The call logs' records read as each release, for the release decision
// (common/host_release.h) where the sizes leave it open.

#include <vector>

#include "common/host_release.h"
#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// Reads the logs that can be opened; a log that cannot is left out (its
// own open reports that, in its turn).
ReadingsValid CheckCallLogRecords(FileSystem& fs, const std::vector<DosPath>& logs);

}  // namespace vd
