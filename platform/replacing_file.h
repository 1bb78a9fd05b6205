#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_file.h"
#include "platform/interrupted_write.h"
#include "platform/path_walk.h"
#include "platform/scratch_files.h"

namespace vd {

// Writes a new version of a file so that it stays the same file to
// everyone who uses it, and is the old or the new text whenever it is
// killed.
//
// Replacing: when the new version can take the old one's place unchanged
// (there is no old file, or it is a regular file with one link, no access
// control list, in a directory we may write, and its owner, group and
// permission bits can be given to the new file), the new text goes to a
// hidden temporary file in the same directory, which is flushed and
// renamed over the old one on Commit(). A reader never sees half a file,
// and a failure leaves the old version whole. Uncommitted, the temporary
// is removed again when the object goes away.
//
// A second hard link counts only where no one but the file's owner or root
// may write the directory: anywhere else anyone could have linked any file
// of the system there, so the name is then given a new file of its own and
// the linked file is never opened. This is decided before anything else
// about the file.
//
// In place: otherwise (a hard link of the owner's, an access control list,
// an owner we cannot give away, a directory we may not write) the old file
// is kept: its inode, owner, group, mode and links stay. On Commit() a
// complete, flushed copy of the new text is put beside it first (a
// scratch file whose name names the file), then the file is written over,
// cut to length and flushed, then the copy is removed; whoever finds such
// a copy later finishes the job (RecoverInterruptedWrite), so a kill leaves
// the old or the new text once the next run has begun. Where the
// directory takes no copy, the file is written over and cut in one go. A
// device, named pipe or socket is always written in place, opened without
// waiting, and never truncated, replaced or removed.
//
// The name is found with Place: every directory on the way, and a link at
// the name, is followed only when it is ours or root's. A new file never
// carries set-user-ID or set-group-ID bits, and one written in place loses
// them. A new file that root makes in another user's directory is given to
// that user.
//
// A process killed while writing cannot remove its scratch files
// (platform/scratch_files.h); a later ReplacingFile or
// RecoverInterruptedWrite (platform/interrupted_write.h) for the same name
// finishes what they left. Runs at the same time never remove each other's
// files, and only names of our own patterns for the same target are ever
// touched. Two writers in place of one file are kept apart by the run's
// lock (platform/run_lock.h), never by a lock on the file itself, which
// anyone who may read it could take.
class ReplacingFile {
public:
    // Works through fs, which outlives the object. Fails as creating the
    // file itself would: a missing directory gives kPathNotFound, a
    // directory, a file we may not write or a link of someone else
    // kAccessDenied.
    // What a killed run left for the same file is finished first, a copy
    // only when it holds at most largestCopy bytes.
    ReplacingFile(FileSystem& fs, const DosPath& target, int64_t largestCopy = kLargestWrite);
    // The same at a place already found.
    explicit ReplacingFile(Place place, int64_t largestCopy = kLargestWrite);
    // At a place whose leftovers this run has finished already
    // (RecoverInterruptedWrite), looked at since: they are not looked for
    // again.
    struct LeftoversFinished {};
    ReplacingFile(Place place, LeftoversFinished);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    void Write(std::string_view bytes);
    // Starts the writing of what Write gave a new file to the disk, without
    // waiting (for several files to reach it together before each is
    // flushed by its Commit). Nothing for a file written in place, whose
    // text waits for Commit.
    void StartWriteback();

    enum class Durability {
        // The new contents reach the disk before the rename, so no crash can
        // leave the name pointing at a half-written file; after a power
        // failure the name may still show the old, complete version.
        Contents,
        // The rename reaches the disk too, before Commit returns (a failed
        // flush of the directory is reported).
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
    static constexpr std::string_view kTempPrefix = kScratchTempPrefix;
    // The prefix of the complete copy of a file being written in place,
    // followed by the file's name.
    static constexpr std::string_view kCopyPrefix = kScratchCopyPrefix;

private:
    void Prepare();
    void PrepareNewFile();
    void CommitInPlace();

    FileSystem& fs_;
    DosPath target_;
    Place place_;
    std::string tempName_;   // in place_'s directory; empty when none was made
    HostFile file_;          // the temporary (holding its lock), or the target itself
    bool inPlace_ = false;
    bool special_ = false;   // a device, named pipe or socket
    std::string pending_;    // what Commit writes in place
    bool committed_ = false;
};

// Whether the file at place holds exactly text already, so that writing it
// would change nothing: a regular file of that size (looked at first, then
// its bytes), with no set-ID bit, with one link or links only its owner
// could have made, not reached through a kernel's link, and open to us
// for writing as a write would open it. Nothing is written or changed; a
// file that is not all of that counts as different, so that writing it
// reports what is wrong with it as before.
bool AlreadyHolds(const Place& place, std::string_view text);

// Writes text to target as ReplacingFile does, unless the file there holds
// it already: that one is left alone (no write, flush or rename), and keeps
// its inode and its time of change.
void WriteUnlessSame(FileSystem& fs, const DosPath& target, std::string_view text, ReplacingFile::Durability durability);

// Whether a second hard link to file (the entry at place) can only have
// been made by its owner or root: the name lies in a directory of theirs
// that no one else may write. A link that someone else could have put
// there (in their own directory, or a shared one) might lead to any file
// of the system.
bool LinkedByItsOwner(FileSystem& fs, const Place& place, const struct stat& file);

}  // namespace vd
