#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/path_walk.h"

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

// VARDO.CFG as the run found it when it decided whose rights to take: the
// directory that holds it, held open, and its entry there. The run goes on
// from this place and never walks the way to it again, so that what it
// reads is what was judged.
struct JudgedConfig {
    std::optional<Place> place;          // none when the way to it cannot be found
    std::optional<DosError> wayFailure;  // then, why
    bool keptRoot = false;               // root alone may change it: the run stays root
};

// Whose rights a run over a board uses, decided once, before it reads any
// file of the board. Started as root, a program keeps root's rights only
// where root alone can change its configuration: config (VARDO.CFG), the
// directory that holds it, the current directory and every directory on
// the way to them (root's links followed) belong to root, and neither
// their permission bits nor an access control list let anyone else write
// them (OtherWriters, platform/write_rights.h). In a sticky directory
// (/tmp) the entries of root's count as root's alone: no one else may
// rename or remove them. Where one account owns any of them, or a link on
// the way, that account can steer the run, and its identity is taken, with
// its groups. Anything else (a group, everyone or an access control list
// entry that lets another write; two accounts owning parts of the way)
// stops the program before anything of the configuration is read: a
// ProgramExit of kAccessDenied with one line naming the file, who may
// write it and the two ways out. user (--user) names the account instead:
// root may name any, anyone else only themselves; naming root is refused
// as above wherever root is not alone. An owner without an entry in the
// account list (files unpacked with their numeric owners) is taken with
// the group of its files, never with group 0. A switch that cannot be made,
// or a named account that does not exist, stops the program with
// kAccessDenied (exit 5) and the reason.
JudgedConfig TakeBoardOwnersRights(FileSystem& fs, IdentityCalls& calls, const std::optional<std::string>& user,
                                   const DosPath& config);

// For a run that kept root's rights, the configuration file open at fd
// (status st) found at place after the decision, as a file made anew
// since (saved by another run of ours) is: stops the program as
// TakeBoardOwnersRights does unless root alone may write it.
void RequireRootsAlone(FileSystem& fs, int fd, const struct stat& st, const Place& place);

}  // namespace vd
