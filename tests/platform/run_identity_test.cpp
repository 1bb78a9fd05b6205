// Whose rights a run takes, decided and done through a seam of fake
// accounts: every step of the switch failed in turn stops the run with
// exit 5 and the reason, and the decision follows who runs, --user and the
// owner of the current directory or, in a directory of root's, of
// VARDO.CFG and the directory that holds it.
#include "platform/run_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/program_exit.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

// Accounts of a made-up machine; Become records the account taken, or
// fails at the step it is told to.
class FakeIdentity final : public IdentityCalls {
public:
    // The uid given here is what EffectiveUser reports for the life of the fake, even after
    // Become. So FakeIdentity(0) plays a root run whoever really runs the test, and the outcome is
    // read from taken().
    explicit FakeIdentity(uid_t running) : running_(running) {}

    uid_t EffectiveUser() override { return running_; }
    // The map is keyed by uid, so a name is found by looking through every entry. A name that was
    // not added gives nullopt, which the "no such account" row relies on.
    std::optional<Account> AccountNamed(const std::string& name) override {
        for (const auto& [uid, account] : accounts_)
            if (account.name == name) return account;
        return std::nullopt;
    }
    // Leaving an account out of Add is how a test makes an owner that has files but no entry in
    // the account list.
    std::optional<Account> AccountOf(uid_t uid) override {
        auto it = accounts_.find(uid);
        if (it == accounts_.end()) return std::nullopt;
        return it->second;
    }
    // An empty string means success; any other text is the reason of the failure. A failure
    // returns before taken_ is set, so an empty taken() after a refusal shows that no account was
    // recorded. The test process itself keeps its real rights, which the later chown calls need.
    std::string Become(const Account& account) override {
        if (!failure_.empty()) return failure_;
        taken_ = account;
        return {};
    }

    // A second account with the same uid replaces the first.
    void Add(const Account& account) { accounts_[account.uid] = account; }
    void FailWith(std::string why) { failure_ = std::move(why); }
    const std::optional<Account>& taken() const { return taken_; }

private:
    uid_t running_;
    std::map<uid_t, Account> accounts_;
    std::string failure_;
    std::optional<Account> taken_;
};

using test::InDirectory;

// The group 2001 differs from the group 3000 that the tests give to files. The gid of the account
// taken therefore tells its source: 2001 comes from this entry, 3000 from the file or directory.
const Account kBbs{"bbs", 2000, 2001};
// The path is relative, so it means the VARDO.CFG of the current directory. Each test enters its
// directory before it makes a decision.
const DosPath kConfig{"VARDO.CFG", "VARDO.CFG"};

// Runs the decision where a DosError is expected and hands the error back for its fields to be
// checked. Only DosError is caught here; the refusals over who may write the configuration are
// caught as ProgramExit elsewhere.
DosError Refusal(FakeIdentity& calls, const std::optional<std::string>& user) {
    PosixFileSystem posix;
    try {
        TakeBoardOwnersRights(posix, calls, user, kConfig);
    } catch (const DosError& error) {
        return error;
    }
    ADD_FAILURE() << "the run went on";
    // Reached only when nothing was thrown. The failure is already recorded, and code 0 makes the
    // caller's check for kAccessDenied fail too.
    return DosError(0, FileOp::Open, "", "", "");
}

