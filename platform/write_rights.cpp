/*
 * Works out who besides the owner can write an open file. OtherWriters fetches the raw access
 * control list through fs, Entries cuts its bytes into records, and two passes over these find the
 * mask and then name the writers. With no entries the mode bits of st decide.
 */
#include "platform/write_rights.h"

#include <cerrno>
#include <cstdint>

#include "platform/dos_error.h"
#include "platform/user_names.h"

namespace vd {

namespace {

// The kernel's form of an access control list: a 4-byte version (2), then
// entries of 8 bytes, little-endian:
//   offset width  field
//        0     2  tag   1 the owner, 2 a user, 4 the group, 8 a group,
//                       0x10 the mask, 0x20 everyone else
//        2     2  perm  4 read, 2 write, 1 execute
//        4     4  id    the user or group of tags 2 and 8
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;
constexpr uint16_t kUserTag = 0x02, kGroupObjTag = 0x04, kGroupTag = 0x08, kMaskTag = 0x10, kOtherTag = 0x20;
constexpr uint16_t kWrite = 2;

// Without the cast to unsigned char a byte of 0x80 or more could be sign-extended and set the
// higher bits of value.
uint32_t Little(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    return value;
}

struct Entry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
};

std::vector<Entry> Entries(const std::string& acl) {
    std::vector<Entry> entries;
    // A tail shorter than an entry is dropped, and an empty or header-only string gives no
    // entries.
    for (size_t at = kHeaderSize; at + kEntrySize <= acl.size(); at += kEntrySize)
        entries.push_back({static_cast<uint16_t>(Little(acl, at, 2)), static_cast<uint16_t>(Little(acl, at + 2, 2)),
                           Little(acl, at + 4, 4)});
    return entries;
}

}  // namespace

std::vector<std::string> OtherWriters(FileSystem& fs, int fd, const struct stat& st, const std::string& shownAs) {
    std::string acl;
    if (fd >= 0 && fs.ReadAttribute(fd, "system.posix_acl_access", acl) < 0) {
        if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
            throw DosError::FromErrno(FileOp::Open, DosPath{shownAs, {}}, errno);
        acl.clear();
    }
    std::vector<std::string> writers;
    const std::vector<Entry> entries = Entries(acl);
    // With a list in place the group bits of st_mode hold the mask, not the owning group's rights,
    // so they are read only when there is none.
    if (entries.empty()) {
        if ((st.st_mode & S_IWGRP) != 0) writers.push_back("group " + GroupName(st.st_gid));
        if ((st.st_mode & S_IWOTH) != 0) writers.push_back("everyone");
        return writers;
    }
    // Without a mask entry, 7 lets each permission through.
    uint16_t mask = 7;
    for (const Entry& e : entries)
        if (e.tag == kMaskTag) mask = e.perm;
    for (const Entry& e : entries) {
        // The mask limits named users and groups but not everyone else: perm 6 under mask 4 gives
        // 6 & 4 & 2 = 0, so such a user is left out.
        const bool writes = (e.perm & kWrite) != 0;
        const bool masked = (e.perm & mask & kWrite) != 0;
        if (e.tag == kUserTag && masked && e.id != 0 && e.id != st.st_uid)
            writers.push_back("user " + AccountName(e.id) + " (by an access control list entry)");
        else if (e.tag == kGroupObjTag && masked)
            writers.push_back("group " + GroupName(st.st_gid));
        else if (e.tag == kGroupTag && masked)
            writers.push_back("group " + GroupName(e.id) + " (by an access control list entry)");
        else if (e.tag == kOtherTag && writes)
            writers.push_back("everyone");
    }
    return writers;
}

}  // namespace vd
