#pragma once

// The records of the BBS's own files that the generator reads. Only the
// fields named here are relied on; every other byte is the BBS's business.
//
// The host's releases differ in two of these files (see host_release.h for
// how a run tells them apart); the rest is the same in every release.
//
// TODAY.BBS / YESTER.BBS, one record per call:
//   1.02   1.10-1.48
//   offset offset width        field
//        0      0     1        Node        8-bit unsigned
//        1      1    36        Name        short string, capacity 35
//       37     37    36        Alias       short string, capacity 35
//       73     73    26        Location    short string, capacity 25
//       99     99    2 / 4     Baud        0 = local log-on; 16-bit unsigned
//                                          in 1.02, 32-bit signed later
//      101    103     2        LogonTime   16-bit unsigned, decimal digits HHMM
//      103    105     2        LogoffTime  16-bit unsigned, decimal digits HHMM
//      105    107     1        Activity    flags N U D R S O C P, lowest bit first
//        -    108    20        spare
//   record 106    128 bytes
//
// USERS.BBS, 128-byte records:
//        0    36  Name        short string, capacity 35
//       91     1  UserFlags   bit 4 (0x10): "exclude user", left out of the statistics
//
// USERSEXT.BBS, parallel to USERS.BBS: 192-byte records in 1.02, 320-byte
// records later, the fields read at the same offsets:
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

#include "common/short_string.h"

namespace vd {

// The releases of the host whose files differ; every release from 1.10 to
// 1.48 writes the files of 1.48.
enum class HostRelease { V1_02, V1_48 };

// Where a release keeps the fields of a call record that differ.
struct CallLogLayout {
    size_t size;
    size_t baudWidth;  // 2: 16-bit unsigned, 4: 32-bit signed
    size_t logonAt, logoffAt, activityAt;
};

struct CallLogRecord {
    // The offsets of release 1.02; the name, alias and location are where
    // they are in every release.
    static constexpr size_t kSize = 106;
    static constexpr size_t kNodeAt = 0, kNameAt = 1, kAliasAt = 37, kLocationAt = 73;
    static constexpr size_t kBaudAt = 99, kLogonAt = 101, kLogoffAt = 103, kActivityAt = 105;

    static constexpr CallLogLayout kLayout102{106, 2, 101, 103, 105};
    static constexpr CallLogLayout kLayout148{128, 4, 103, 105, 107};
    static constexpr size_t kSpareAt148 = 108, kSpareSize148 = 20;
    static constexpr const CallLogLayout& Layout(HostRelease release) {
        return release == HostRelease::V1_02 ? kLayout102 : kLayout148;
    }

    uint8_t Node = 0;
    ShortString<35> Name;
    ShortString<35> Alias;
    ShortString<25> Location;
    int32_t Baud = 0;  // 0 to 65535 in a record of release 1.02
    uint16_t LogonTime = 0;
    uint16_t LogoffTime = 0;
    uint8_t Activity = 0;

    // A record of release 1.02.
    static CallLogRecord Decode(std::span<const uint8_t> bytes) { return Decode(bytes, kLayout102); }
    static CallLogRecord Decode(std::span<const uint8_t> bytes, const CallLogLayout& layout);
    // A 1.02 record keeps the low 16 bits of Baud.
    void EncodeInto(std::span<uint8_t> bytes) const { EncodeInto(bytes, kLayout102); }
    void EncodeInto(std::span<uint8_t> bytes, const CallLogLayout& layout) const;

    // True when no text's length byte is above its field's capacity: what
    // a record of the right layout gives, unless it is damaged.
    static bool LengthBytesValid(std::span<const uint8_t> bytes);
};
static_assert(CallLogRecord::kLocationAt + ShortString<25>::kDiskSize == CallLogRecord::kBaudAt);
static_assert(CallLogRecord::kActivityAt + 1 == CallLogRecord::kSize);
static_assert(CallLogRecord::kLayout102.logonAt == CallLogRecord::kBaudAt + CallLogRecord::kLayout102.baudWidth);
static_assert(CallLogRecord::kLayout148.logonAt == CallLogRecord::kBaudAt + CallLogRecord::kLayout148.baudWidth);
static_assert(CallLogRecord::kLayout148.activityAt + 1 == CallLogRecord::kSpareAt148);
static_assert(CallLogRecord::kSpareAt148 + CallLogRecord::kSpareSize148 == CallLogRecord::kLayout148.size);

struct UserRecord {
    static constexpr size_t kSize = 128;
    static constexpr size_t kNameAt = 0;
    static constexpr size_t kFlagsAt = 91;
    static constexpr uint8_t kNoStatistics = 0x10;
};

struct UserExtRecord {
    static constexpr size_t kSize = 192;  // release 1.02
    static constexpr size_t kSize148 = 320;
    static constexpr size_t Size(HostRelease release) { return release == HostRelease::V1_02 ? kSize : kSize148; }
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
