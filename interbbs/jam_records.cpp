/*
 * Converts base headers and message headers to and from their stored bytes, and computes the CRC
 * kept for names and message IDs. Encoding fills a zeroed array at the named offsets, so reserved
 * bytes go out as 0. Decoding checks length and signature, then reads the same offsets, so a field
 * added to one side must be added to the other. Whether the values make sense is left to the
 * callers.
 */
#include "interbbs/jam_records.h"

#include <algorithm>

#include "common/le_bytes.h"

namespace vd::jam {

namespace {

bool HasSignature(std::span<const uint8_t> bytes) {
    // The size comes first, since std::equal would read past the end of a span shorter than 4
    // bytes.
    return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

void PutSignature(std::span<uint8_t> bytes) { std::copy(kSignature.begin(), kSignature.end(), bytes.begin()); }

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // One step for each bit, lowest first, which matches the right shift in Crc32.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::string_view text) {
    // Empty text returns this seed unchanged. "A" and "a" both give 174841bc, the complement of
    // the usual CRC-32 e8b7be43, because the final inversion is left out.
    uint32_t crc = 0xFFFFFFFF;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        // An explicit ASCII range keeps the result independent of the locale; bytes from 80 up
        // pass unchanged.
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
        crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

BaseHeader::Bytes BaseHeader::Encode() const {
    Bytes b{};
    PutSignature(b);
    PutU32(b, kDateCreatedAt, dateCreated);
    PutU32(b, kModCounterAt, modCounter);
    PutU32(b, kActiveMessagesAt, activeMessages);
    PutU32(b, kPasswordCrcAt, passwordCrc);
    PutU32(b, kBaseMessageNumberAt, baseMessageNumber);
    return b;
}

bool BaseHeader::Decode(std::span<const uint8_t> b, BaseHeader& header) {
    // The 24 bytes of fields are enough here. On false, header keeps what it had.
    if (b.size() < kFieldsSize || !HasSignature(b)) return false;
    header.dateCreated = GetU32(b, kDateCreatedAt);
    header.modCounter = GetU32(b, kModCounterAt);
    header.activeMessages = GetU32(b, kActiveMessagesAt);
    header.passwordCrc = GetU32(b, kPasswordCrcAt);
    header.baseMessageNumber = GetU32(b, kBaseMessageNumberAt);
    return true;
}

MessageHeader::Bytes MessageHeader::Encode() const {
    Bytes b{};
    PutSignature(b);
    PutU16(b, kRevisionAt, revision);
    PutU32(b, kSubfieldLengthAt, subfieldLength);
    PutU32(b, kTimesReadAt, timesRead);
    PutU32(b, kMsgIdCrcAt, msgIdCrc);
    PutU32(b, kReplyCrcAt, replyCrc);
    PutU32(b, kReplyToAt, replyTo);
    PutU32(b, kReplyFirstAt, replyFirst);
    PutU32(b, kReplyNextAt, replyNext);
    PutU32(b, kDateWrittenAt, dateWritten);
    PutU32(b, kDateReceivedAt, dateReceived);
    PutU32(b, kDateProcessedAt, dateProcessed);
    PutU32(b, kMessageNumberAt, messageNumber);
    PutU32(b, kAttributeAt, attribute);
    PutU32(b, kAttribute2At, attribute2);
    PutU32(b, kTextOffsetAt, textOffset);
    PutU32(b, kTextLengthAt, textLength);
    PutU32(b, kPasswordCrcAt, passwordCrc);
    PutU32(b, kCostAt, cost);
    return b;
}

bool MessageHeader::Decode(std::span<const uint8_t> b, MessageHeader& h) {
    // The revision is read but not judged; ReadJamBase compares it with kRevision.
    if (b.size() < kSize || !HasSignature(b)) return false;
    h.revision = GetU16(b, kRevisionAt);
    h.subfieldLength = GetU32(b, kSubfieldLengthAt);
    h.timesRead = GetU32(b, kTimesReadAt);
    h.msgIdCrc = GetU32(b, kMsgIdCrcAt);
    h.replyCrc = GetU32(b, kReplyCrcAt);
    h.replyTo = GetU32(b, kReplyToAt);
    h.replyFirst = GetU32(b, kReplyFirstAt);
    h.replyNext = GetU32(b, kReplyNextAt);
    h.dateWritten = GetU32(b, kDateWrittenAt);
    h.dateReceived = GetU32(b, kDateReceivedAt);
    h.dateProcessed = GetU32(b, kDateProcessedAt);
    h.messageNumber = GetU32(b, kMessageNumberAt);
    h.attribute = GetU32(b, kAttributeAt);
    h.attribute2 = GetU32(b, kAttribute2At);
    h.textOffset = GetU32(b, kTextOffsetAt);
    h.textLength = GetU32(b, kTextLengthAt);
    h.passwordCrc = GetU32(b, kPasswordCrcAt);
    h.cost = GetU32(b, kCostAt);
    return true;
}

}  // namespace vd::jam
