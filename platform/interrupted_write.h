#pragma once

// Finishing what a run killed while it wrote a file left beside it (the
// scratch files of platform/scratch_files.h): the complete copy of an
// in-place write is written into the file and removed, and temporaries
// that nobody holds are removed. Only our own (or root's) scratch files of
// that file's name, held by no live writer, are ever touched.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/path_walk.h"

namespace vd {

// The most any of the programs writes to one file: no bulletin, page, JSON
// or text of 200 callers comes near (the largest is a page of 127 KiB),
// and VARDO.CFG is 318 bytes. A copy larger than the file it is for can
// ever be was not made by a write of ours.
inline constexpr int64_t kLargestWrite = 1 << 20;

// A copy that was not written into its file because it is larger than any
// text of that file: renamed aside (or left where it was, when even that
// failed) and named in a message.
struct SetAsideCopy {
    std::filesystem::path copy;     // where it was found
    std::string asideName;          // its new name in the same directory; empty when it could not be renamed
    std::string why;                // when it could not be
    int64_t bytes = 0;
    int64_t largest = 0;
    std::string target;             // the name of the file it was for

    // One line for standard error, UTF-8.
    std::string Message() const;
};

// Finishes what killed runs left of writing target. A copy is applied only
// when it holds at most largest bytes (the largest text the program writes
// to that name), read and written a piece at a time; a larger one is
// renamed aside (".vdaside-NAME-XXXXXX") and reported. Nothing happens
// when the way to the target cannot be found (its own open reports that);
// a copy that cannot be written fails as writing the file would.
std::optional<SetAsideCopy> RecoverInterruptedWrite(FileSystem& fs, const DosPath& target,
                                                    int64_t largest = kLargestWrite);
// The same for the entry at place, found already.
std::optional<SetAsideCopy> RecoverInterruptedWrite(const Place& place, int64_t largest = kLargestWrite);
// The same for several entries of one directory (every place in the
// directory of the first), listed once for all of them: for each place,
// what became of a copy set aside. A place whose file was written from a
// copy is looked at afresh.
std::vector<std::optional<SetAsideCopy>> RecoverInterruptedWrites(const std::vector<Place*>& places,
                                                                  int64_t largest = kLargestWrite);

}  // namespace vd
