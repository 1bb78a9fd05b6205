#pragma once

#include <string>
#include <string_view>

#include "platform/host_file.h"

namespace vd {

// Writes a new version of a file so that it stays the same file to
// everyone who uses it, and is never half there when that can be had.
//
// Replacing: when the new version can take the old one's place unchanged
// (there is no old file, or it is a regular file with one link, no access
// control list, in a directory we may write, and its owner, group and
// permission bits can be given to the new file; a second link counts only
// in a directory that no one but the file's owner or root may write, as
// anyone else could have linked any file there), the new text goes to a
// hidden temporary file in the same directory, which is flushed and
// renamed over the old one on Commit(). A reader never sees half a file,
// and a failure leaves the old version whole. Uncommitted, the temporary
// is removed again when the object goes away.
//
// In place: otherwise (a hard link, an owner we cannot give away, a
// directory we may not write) the old file is kept and written through:
// truncated, written and flushed on Commit(), so its inode, owner, group,
// mode and links stay. A device, named pipe or socket is always written
// in place, opened without waiting, and never truncated, replaced or
// removed. A failure while writing leaves the file as far as it got.
//
// The name is found with WritePlace: a symbolic link there is followed
// only when it is ours or root's. A new file never carries set-user-ID or
// set-group-ID bits, and one written in place loses them.
//
// A process killed while writing cannot remove its temporary. The next
// ReplacingFile for the same name does: each temporary is locked (flock)
// by its writer for as long as the writer lives, and a temporary of the
// same name that nobody holds is a leftover. Runs at the same time never
// remove each other's files, and only names of our own pattern for the
// same target are ever touched.
class ReplacingFile {
public:
    // Works through fs, which outlives the object. Fails as creating the
    // file itself would: a missing directory gives
    // kPathNotFound, a directory, a file we may not write or a link of
    // someone else kAccessDenied.
    ReplacingFile(FileSystem& fs, const DosPath& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    void Write(std::string_view bytes);

    enum class Durability {
        // The new contents reach the disk before the rename, so no crash can
        // leave the name pointing at a half-written file; after a power
        // failure the name may still show the old, complete version.
        Contents,
        // The rename reaches the disk too, before Commit returns.
        ContentsAndName,
    };
    // Flushes the new file to the disk and renames it over the target, or
    // writes the target in place (see above).
    void Commit(Durability durability);

    // Whether Commit will write the old file in place (for tests and the
    // documentation of which way a file takes).
    bool InPlace() const { return inPlace_; }

    // The prefix that marks our temporary files, so a later run can tell
    // leftovers of a killed run from the sysop's files.
    static constexpr std::string_view kTempPrefix = ".vdtmp-";

private:
    void Prepare();

    FileSystem& fs_;
    DosPath target_;
    WritePlace place_;
    std::string tempName_;   // in place_'s directory; empty when none was made
    HostFile file_;          // the temporary (holding its lock), or the target itself
    bool inPlace_ = false;
    std::string pending_;    // what Commit writes in place
    bool committed_ = false;
};

}  // namespace vd
