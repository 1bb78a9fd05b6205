#pragma once

// Who may change a file, or the entries of a directory, besides its owner
// and root: what decides whether a root run can keep root's rights over a
// configuration (platform/run_identity.h).

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vd {

// Those besides the owner whom the permission bits and the access control
// list (system.posix_acl_access) let write the object open at fd, with
// status st: its group and everyone else by the bits, and each user and
// group an entry of the list gives write (within the list's mask). Each as
// a message names it: "group bbs", "everyone", "user alice (by an access
// control list entry)". Entries of root's are left out. A list that
// cannot be read is reported (DosError), not taken for none; -1 as fd
// reads none (an object that may not be opened, such as a device).
std::vector<std::string> OtherWriters(FileSystem& fs, int fd, const struct stat& st, const std::string& shownAs);

}  // namespace vd
