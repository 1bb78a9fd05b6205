#pragma once

#include <string_view>

#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

// Names the area tag in the tosser's echotoss file (one tag a line; the
// tosser scans the areas it names and then removes the file), so that its
// next scan sends the new message on. The file is made when it is not
// there; a tag already named (in any letter case) is not named twice.
// The line goes on in one appending write, after a line end when the file
// lacks one at its end (and in the file's own CR LF when it uses them),
// so a kill leaves the file as it was or with the whole line, and another
// program appending at the same time keeps its own line. A tosser that
// takes the file away while the line is written leaves the line in a file
// nobody reads: then it is written again, into the new file. Returns
// whether a line was added. Failures throw DosError.
bool AddToEchotoss(FileSystem& fs, const DosPath& file, std::string_view tag);

}  // namespace vd
