/*
 * Converts call log and user extension records between their fixed byte layout and structs, field
 * by field at the offsets declared with each type. Decode and EncodeInto mirror each other, so a
 * changed field has to change in both. The caller supplies a span that reaches at least to the
 * last field.
 */
#include "bbs_records.h"

#include "le_bytes.h"

namespace vd {

CallLogRecord CallLogRecord::Decode(std::span<const uint8_t> b) {
    CallLogRecord r;
    r.Node = b[kNodeAt];
    // The 36 bytes are a length byte and 35 characters.
    r.Name = ShortString<35>::Decode(b.subspan(kNameAt, 36));
    r.Alias = ShortString<35>::Decode(b.subspan(kAliasAt, 36));
    r.Location = ShortString<25>::Decode(b.subspan(kLocationAt, 26));
    r.Baud = GetU16(b, kBaudAt);
    r.LogonTime = GetU16(b, kLogonAt);
    r.LogoffTime = GetU16(b, kLogoffAt);
    r.Activity = b[kActivityAt];
    return r;
}

void CallLogRecord::EncodeInto(std::span<uint8_t> b) const {
    b[kNodeAt] = Node;
    Name.Encode(b.subspan(kNameAt, 36));
    Alias.Encode(b.subspan(kAliasAt, 36));
    Location.Encode(b.subspan(kLocationAt, 26));
    PutU16(b, kBaudAt, Baud);
    PutU16(b, kLogonAt, LogonTime);
    PutU16(b, kLogoffAt, LogoffTime);
    b[kActivityAt] = Activity;
}

UserExtRecord UserExtRecord::Decode(std::span<const uint8_t> b) {
    UserExtRecord r;
    r.MessagesPosted = GetU16(b, kMessagesAt);
    r.Uploads = GetU16(b, kUploadsAt);
    r.Downloads = GetU16(b, kDownloadsAt);
    r.UploadsKB = GetI32(b, kUploadKbAt);
    r.DownloadsKB = GetI32(b, kDownloadKbAt);
    return r;
}

// Writes these five fields only; the other bytes of the 192 keep what the span held before.
void UserExtRecord::EncodeInto(std::span<uint8_t> b) const {
    PutU16(b, kMessagesAt, MessagesPosted);
    PutU16(b, kUploadsAt, Uploads);
    PutU16(b, kDownloadsAt, Downloads);
    PutI32(b, kUploadKbAt, UploadsKB);
    PutI32(b, kDownloadKbAt, DownloadsKB);
}

}  // namespace vd
