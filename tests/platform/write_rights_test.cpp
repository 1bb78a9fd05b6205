// Who besides its owner may write a file, by its permission bits and its
// access control list, as the rights of a root run are judged on it.
#include "platform/write_rights.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/user_names.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

// The kernel's form of an access control list: the owner rw, then the
// entries given, each (tag, perm, id).
struct AclEntry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

// Packs the list as the kernel takes it from the attribute: a 4-byte version, 2, then 8 bytes for
// each entry in the order given, so five entries make 4 + 5 * 8 = 44 bytes.
std::string Acl(const std::vector<AclEntry>& entries) {
    std::string acl;
    auto put = [&](uint32_t value, int width) {
        // Low byte first, whatever the machine's own order: the id 4000321 (0x3D0A41) goes out as
        // 41 0A 3D 00.
        for (int k = 0; k < width; ++k) acl += static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return acl;
}

// The id of entries that name no particular user or group.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint16_t kOwner = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;

TEST(OtherWriters, ThePermissionBitsAndTheAccessControlListSayWho) {
    const std::string group = "group " + GroupName(getegid());
    struct Case {
        const char* name;
        mode_t mode;
        std::vector<AclEntry> acl;  // none: no list
        std::vector<std::string> writers;
    };
    // The mask caps named entries and the owning group: a user's 6 under a mask of 4 leaves 4,
    // reading only, so no writer is expected. The cases without a list come first, so they are
    // judged even where the test is then skipped.
    const std::vector<Case> cases = {
        {"0644", 0644, {}, {}},
        {"0600", 0600, {}, {}},
        {"0664", 0664, {}, {group}},
        {"0646", 0646, {}, {"everyone"}},
        {"0666", 0666, {}, {group, "everyone"}},
        {"a user's entry rw-", 0644,
         {{kOwner, 6, kNone}, {kUser, 6, 4000321}, {kGroupObj, 4, kNone}, {kMask, 6, kNone}, {kOther, 4, kNone}},
         {"user uid 4000321 (by an access control list entry)"}},
        {"a user's entry rw- under a mask of r--", 0644,
         {{kOwner, 6, kNone}, {kUser, 6, 4000321}, {kGroupObj, 4, kNone}, {kMask, 4, kNone}, {kOther, 4, kNone}},
         {}},
        {"a group's entry rw-", 0644,
         {{kOwner, 6, kNone}, {kGroupObj, 4, kNone}, {kGroup, 6, 4000322}, {kMask, 6, kNone}, {kOther, 4, kNone}},
         {"group gid 4000322 (by an access control list entry)"}},
        {"the owning group rw- in the list", 0644,
         {{kOwner, 6, kNone}, {kUser, 4, 4000321}, {kGroupObj, 6, kNone}, {kMask, 6, kNone}, {kOther, 4, kNone}},
         {group}},
        {"root's own entry", 0644,
         {{kOwner, 6, kNone}, {kUser, 6, 0}, {kGroupObj, 4, kNone}, {kMask, 6, kNone}, {kOther, 4, kNone}},
         {}},
    };
    test::TempDir dir;
    PosixFileSystem posix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "file").string();
        test::WriteFile(path, "x");
        // Set outright, since the umask may have taken bits such as the group's write from the new
        // file.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        if (!c.acl.empty()) {
            const std::string acl = Acl(c.acl);
            if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
                GTEST_SKIP() << "the file system keeps no access control lists: " << std::strerror(errno);
        }
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st;
        // Must follow the setting of the list, which rewrites the mode: a mask of 6 turns 0644
        // into 0664, even where the owning group's own entry is only 4.
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(OtherWriters(posix, fd, st, "file"), c.writers);
        close(fd);
        // The next case then starts with a new file, to which no earlier list clings.
        unlink(path.c_str());
    }
}

}  // namespace
}  // namespace vd
