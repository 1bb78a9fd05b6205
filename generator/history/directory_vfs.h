#pragma once

// SQLite's files reached through a directory held open, as every other file
// of a run is reached (platform/path_walk.h): the history's directory is
// walked and opened once, and SQLite is given the database's name through
// that descriptor, /proc/self/fd/N/VARDO.DB, which the kernel resolves to
// the very directory held, whatever has been renamed or linked on the way
// since. SQLite opens every file with O_NOFOLLOW, so a link put in the
// database's (or its journal's) place is refused, not followed.
//
// SQLite's own unix VFS would turn such a name into the directory's path
// (reading the link /proc/self/fd/N) and use that path from then on,
// walking it again at every open; with SQLITE_OPEN_NOFOLLOW it refuses the
// name outright. So the history uses the unix VFS under another name, with
// one change: a name through a held directory is taken as it is given.
// Files, journals, locks and syncs stay SQLite's own, unchanged.

#include <string>

namespace vd {

// The name of the VFS (registered on first use); give it to sqlite3_open_v2.
const char* DirectoryVfsName();

// The name through a held directory of the entry name in it.
std::string PathThroughDirectory(int dirFd, const std::string& name);

}  // namespace vd
