#pragma once

// The records of the BBS's own files that the generator reads. Only the
// fields named here are relied on; every other byte is the BBS's business.
//
// TODAY.BBS / YESTER.BBS, one 106-byte record per call:
//   offset width  field
//        0     1  Node        8-bit unsigned
//        1    36  Name        short string, capacity 35
//       37    36  Alias       short string, capacity 35
//       73    26  Location    short string, capacity 25
//       99     2  Baud        16-bit unsigned, 0 = local log-on
//      101     2  LogonTime   16-bit unsigned, decimal digits HHMM
//      103     2  LogoffTime  16-bit unsigned, decimal digits HHMM
//      105     1  Activity    flags N U D R S O C P, lowest bit first
//
// USERS.BBS, 128-byte records:
//        0    36  Name        short string, capacity 35
//       91     1  UserFlags   bit 4 (0x10): "exclude user", left out of the statistics
//
// USERSEXT.BBS, 192-byte records, parallel to USERS.BBS:
//       34     2  messages posted       16-bit unsigned
//       38     2  uploads               16-bit unsigned
//       44     2  downloads             16-bit unsigned
//       46     4  uploaded kilobytes    32-bit signed
//       50     4  downloaded kilobytes  32-bit signed
//
// SYSINFO.BBS, 168-byte records; only the first is read:
//        0     4  total calls           32-bit signed

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "short_string.h"

namespace vd {

struct CallLogRecord {
    static constexpr size_t kSize = 106;
    static constexpr size_t kNodeAt = 0, kNameAt = 1, kAliasAt = 37, kLocationAt = 73;
    static constexpr size_t kBaudAt = 99, kLogonAt = 101, kLogoffAt = 103, kActivityAt = 105;

    uint8_t Node = 0;
    ShortString<35> Name;
    ShortString<35> Alias;
    ShortString<25> Location;
    uint16_t Baud = 0;
    uint16_t LogonTime = 0;
    uint16_t LogoffTime = 0;
    uint8_t Activity = 0;

    static CallLogRecord Decode(std::span<const uint8_t> bytes);
    void EncodeInto(std::span<uint8_t> bytes) const;
};
static_assert(CallLogRecord::kLocationAt + ShortString<25>::kDiskSize == CallLogRecord::kBaudAt);
static_assert(CallLogRecord::kActivityAt + 1 == CallLogRecord::kSize);

struct UserRecord {
    static constexpr size_t kSize = 128;
    static constexpr size_t kNameAt = 0;
    static constexpr size_t kFlagsAt = 91;
    static constexpr uint8_t kNoStatistics = 0x10;
};

struct UserExtRecord {
    static constexpr size_t kSize = 192;
    static constexpr size_t kMessagesAt = 34, kUploadsAt = 38, kDownloadsAt = 44;
    static constexpr size_t kUploadKbAt = 46, kDownloadKbAt = 50;

    uint16_t MessagesPosted = 0;
    uint16_t Uploads = 0;
    uint16_t Downloads = 0;
    int32_t UploadsKB = 0;
    int32_t DownloadsKB = 0;

    static UserExtRecord Decode(std::span<const uint8_t> bytes);
    void EncodeInto(std::span<uint8_t> bytes) const;
};

struct SysInfoRecord {
    static constexpr size_t kSize = 168;
    static constexpr size_t kTotalCallsAt = 0;
};

}  // namespace vd
