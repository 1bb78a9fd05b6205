#pragma once

// The scratch files of a write, named after the file they are for and kept
// in its directory: ".vdtmp-NAME-XXXXXX" (a temporary being written; six
// letters or digits) and ".vdnew-NAME" (the complete new text of a file
// being written in place). Their writer holds an exclusive lock (flock) on
// each from its making to the writer's end, and the kernel drops the lock
// when the process ends, however it ends: a scratch file that can be
// locked has no writer any more.

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace vd {

inline constexpr std::string_view kScratchTempPrefix = ".vdtmp-";
inline constexpr std::string_view kScratchCopyPrefix = ".vdnew-";

// ".vdnew-NAME": the name of the complete copy of target being written in place.
std::string CopyName(std::string_view target);

// Whether entry is one of our temporaries for the file named target.
bool IsTempFor(std::string_view entry, std::string_view target);

// Makes a new temporary for the entry at place, in its directory, and
// locks it before anything is written; its name in tempName. -1 with errno
// when the directory refuses it.
int CreateTemp(const Place& place, std::string& tempName);

// Opens a scratch file of ours in dirFd and locks it without waiting: a
// descriptor, or an invalid one when it is no regular file, not ours, or
// held by a writer that is still alive (a killed one's lock went with it).
Descriptor TakeAbandoned(FileSystem& fs, int dirFd, const std::string& entry);

// Removes the temporaries for target among entries (the names in dirFd)
// that nobody holds: what killed runs left. One that cannot be opened or
// locked belongs to a live run (or to another user) and stays.
void RemoveStaleTemps(FileSystem& fs, int dirFd, const std::vector<std::string>& entries, const std::string& target);

// A name beside the target for something of ours that is set aside, made
// new: prefix, the target's name, "-" and six letters or digits.
std::string UniqueScratchName(std::string_view prefix, std::string_view target);

}  // namespace vd
