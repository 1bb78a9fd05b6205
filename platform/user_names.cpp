/*
 * Turns numeric user and group ids into readable text, falling back to the number when the lookup
 * gives no name.
 */
#include "platform/user_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace vd {

namespace {

std::optional<std::string> NameOf(uid_t uid) {
    // Holds the strings that entry points to, so the name is copied out before returning.
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    // An unknown id can also return 0, with found null, hence both tests.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return std::string(found->pw_name);
    return std::nullopt;
}

}  // namespace

std::string AccountName(uid_t uid) { return NameOf(uid).value_or("uid " + std::to_string(uid)); }

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{}, *found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->gr_name;
    return "gid " + std::to_string(gid);
}

std::string AccountNameAndId(uid_t uid) {
    if (auto name = NameOf(uid)) return *name + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

std::string OwnedByAndRunningAs(uid_t owner) {
    // The effective id, which a set-user-ID program has different from its real one.
    return "owned by " + AccountName(owner) + "; running as " + AccountName(::geteuid());
}

}  // namespace vd
