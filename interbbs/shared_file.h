#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/host_path.h"

namespace vd {

// Files that other programs (the tosser) keep and change while we work:
// opened where they are, made when they are not, and written at offsets.

// The file at path, opened for reading and writing (with extraFlags, such
// as O_APPEND), or made new (empty, owned as every file a run makes) when
// it is not there. One that another program makes at the same moment is
// opened as it is. Failures throw DosError.
HostFile OpenOrCreateShared(FileSystem& fs, const DosPath& path, int extraFlags = 0);

// A record lock of the file's first byte (F_RDLCK or F_WRLCK), tried
// again until wait has passed; false when it could not be had.
bool TakeFirstByteLock(FileSystem& fs, int fd, short type, std::chrono::milliseconds wait);

// All of bytes at offset, or DosError (a full disk: kDiskWriteFailure).
void WriteAllAt(HostFile& file, std::span<const uint8_t> bytes, int64_t offset);

}  // namespace vd
