#pragma once

// The records of a JAM message base, as the JAM document lays them out
// (revision 1). Every number is a little-endian unsigned 32-bit value
// unless said otherwise. A base is four files beside each other:
// NAME.jhr (headers), NAME.jdt (texts), NAME.jdx (index), NAME.jlr (last
// read).
//
// Base header: the first 1024 bytes of the .jhr
//   offset  width  meaning
//        0      4  signature "JAM" NUL
//        4      4  date created (local time, seconds since 1970)
//        8      4  modification counter, raised on every change (wraps)
//       12      4  active (not deleted) messages
//       16      4  CRC-32 of the base's password (of "" when none: ffffffff)
//       20      4  lowest message number in the index (1 when new)
//       24   1000  reserved, zero
//
// Message header: at any offset from 1024 on in the .jhr
//   offset  width  meaning
//        0      4  signature "JAM" NUL
//        4      2  revision, 1
//        6      2  reserved
//        8      4  length of the subfields that follow the 76 bytes
//       12      4  times read
//       16      4  CRC-32 of the MSGID text
//       20      4  CRC-32 of the REPLY text
//       24      4  reply to, 28 first reply, 32 next reply (message numbers)
//       36      4  date written, 40 date received, 44 date processed (local time)
//       48      4  message number
//       52      4  attributes (kMsg... bits), 56 attributes 2 (reserved)
//       60      4  offset of the text in the .jdt
//       64      4  length of the text
//       68      4  CRC-32 of the message's password
//       72      4  cost
//
// Subfield: the message header's subfields follow it, in no order
//        0      2  field ID (kField...)
//        2      2  reserved (high ID)
//        4      4  length of the data
//        8      n  the data, not terminated
//
// Index record (.jdx): record k is message number base + k
//        0      4  CRC-32 of the lower-cased receiver's name
//        4      4  offset of the message header in the .jhr
// Both ffffffff: no message under that number.
//
// Last-read record (.jlr)
//        0      4  CRC-32 of the lower-cased user name
//        4      4  user ID
//        8      4  last read message number
//       12      4  highest read message number
//
// The CRC-32 is that of Zmodem (polynomial edb88320, seed ffffffff),
// without the final inversion, over the text with A-Z made a-z and no other
// byte changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vd::jam {

inline constexpr std::string_view kSignature{"JAM\0", 4};
inline constexpr uint16_t kRevision = 1;

struct BaseHeader {
    static constexpr size_t kSize = 1024;
    static constexpr size_t kDateCreatedAt = 4;
    static constexpr size_t kModCounterAt = 8;
    static constexpr size_t kActiveMessagesAt = 12;
    static constexpr size_t kPasswordCrcAt = 16;
    static constexpr size_t kBaseMessageNumberAt = 20;
    // What a change of the counters rewrites: the fields before the reserved space.
    static constexpr size_t kFieldsSize = 24;

    uint32_t dateCreated = 0;
    uint32_t modCounter = 0;
    uint32_t activeMessages = 0;
    uint32_t passwordCrc = 0xFFFFFFFF;
    uint32_t baseMessageNumber = 1;

    using Bytes = std::array<uint8_t, kSize>;
    Bytes Encode() const;
    // False when the bytes do not begin with the signature.
    static bool Decode(std::span<const uint8_t> bytes, BaseHeader& header);
};

struct MessageHeader {
    static constexpr size_t kSize = 76;
    static constexpr size_t kRevisionAt = 4;
    static constexpr size_t kSubfieldLengthAt = 8;
    static constexpr size_t kTimesReadAt = 12;
    static constexpr size_t kMsgIdCrcAt = 16;
    static constexpr size_t kReplyCrcAt = 20;
    static constexpr size_t kReplyToAt = 24;
    static constexpr size_t kReplyFirstAt = 28;
    static constexpr size_t kReplyNextAt = 32;
    static constexpr size_t kDateWrittenAt = 36;
    static constexpr size_t kDateReceivedAt = 40;
    static constexpr size_t kDateProcessedAt = 44;
    static constexpr size_t kMessageNumberAt = 48;
    static constexpr size_t kAttributeAt = 52;
    static constexpr size_t kAttribute2At = 56;
    static constexpr size_t kTextOffsetAt = 60;
    static constexpr size_t kTextLengthAt = 64;
    static constexpr size_t kPasswordCrcAt = 68;
    static constexpr size_t kCostAt = 72;

    uint16_t revision = kRevision;
    uint32_t subfieldLength = 0;
    uint32_t timesRead = 0;
    uint32_t msgIdCrc = 0xFFFFFFFF;
    uint32_t replyCrc = 0xFFFFFFFF;
    uint32_t replyTo = 0;
    uint32_t replyFirst = 0;
    uint32_t replyNext = 0;
    uint32_t dateWritten = 0;
    uint32_t dateReceived = 0;
    uint32_t dateProcessed = 0;
    uint32_t messageNumber = 0;
    uint32_t attribute = 0;
    uint32_t attribute2 = 0;
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
    uint32_t passwordCrc = 0xFFFFFFFF;
    uint32_t cost = 0;

    using Bytes = std::array<uint8_t, kSize>;
    Bytes Encode() const;
    static bool Decode(std::span<const uint8_t> bytes, MessageHeader& header);
};

inline constexpr size_t kSubfieldHeaderSize = 8;
inline constexpr size_t kIndexRecordSize = 8;
inline constexpr size_t kLastReadRecordSize = 16;
inline constexpr uint32_t kNoMessage = 0xFFFFFFFF;

// Subfield IDs.
enum Field : uint16_t {
    kFieldOriginAddress = 0,
    kFieldDestinationAddress = 1,
    kFieldSenderName = 2,
    kFieldReceiverName = 3,
    kFieldMsgId = 4,
    kFieldReplyId = 5,
    kFieldSubject = 6,
    kFieldPid = 7,
    kFieldTrace = 8,
    kFieldFtsKludge = 2000,
    kFieldSeenBy2D = 2001,
    kFieldPath2D = 2002,
    kFieldFlags = 2003,
    kFieldTimeZone = 2004,
};

// Attribute bits.
inline constexpr uint32_t kMsgLocal = 0x00000001;
inline constexpr uint32_t kMsgSent = 0x00000010;
inline constexpr uint32_t kMsgTypeEcho = 0x01000000;
inline constexpr uint32_t kMsgDeleted = 0x80000000;

// The JAM CRC-32 of text, A-Z taken as a-z.
uint32_t Crc32(std::string_view text);

}  // namespace vd::jam
