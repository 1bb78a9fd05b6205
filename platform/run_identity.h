#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/host_path.h"

namespace vd {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;            // the account's own group
    bool listed = true;       // false: a user id without an entry in the account list
};

// The calls that look up accounts and change whose rights the process has,
// behind a seam so that tests can make each of them fail.
class IdentityCalls {
public:
    virtual ~IdentityCalls() = default;
    virtual uid_t EffectiveUser() = 0;
    virtual std::optional<Account> AccountNamed(const std::string& name) = 0;
    virtual std::optional<Account> AccountOf(uid_t uid) = 0;
    // Takes the account's identity for good: its user and group, real,
    // effective and saved, and its supplementary groups. Empty on success,
    // otherwise the step that failed and why.
    virtual std::string Become(const Account& account) = 0;
};

class PosixIdentityCalls final : public IdentityCalls {
public:
    uid_t EffectiveUser() override;
    std::optional<Account> AccountNamed(const std::string& name) override;
    std::optional<Account> AccountOf(uid_t uid) override;
    std::string Become(const Account& account) override;
};

// Whose rights a run over a board uses. Started as root, a program takes
// the identity of the account that owns the current directory (the one
// that holds VARDO.CFG), with that account's groups, before it opens any
// file of the board, so that the board's owner can never make it do what
// the owner could not do. In a directory of root's, config (VARDO.CFG) is
// looked at, not opened: the account that owns the directory holding it
// (once root's links are followed) or the file itself controls the board
// as much, and its identity is taken; only when all of them are root's
// does the run stay root. An owner without an entry in the account list
// (files unpacked with their numeric owners, say) is taken all the same,
// with the group of what it owns and no others. user (--user) names the
// account instead: root may name any, anyone else only themselves. A
// switch that cannot be made, or a named account that does not exist,
// stops the program with kAccessDenied (exit 5) and the reason; a link of
// someone else's on the way to config stops it as opening config would.
void TakeBoardOwnersRights(FileSystem& fs, IdentityCalls& calls, const std::optional<std::string>& user,
                           const DosPath& config);

}  // namespace vd
