/*
 * Registers a VFS with SQLite that takes names through a held directory unchanged and passes the
 * other calls on to the unix VFS. A caller builds the name with PathThroughDirectory and opens it
 * under DirectoryVfsName, which registers the VFS on first use. The directory's descriptor must
 * stay open as long as SQLite may open files by that name, as the kernel resolves it anew each
 * time.
 */
#include "generator/history/directory_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace vd {

namespace {

constexpr std::string_view kThroughDescriptor = "/proc/self/fd/";

// The unix VFS, which this one hands everything else to.
sqlite3_vfs* Unix(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// A held directory's name of a file is used as it is; nothing else is
// opened through this VFS.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    // The ending null counts too: "/proc/self/fd/7/VARDO.DB" has 24 characters and needs a size of
    // 25.
    if (!std::string_view(name).starts_with(kThroughDescriptor) || length + 1 > static_cast<size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

// The unix VFS gets its own pointer, here and below, because its methods read their own pAppData.
// It also fills in the file's methods, so reads, writes and locks go straight to it afterwards.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    return Unix(vfs)->xOpen(Unix(vfs), name, file, flags, outFlags);
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return Unix(vfs)->xDelete(Unix(vfs), name, syncDir); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return Unix(vfs)->xAccess(Unix(vfs), name, flags, result);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Unix(vfs)->xDlOpen(Unix(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { Unix(vfs)->xDlError(Unix(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Unix(vfs)->xDlSym(Unix(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Unix(vfs)->xDlClose(Unix(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return Unix(vfs)->xRandomness(Unix(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int microseconds) { return Unix(vfs)->xSleep(Unix(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* now) { return Unix(vfs)->xCurrentTime(Unix(vfs), now); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return Unix(vfs)->xGetLastError(Unix(vfs), size, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) { return Unix(vfs)->xCurrentTimeInt64(Unix(vfs), now); }

// Registered once for the process, as SQLite keeps its VFSes; null when
// SQLite has no unix VFS to build on.
sqlite3_vfs* Registered() {
    // The static runs this once even when threads race to it, and a failure is remembered as null.
    static sqlite3_vfs* const vfs = [] () -> sqlite3_vfs* {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix) return nullptr;
        // Static because SQLite keeps the pointer after registration.
        static sqlite3_vfs own{};
        // Version 2 is the first with xCurrentTimeInt64; the system call methods of version 3 are
        // left unset.
        own.iVersion = 2;
        // SQLite allocates this many bytes for each file, and the unix xOpen fills them.
        own.szOsFile = unix->szOsFile;
        own.mxPathname = unix->mxPathname;
        own.zName = "vardo-directory";
        own.pAppData = unix;
        own.xOpen = Open;
        own.xDelete = Delete;
        own.xAccess = Access;
        own.xFullPathname = FullPathname;
        own.xDlOpen = DlOpen;
        own.xDlError = DlError;
        own.xDlSym = DlSym;
        own.xDlClose = DlClose;
        own.xRandomness = Randomness;
        own.xSleep = Sleep;
        own.xCurrentTime = CurrentTime;
        own.xGetLastError = GetLastError;
        own.xCurrentTimeInt64 = CurrentTimeInt64;
        // 0 keeps this from becoming the default VFS, so connections that name none are
        // unaffected.
        return sqlite3_vfs_register(&own, 0) == SQLITE_OK ? &own : nullptr;
    }();
    return vfs;
}

}  // namespace

const char* DirectoryVfsName() {
    sqlite3_vfs* vfs = Registered();
    // Without it the open fails as for any unknown VFS.
    return vfs ? vfs->zName : "vardo-directory-unavailable";
}

std::string PathThroughDirectory(int dirFd, const std::string& name) {
    return std::string(kThroughDescriptor) + std::to_string(dirFd) + "/" + name;
}

}  // namespace vd
