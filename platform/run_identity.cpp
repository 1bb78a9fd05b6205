#include "platform/run_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/program_exit.h"
#include "platform/user_names.h"
#include "platform/write_rights.h"

namespace vd {

namespace fs = std::filesystem;

namespace {

std::optional<Account> FromEntry(int result, const passwd* found) {
    if (result != 0 || found == nullptr) return std::nullopt;
    return Account{found->pw_name, found->pw_uid, found->pw_gid};
}

std::string Failed(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// The current directory as messages show it.
fs::path Here() {
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? fs::path(".") : here;
}

// A path of the walk as messages show it: from the root.
fs::path Shown(const fs::path& path) {
    fs::path shown = (path.is_absolute() ? path : Here() / path).lexically_normal();
    // "/srv/bbs/." is "/srv/bbs", not "/srv/bbs/".
    if (shown.filename().empty() && shown.has_parent_path() && shown != shown.root_path()) shown = shown.parent_path();
    return shown;
}

[[noreturn]] void Refuse(const std::string& who, const std::string& why) {
    throw DosError::WithCode(FileOp::RunAs, DosPath{who, Here()}, kAccessDenied, why);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// How often the way may change under the judge before that is reported.
constexpr int kRounds = 3;

// Something whose owner, or whoever else may write it, could change what
// the run reads as its configuration.
struct WayObject {
    fs::path shown;
    std::string role;  // after the path in a message: " (the directory that holds VARDO.CFG)"
    uid_t owner = 0;
    gid_t group = 0;
    std::vector<std::string> writers;  // besides the owner and root
};

// Looks at every directory on the walk to the configuration, and every
// link on the way, as the walk passes them.
class WayJudge final : public WayWatcher {
public:
    WayJudge(FileSystem& fs, const DosPath& config) : fs_(fs), config_(config) {}

    void Restart() override {
        objects_.clear();
        lastDirectory_ = 0;
    }

    void Step(int dirFd, const fs::path& dir, const std::string& name, const struct stat* entry) override {
        const fs::path shown = Shown(dir);
        struct stat st;
        if (fs_.StatusAt(dirFd, ".", st, 0) != 0) throw DosError::FromErrno(FileOp::Open, DosPath{config_.dosName, shown}, errno);
        WayObject directory{shown, dir == "." ? " (the current directory)" : " (a directory on the way to " + config_.dosName + ")",
                            st.st_uid, st.st_gid, {}};
        // Who else may write it matters only where root owns it (an
        // account's is the account's board whoever else may write it).
        // Opened to read its access control list: a directory, so opening
        // it acts on nothing.
        if (st.st_uid == 0) {
            Descriptor opened(fs_, fs_.OpenAt(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
            if (!opened.valid()) throw DosError::FromErrno(FileOp::Open, DosPath{config_.dosName, shown}, errno);
            directory.writers = OtherWriters(fs_, opened.get(), st, config_.dosName);
        }
        // In a sticky directory only an entry's owner, the directory's
        // owner and root may rename or remove the entry.
        if ((st.st_mode & S_ISVTX) != 0 && entry != nullptr && entry->st_uid == 0) directory.writers.clear();
        lastDirectory_ = objects_.size();
        objects_.push_back(std::move(directory));
        // A link's owner chooses where it leads.
        if (entry != nullptr && S_ISLNK(entry->st_mode))
            objects_.push_back({shown / name, " (a symbolic link on the way to " + config_.dosName + ")", entry->st_uid,
                                entry->st_gid, {}});
    }

    // The walk ended at place: the last directory is the one that holds
    // the configuration, and the file itself is judged too, by what an
    // open of it finds. False when it changed under the judge.
    bool Finish(const Place& place) {
        if (lastDirectory_ < objects_.size()) {
            WayObject& holder = objects_[lastDirectory_];
            holder.role = " (the directory that holds " + config_.dosName + ")";
        }
        if (!place.exists()) return true;
        struct stat st = place.status();
        Descriptor file(fs_, -1);
        // Only a regular file of root's is opened (for its access control
        // list): a device may act on an open.
        if (S_ISREG(st.st_mode) && st.st_uid == 0 && !place.throughKernelLink()) {
            file = Descriptor(fs_, place.OpenEntry(O_RDONLY));
            if (!file.valid()) {
                if (errno == ELOOP || errno == ENOENT) return false;
                throw place.Error(FileOp::Open, errno, place.shown());
            }
            struct stat opened;
            if (fs_.Status(file.get(), opened) != 0) throw place.Error(FileOp::Open, errno, place.shown());
            if (!SameFile(opened, st)) return false;
            st = opened;
        }
        objects_.push_back({Shown(place.where()), "", st.st_uid, st.st_gid,
                            st.st_uid == 0 ? OtherWriters(fs_, file.get(), st, config_.dosName) : std::vector<std::string>{}});
        return true;
    }

    const std::vector<WayObject>& objects() const { return objects_; }

private:
    FileSystem& fs_;
    const DosPath& config_;
    std::vector<WayObject> objects_;
    size_t lastDirectory_ = 0;
};

std::string Named(const WayObject& object) { return EscapeControls(object.shown.string()) + object.role; }

// The one line of a refusal, and its way out.
[[noreturn]] void RefuseRoot(const std::string& what) {
    throw ProgramExit{kAccessDenied,
                      Cp437ToUtf8("\xFE ") + what +
                          ": run with --user NAME to take the rights of the account whose board it is, or make it "
                          "writable by root alone; nothing was done.\n",
                      true};
}

[[noreturn]] void RefuseWriters(const WayObject& object, const std::string& who) {
    RefuseRoot(Named(object) + " may be written by " + who + ", not by root alone, so the run does not keep root's rights");
}

// Who decides, from what the judge saw: root (nothing), one account, or a
// refusal. keepRoot: --user named root.
std::optional<Account> Decide(IdentityCalls& calls, const std::vector<WayObject>& objects, bool keepRoot) {
    auto name = [&calls](uid_t uid) {
        std::optional<Account> account = calls.AccountOf(uid);
        return account ? account->name : "uid " + std::to_string(uid);
    };
    if (keepRoot) {
        for (const WayObject& object : objects) {
            if (object.owner != 0) RefuseWriters(object, name(object.owner) + ", its owner");
            if (!object.writers.empty()) RefuseWriters(object, object.writers.front());
        }
        return std::nullopt;
    }
    std::vector<const WayObject*> owned;
    for (const WayObject& object : objects)
        if (object.owner != 0) owned.push_back(&object);
    if (owned.empty()) {
        for (const WayObject& object : objects)
            if (!object.writers.empty()) RefuseWriters(object, object.writers.front());
        return std::nullopt;  // root's own board: every rule of the file layer guards it
    }
    const uid_t uid = owned.front()->owner;
    for (const WayObject* object : owned) {
        if (object->owner == uid) continue;
        RefuseRoot("more than one account may change the configuration: " + Named(*owned.front()) + " belongs to " +
                   name(uid) + ", " + Named(*object) + " to " + name(object->owner));
    }
    if (std::optional<Account> account = calls.AccountOf(uid)) return account;
    // No entry in the account list: the group of its files, never root's.
    for (const WayObject* object : owned)
        if (object->group != 0) return Account{"uid " + std::to_string(uid), uid, object->group, false};
    throw ProgramExit{kAccessDenied,
                      Cp437ToUtf8("\xFE ") + Named(*owned.front()) + " belongs to uid " + std::to_string(uid) +
                          ", which has no entry in the account list, and its files' group is root's, which a run "
                          "with its rights would then have: run with --user NAME, or give the board's files a group "
                          "of their own; nothing was done.\n",
                      true};
}

// Whether the last object, a link, belongs to the account that alone owns
// the objects before it.
bool LinkOfTheOneOwner(const std::vector<WayObject>& objects) {
    if (objects.empty()) return false;
    const uid_t link = objects.back().owner;
    bool owns = false;
    for (size_t k = 0; k + 1 < objects.size(); ++k) {
        if (objects[k].owner != 0 && objects[k].owner != link) return false;
        owns = owns || objects[k].owner == link;
    }
    return owns;
}

// The way to config walked with the rights the run has now; its failure
// kept for the open that reports it.
JudgedConfig Walked(FileSystem& fs, const DosPath& config) {
    JudgedConfig judged;
    try {
        judged.place.emplace(Place::Find(fs, config, FileOp::Open));
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError& error) {
        judged.wayFailure = error;
    }
    return judged;
}

void BecomeOrRefuse(IdentityCalls& calls, const Account& account) {
    if (std::string why = calls.Become(account); !why.empty()) Refuse(account.name, why);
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

JudgedConfig TakeBoardOwnersRights(FileSystem& fs, IdentityCalls& calls, const std::optional<std::string>& user,
                                   const DosPath& config) {
    const uid_t running = calls.EffectiveUser();
    std::optional<Account> named;
    if (user) {
        named = calls.AccountNamed(*user);
        if (!named) Refuse(*user, "there is no such account");
    }
    if (running != 0) {
        if (named && named->uid != running)
            Refuse(*user, "only root may run as another account; running as " + AccountName(running));
        return Walked(fs, config);
    }
    if (named && named->uid != 0) {
        BecomeOrRefuse(calls, *named);
        return Walked(fs, config);
    }
    // Root: the way to the configuration judged as it is walked, and the
    // run goes on from the very place judged.
    for (int round = 0;; ++round) {
        WayJudge judge(fs, config);
        JudgedConfig judged;
        bool stoppedAtLink = false;
        try {
            judged.place.emplace(Place::Find(fs, config, FileOp::Open, FinalLink::Follow, &judge));
            if (!judge.Finish(*judged.place)) {
                if (round + 1 < kRounds) continue;
                throw DosError::WithCode(FileOp::Open, config, kAccessDenied, "it kept changing while it was looked at");
            }
        } catch (const LinkRefused&) {
            // Another account's link on the way to the configuration of a
            // board that account owns is its own to follow; anywhere else
            // (planted in a directory others may write) it is refused, as
            // every link of someone else's is.
            if (named || !LinkOfTheOneOwner(judge.objects())) throw;
            stoppedAtLink = true;
        } catch (const DosError& error) {
            judged.wayFailure = error;  // the steps seen so far are judged all the same
        }
        const std::optional<Account> account = Decide(calls, judge.objects(), named.has_value());
        if (!account) {
            judged.keptRoot = true;
            return judged;
        }
        BecomeOrRefuse(calls, *account);
        // With the account's rights a walk is the account's own: beyond its
        // link it goes where the account says, as any run of its would.
        if (stoppedAtLink) return Walked(fs, config);
        return judged;
    }
}

void RequireRootsAlone(FileSystem& fs, int fd, const struct stat& st, const Place& place) {
    const WayObject file{Shown(place.where()), "", st.st_uid, st.st_gid, OtherWriters(fs, fd, st, place.path().dosName)};
    if (file.owner != 0) RefuseWriters(file, AccountName(file.owner) + ", its owner");
    if (!file.writers.empty()) RefuseWriters(file, file.writers.front());
}

}  // namespace vd