// One directory changes hands during this test, from root to uid 2000 and back to root, so the
// blocks depend on their order. Each decision gets a new fake, because taken() would otherwise
// still show the account of an earlier one.
TEST(TakeBoardOwnersRights, RootTakesTheDirectoryOwnersRightsOrStaysRootInItsOwn) {
    // This asks for the real user, not the fake one: the chown calls below act on the real file
    // system.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
    test::TempDir dir;
    InDirectory here(dir.path());
    PosixFileSystem posix;

    FakeIdentity inRoots(0);
    inRoots.Add(kBbs);
    TakeBoardOwnersRights(posix, inRoots, std::nullopt, kConfig);
    EXPECT_FALSE(inRoots.taken().has_value()) << "root's own directory: stays root";

    // Owner 2000 with group 3000, not the account's own 2001, so that the checks below can tell
    // the two groups apart.
    ASSERT_EQ(chown(dir.path().c_str(), kBbs.uid, 3000), 0);
    FakeIdentity inBbs(0);
    inBbs.Add(kBbs);
    TakeBoardOwnersRights(posix, inBbs, std::nullopt, kConfig);
    ASSERT_TRUE(inBbs.taken().has_value());
    EXPECT_EQ(inBbs.taken()->name, "bbs");
    // 2001 from the account list wins over the directory's group 3000.
    EXPECT_EQ(inBbs.taken()->gid, kBbs.gid);
    EXPECT_TRUE(inBbs.taken()->listed);

    // No entry in the account list: the user id and the directory's group.
    FakeIdentity unlisted(0);
    // The fake has no accounts at all here, so uid 2000 can only come from the directory's owner
    // and gid 3000 only from its group.
    TakeBoardOwnersRights(posix, unlisted, std::nullopt, kConfig);
    ASSERT_TRUE(unlisted.taken().has_value());
    EXPECT_EQ(unlisted.taken()->uid, kBbs.uid);
    EXPECT_EQ(unlisted.taken()->gid, 3000u);
    EXPECT_FALSE(unlisted.taken()->listed);

    // --user root keeps root's rights only where root alone may change the
    // configuration: over the account's directory it stops the run.
    FakeIdentity keep(0);
    // Both accounts are listed: "root" so that the name asked for is found, and bbs so that the
    // refusal can name the directory's owner.
    keep.Add(kBbs);
    keep.Add(Account{"root", 0, 0});
    try {
        (void)TakeBoardOwnersRights(posix, keep, "root", kConfig);
        ADD_FAILURE() << "root's rights kept over the account's directory";
    } catch (const ProgramExit& refused) {
        EXPECT_EQ(refused.code, kAccessDenied);
        EXPECT_NE(refused.text.find("may be written by bbs, its owner, not by root alone"), std::string::npos) << refused.text;
    }
    EXPECT_FALSE(keep.taken().has_value());
    // With the directory root's again, the same request is granted. keptRoot reports it, and
    // Become has recorded nothing, since there is no account to switch to.
    ASSERT_EQ(chown(dir.path().c_str(), 0, 0), 0);
    FakeIdentity keepInRoots(0);
    keepInRoots.Add(Account{"root", 0, 0});
    EXPECT_TRUE(TakeBoardOwnersRights(posix, keepInRoots, "root", kConfig).keptRoot);
    EXPECT_FALSE(keepInRoots.taken().has_value());
}

// In a directory of root's, VARDO.CFG that another account may change
// (its own file, or root's link to a file in its directory) makes the run
// that account's: its configuration could send root's writing anywhere.
TEST(TakeBoardOwnersRights, InADirectoryOfRootsTheOwnerOfTheConfigurationDecides) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    test::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    const fs::path roots = dir.path() / "roots";
    fs::create_directories(elsewhere);
    fs::create_directories(roots);
    // This file stays for all the cases; only its owner and that of its directory change. The link
    // cases point at it.
    test::WriteFile(elsewhere / "VARDO.CFG", "record");
    struct Case {
        const char* name;
        // A failed ASSERT_EQ inside one of these leaves only the lambda; the loop then goes on
        // with the case.
        std::function<void()> arrange;  // in roots, the current directory
        std::optional<Account> taken;
    };
    // Uid 2002 is never added to the fake, so the expected group 3002 must be that of the file.
    // The name is not compared.
    const Account unlisted{"uid 2002", 2002, 3002, false};
    const std::vector<Case> cases = {
        {"root's file", [&] { test::WriteFile(roots / "VARDO.CFG", "record"); }, std::nullopt},
        {"no file", [] {}, std::nullopt},
        {"the account's file",
         [&] {
             test::WriteFile(roots / "VARDO.CFG", "record");
             ASSERT_EQ(chown((roots / "VARDO.CFG").c_str(), kBbs.uid, 3000), 0);
         },
         kBbs},
        {"a file of an owner without an account",
         [&] {
             test::WriteFile(roots / "VARDO.CFG", "record");
             ASSERT_EQ(chown((roots / "VARDO.CFG").c_str(), unlisted.uid, unlisted.gid), 0);
         },
         unlisted},
        {"root's link to root's file in the account's directory",
         [&] {
             // The link and the file are both root's, but the owner of the directory that holds
             // the file could put another in its place. That alone makes the run the account's.
             fs::create_symlink(elsewhere / "VARDO.CFG", roots / "VARDO.CFG");
             ASSERT_EQ(chown(elsewhere.c_str(), kBbs.uid, 3000), 0);
         },
         kBbs},
        {"root's link to the account's file",
         [&] {
             // Here the directory stays root's and only the file behind the link is the account's,
             // so the owner of the link's target has to be looked at, not that of the link.
             fs::create_symlink(elsewhere / "VARDO.CFG", roots / "VARDO.CFG");
             ASSERT_EQ(chown((elsewhere / "VARDO.CFG").c_str(), kBbs.uid, 3000), 0);
         },
         kBbs},
    };
    InDirectory here(roots);
    PosixFileSystem posix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link leaves its target, so the file in elsewhere survives. Its owner and its
        // directory's are then set back to root; otherwise the directory given away by one link
        // case would decide the next one as well.
        fs::remove(roots / "VARDO.CFG");
        ASSERT_EQ(chown(elsewhere.c_str(), 0, 0), 0);
        ASSERT_EQ(chown((elsewhere / "VARDO.CFG").c_str(), 0, 0), 0);
        c.arrange();
        FakeIdentity calls(0);
        calls.Add(kBbs);
        TakeBoardOwnersRights(posix, calls, std::nullopt, kConfig);
        // An ASSERT, because the lines below read both values: a mismatch must end the test before
        // an empty one is read.
        ASSERT_EQ(calls.taken().has_value(), c.taken.has_value());
        if (!c.taken) continue;
        EXPECT_EQ(calls.taken()->uid, c.taken->uid);
        EXPECT_EQ(calls.taken()->gid, c.taken->gid);
        EXPECT_EQ(calls.taken()->listed, c.taken->listed);
    }
}

