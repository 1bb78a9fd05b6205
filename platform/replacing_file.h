#pragma once

#include <string>
#include <string_view>

#include "platform/host_file.h"

namespace vd {

// Writes a new version of a file beside the old one and puts it in place
// only when it is complete, so a reader never sees half a file and a
// failure leaves the old version whole. Until Commit() the new text lives
// in a hidden temporary file in the same directory, which is removed again
// when the object goes away uncommitted.
//
// A process killed while writing cannot remove its temporary. The next
// ReplacingFile for the same name does: each temporary is locked (flock)
// by its writer for as long as the writer lives, and a temporary of the
// same name that nobody holds is a leftover. Runs at the same time never
// remove each other's files, and only names of our own pattern for the
// same target are ever touched.
class ReplacingFile {
public:
    // Fails as creating the file itself would: a missing directory gives
    // kPathNotFound, a directory or a file we may not write kAccessDenied.
    explicit ReplacingFile(const DosPath& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    void Write(std::string_view bytes) { temp_.Write(bytes); }

    enum class Durability {
        // The new contents reach the disk before the rename, so no crash can
        // leave the name pointing at a half-written file; after a power
        // failure the name may still show the old, complete version.
        Contents,
        // The rename reaches the disk too, before Commit returns.
        ContentsAndName,
    };
    // Flushes the new file to the disk and renames it over the target. The
    // new file keeps the old one's permission bits; a target that is a
    // symbolic link is replaced where it points.
    void Commit(Durability durability);

    // The prefix that marks our temporary files, so a later run can tell
    // leftovers of a killed run from the sysop's files.
    static constexpr std::string_view kTempPrefix = ".vdtmp-";

private:
    DosPath target_;
    std::filesystem::path finalHost_;  // the target with symbolic links followed
    std::filesystem::path tempHost_;
    HostFile temp_;  // holds the temporary's lock until it is renamed or removed
    bool committed_ = false;
};

}  // namespace vd
