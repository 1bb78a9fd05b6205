#include "platform/run_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos_error.h"
#include "platform/path_walk.h"
#include "platform/user_names.h"

namespace vd {

namespace {

std::optional<Account> FromEntry(int result, const passwd* found) {
    if (result != 0 || found == nullptr) return std::nullopt;
    return Account{found->pw_name, found->pw_uid, found->pw_gid};
}

std::string Failed(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// The current directory as messages show it.
std::string Here() {
    std::error_code error;
    std::string here = std::filesystem::current_path(error).string();
    return error ? std::string(".") : here;
}

[[noreturn]] void Refuse(const std::string& who, const std::string& why) {
    throw DosError(kAccessDenied, FileOp::RunAs, who, Here(), why);
}

}  // namespace

uid_t PosixIdentityCalls::EffectiveUser() { return ::geteuid(); }

std::optional<Account> PosixIdentityCalls::AccountNamed(const std::string& name) {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    const int result = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    return FromEntry(result, found);
}

std::optional<Account> PosixIdentityCalls::AccountOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    const int result = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    return FromEntry(result, found);
}

std::string PosixIdentityCalls::Become(const Account& account) {
    if (account.listed ? ::initgroups(account.name.c_str(), account.gid) != 0 : ::setgroups(0, nullptr) != 0)
        return Failed(account.listed ? "initgroups" : "setgroups");
    if (::setresgid(account.gid, account.gid, account.gid) != 0) return Failed("setresgid");
    if (::setresuid(account.uid, account.uid, account.uid) != 0) return Failed("setresuid");
    // A process that could become root again has not switched.
    if (account.uid != 0 && (::setuid(0) == 0 || ::seteuid(0) == 0)) return "root's rights could be taken back";
    if (::getuid() != account.uid || ::geteuid() != account.uid || ::getgid() != account.gid ||
        ::getegid() != account.gid)
        return "the new identity did not hold";
    return {};
}

namespace {

// The first of the board's owners that is not root: the owner of the
// current directory, else of the directory that holds config, else of
// config itself (a file of the account's in a directory of root's, or root's
// link to one, is the account's to change). Nothing when all are root's or
// config is not there.
std::optional<struct stat> ControllingOwner(FileSystem& fs, const DosPath& config) {
    struct stat st;
    if (fs.StatusAt(AT_FDCWD, ".", st, 0) != 0) {
        const int err = errno;
        throw DosError(DosCodeForOpen(err, true), FileOp::RunAs, ".", Here(), std::strerror(err));
    }
    if (st.st_uid != 0) return st;
    std::optional<Place> place = Place::TryFind(fs, config, FileOp::Open);
    if (!place || !place->exists()) return std::nullopt;
    if (fs.StatusAt(place->dirFd(), ".", st, 0) == 0 && st.st_uid != 0) return st;
    if (place->status().st_uid != 0) return place->status();
    return std::nullopt;
}

}  // namespace

void TakeBoardOwnersRights(FileSystem& fs, IdentityCalls& calls, const std::optional<std::string>& user,
                           const DosPath& config) {
    const uid_t running = calls.EffectiveUser();
    if (running != 0) {
        if (!user) return;
        std::optional<Account> named = calls.AccountNamed(*user);
        if (!named) Refuse(*user, "there is no such account");
        if (named->uid != running)
            Refuse(*user, "only root may run as another account; running as " + AccountName(running));
        return;
    }
    Account target;
    if (user) {
        std::optional<Account> named = calls.AccountNamed(*user);
        if (!named) Refuse(*user, "there is no such account");
        target = *named;
    } else {
        std::optional<struct stat> st = ControllingOwner(fs, config);
        if (!st) return;  // root's own board: every rule of the file layer guards it
        std::optional<Account> owner = calls.AccountOf(st->st_uid);
        target = owner ? *owner : Account{"uid " + std::to_string(st->st_uid), st->st_uid, st->st_gid, false};
    }
    if (target.uid == 0) return;
    if (std::string why = calls.Become(target); !why.empty()) Refuse(target.name, why);
}

}  // namespace vd