// What a root run decided: the account taken, root's rights kept, or the
// one line of a refusal.
struct Decision {
    std::optional<Account> taken;
    bool keptRoot = false;
    std::string refusal;
};

// Decides as a root run in the current directory, so the caller must have entered the board first.
// After a refusal keptRoot is still false, because the throw comes before the assignment.
Decision Decide(const std::optional<std::string>& user = std::nullopt) {
    FakeIdentity calls(0);
    calls.Add(kBbs);
    calls.Add(Account{"root", 0, 0});
    PosixFileSystem posix;
    Decision decision;
    try {
        decision.keptRoot = TakeBoardOwnersRights(posix, calls, user, kConfig).keptRoot;
    } catch (const ProgramExit& refused) {
        EXPECT_EQ(refused.code, kAccessDenied);
        EXPECT_TRUE(refused.toStandardError);
        // Exactly one line break: the refusal is a single line, and it is ended.
        EXPECT_EQ(std::count(refused.text.begin(), refused.text.end(), '\n'), 1) << refused.text;
        decision.refusal = refused.text;
    }
    // Read after a refusal too, so that a switch made before the run was stopped would show.
    decision.taken = calls.taken();
    return decision;
}

// Root keeps root's rights only where root alone can change the
// configuration: VARDO.CFG, the directory that holds it and every directory
// on the way to it, by owner, permission bits, access control list and the
// sticky rule; one account owning any of them is that account's board; any
// other writer stops the run with one line saying who and what to do.
TEST(TakeBoardOwnersRights, RootStaysRootOnlyWhereRootAloneMayWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    test::TempDir base;
    const fs::path board = base.path() / "board";
    struct Case {
        const char* name;
        std::function<void()> arrange;  // on root's board (0755, VARDO.CFG 0644)
        std::optional<std::string> user;
        std::optional<uid_t> taken;  // none: root's rights kept, unless refused
        std::string refusal;         // a piece of the line; empty: none
    };
    // Builds the attribute's value by hand: 4 leading bytes and five entries of 8, 44 bytes in
    // all. The entry with id 2000 is the one the refusal names.
    const std::string acl = [] {
        // The length is given because the text holds zero bytes; without it the string would end
        // after the first byte.
        std::string bytes("\x02\x00\x00\x00", 4);
        auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
            for (uint32_t v : {uint32_t{tag}, uint32_t{perm}})
                bytes += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
            // The id goes in low byte first: 2000 is 0x7D0 and becomes D0 07 00 00.
            for (int k = 0; k < 4; ++k) bytes += static_cast<char>((id >> (8 * k)) & 0xFF);
        };
        entry(0x01, 6, 0xFFFFFFFF);
        entry(0x02, 6, 2000);
        entry(0x04, 4, 0xFFFFFFFF);
        entry(0x10, 6, 0xFFFFFFFF);
        entry(0x20, 4, 0xFFFFFFFF);
        return bytes;
    }();
    // Gives a temporary string. Its c_str() is good until the end of the full expression, which is
    // enough for one call.
    auto config = [&] { return (board / "VARDO.CFG").string(); };
    const std::vector<Case> cases = {
        {"root's alone", [] {}, std::nullopt, std::nullopt, ""},
        {"VARDO.CFG writable by its group",
         [&] {
             // Both steps are needed: the group must be other than root's, and 0664 gives that
             // group the right to write.
             ASSERT_EQ(chown(config().c_str(), 0, 3000), 0);
             ASSERT_EQ(chmod(config().c_str(), 0664), 0);
         },
         std::nullopt, std::nullopt, "VARDO.CFG may be written by group gid 3000, not by root alone"},
        {"VARDO.CFG writable by everyone", [&] { ASSERT_EQ(chmod(config().c_str(), 0646), 0); }, std::nullopt, std::nullopt,
         "VARDO.CFG may be written by everyone"},
        {"an access control list entry that lets a user write VARDO.CFG",
         [&] { ASSERT_EQ(setxattr(config().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0); },
         std::nullopt, std::nullopt, "VARDO.CFG may be written by user uid 2000 (by an access control list entry)"},
        {"the directory writable by its group",
         [&] {
             ASSERT_EQ(chown(board.c_str(), 0, 3000), 0);
             ASSERT_EQ(chmod(board.c_str(), 0775), 0);
         },
         std::nullopt, std::nullopt, "(the directory that holds VARDO.CFG) may be written by group gid 3000"},
        {"a sticky directory anyone may write, VARDO.CFG root's", [&] { ASSERT_EQ(chmod(board.c_str(), 01777), 0); },
         std::nullopt, std::nullopt, ""},
        {"a sticky directory anyone may write, no VARDO.CFG yet",
         [&] {
             // The sticky bit keeps others from replacing a file of root's, which is why the case
             // before is allowed. With no file there, anyone could create VARDO.CFG first, so the
             // same mode is refused.
             ASSERT_EQ(chmod(board.c_str(), 01777), 0);
             fs::remove(config());
         },
         std::nullopt, std::nullopt, "(the directory that holds VARDO.CFG) may be written by group root"},
        {"a sticky directory anyone may write, VARDO.CFG the account's",
         [&] {
             ASSERT_EQ(chmod(board.c_str(), 01777), 0);
             ASSERT_EQ(chown(config().c_str(), kBbs.uid, 3000), 0);
         },
         std::nullopt, kBbs.uid, ""},
        {"the directory the account's, VARDO.CFG another account's",
         [&] {
             // The two owners, 2000 and 2002, differ, so there is no single account whose board
             // this could be.
             ASSERT_EQ(chown(board.c_str(), kBbs.uid, 3000), 0);
             ASSERT_EQ(chown(config().c_str(), 2002, 3000), 0);
         },
         std::nullopt, std::nullopt, "more than one account may change the configuration"},
        {"root's link through a directory its group may write",
         [&] {
             // Only "shared" is opened to the group, not "inner", which holds the file. The writer
             // is therefore found only if every directory on the way is checked. The file is moved
             // before the link is made, since the link takes its name.
             fs::create_directories(base.path() / "shared/inner");
             ASSERT_EQ(chown((base.path() / "shared").c_str(), 0, 3000), 0);
             ASSERT_EQ(chmod((base.path() / "shared").c_str(), 0775), 0);
             fs::rename(config(), base.path() / "shared/inner/VARDO.CFG");
             fs::create_symlink(base.path() / "shared/inner/VARDO.CFG", config());
         },
         std::nullopt, std::nullopt, "(a directory on the way to VARDO.CFG) may be written by group gid 3000"},
        {"root's link through a directory of the account's",
         [&] {
             // The same way as above, but with an owner in place of a group: a single account owns
             // something on it, so its rights are taken and nothing is refused.
             fs::create_directories(base.path() / "accounts/inner");
             ASSERT_EQ(chown((base.path() / "accounts").c_str(), kBbs.uid, 3000), 0);
             fs::rename(config(), base.path() / "accounts/inner/VARDO.CFG");
             fs::create_symlink(base.path() / "accounts/inner/VARDO.CFG", config());
         },
         std::nullopt, kBbs.uid, ""},
        {"--user root where root alone may write", [] {}, "root", std::nullopt, ""},
        {"--user root over a file its group may write",
         [&] {
             ASSERT_EQ(chown(config().c_str(), 0, 3000), 0);
             ASSERT_EQ(chmod(config().c_str(), 0664), 0);
         },
         "root", std::nullopt, "VARDO.CFG may be written by group gid 3000, not by root alone"},
        {"an owner without an account, and group 0",
         [&] {
             // Both get the same owner, so this is not the case of two accounts. An unlisted owner
             // is otherwise taken with the group of the file, as in the tests above; here that
             // group would be 0, root's own, and the run is refused.
             ASSERT_EQ(chown(board.c_str(), 2002, 0), 0);
             ASSERT_EQ(chown(config().c_str(), 2002, 0), 0);
         },
         std::nullopt, std::nullopt, "belongs to uid 2002, which has no entry in the account list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new board, because the arrangements change owners, modes and
        // attributes and move the file away. The modes are set by chmod so that the umask of
        // whoever runs the tests does not matter.
        fs::remove_all(board);
        fs::remove_all(base.path() / "shared");
        fs::remove_all(base.path() / "accounts");
        fs::create_directory(board);
        ASSERT_EQ(chmod(board.c_str(), 0755), 0);
        test::WriteFile(config(), "record");
        ASSERT_EQ(chmod(config().c_str(), 0644), 0);
        c.arrange();
        // Entered inside the loop, after the board is made: the directory of the round before has
        // been removed, and a relative VARDO.CFG would not be found from there.
        InDirectory here(board);
        const Decision decision = Decide(c.user);
        if (!c.refusal.empty()) {
            EXPECT_NE(decision.refusal.find(c.refusal), std::string::npos) << decision.refusal;
            EXPECT_NE(decision.refusal.find("run with --user NAME"), std::string::npos) << decision.refusal;
            EXPECT_FALSE(decision.taken.has_value());
            continue;
        }
        EXPECT_EQ(decision.refusal, "");
        ASSERT_EQ(decision.taken.has_value(), c.taken.has_value());
        if (c.taken) {
            EXPECT_EQ(decision.taken->uid, *c.taken);
        }
        // Without a refusal there are two outcomes, and one excludes the other: an account is
        // taken, or root's rights are kept.
        EXPECT_EQ(decision.keptRoot, !c.taken.has_value());
    }
}

// Needs no real root: the running user is the fake's, and no file is given away.
TEST(TakeBoardOwnersRights, AFailedSwitchOrAWrongNameStopsTheRunWithItsReason) {
    test::TempDir dir;
    InDirectory here(dir.path());
    struct Case {
        const char* name;
        uid_t running;
        std::optional<std::string> user;
        // Empty where the refusal has to come before any switch: Become would succeed in those
        // rows, and the check of taken() would show it.
        std::string failure;  // of Become
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"initgroups refused", 0, "bbs", "initgroups: Operation not permitted", "initgroups: Operation not permitted"},
        {"setresgid refused", 0, "bbs", "setresgid: Operation not permitted", "setresgid: Operation not permitted"},
        {"setresuid refused", 0, "bbs", "setresuid: Resource temporarily unavailable", "setresuid: Resource"},
        {"root could be taken back", 0, "bbs", "root's rights could be taken back", "taken back"},
        {"no such account", 0, "nobody-here", "", "there is no such account"},
        {"another account, not as root", 2000, "root", "", "only root may run as another account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIdentity calls(c.running);
        calls.Add(kBbs);
        calls.Add(Account{"root", 0, 0});
        if (!c.failure.empty()) calls.FailWith(c.failure);
        const DosError error = Refusal(calls, c.user);
        EXPECT_EQ(error.code(), kAccessDenied);
        EXPECT_EQ(error.op(), FileOp::RunAs);
        // Reading the user is sound because every row names one; the error carries that name as it
        // was given.
        EXPECT_EQ(error.dosName(), *c.user);
        EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
        EXPECT_FALSE(calls.taken().has_value());
    }
    // Anyone may name themselves: nothing to switch.
    FakeIdentity self(2000);
    // The running uid 2000 is that of bbs itself. Become would succeed and record the account, so
    // an empty taken() shows that it was not called.
    self.Add(kBbs);
    PosixFileSystem posix;
    TakeBoardOwnersRights(posix, self, "bbs", kConfig);
    EXPECT_FALSE(self.taken().has_value());
}

}  // namespace
}  // namespace vd
