/*
 * Converts call log and user extension records between their disk bytes and structs, field by
 * field at fixed offsets. The call log functions take a layout from the caller, because the width
 * of Baud moves the fields after it. Encoding writes only the named fields into the caller's
 * buffer, and a span must cover the whole record.
 */
#include "common/bbs_records.h"

#include "common/le_bytes.h"

namespace vd {

CallLogRecord CallLogRecord::Decode(std::span<const uint8_t> b, const CallLogLayout& layout) {
    CallLogRecord r;
    r.Node = b[kNodeAt];
    r.Name = ShortString<35>::Decode(b.subspan(kNameAt, 36));
    r.Alias = ShortString<35>::Decode(b.subspan(kAliasAt, 36));
    r.Location = ShortString<25>::Decode(b.subspan(kLocationAt, 26));
    // Unsigned in two bytes: 57600 stays 57600, where a signed read would give -7936.
    r.Baud = layout.baudWidth == 2 ? int32_t{GetU16(b, kBaudAt)} : GetI32(b, kBaudAt);
    r.LogonTime = GetU16(b, layout.logonAt);
    r.LogoffTime = GetU16(b, layout.logoffAt);
    r.Activity = b[layout.activityAt];
    return r;
}

void CallLogRecord::EncodeInto(std::span<uint8_t> b, const CallLogLayout& layout) const {
    b[kNodeAt] = Node;
    Name.Encode(b.subspan(kNameAt, 36));
    Alias.Encode(b.subspan(kAliasAt, 36));
    Location.Encode(b.subspan(kLocationAt, 26));
    // The cast keeps the value modulo 65536: 115200 is stored as 49664.
    if (layout.baudWidth == 2) PutU16(b, kBaudAt, static_cast<uint16_t>(Baud));
    else PutI32(b, kBaudAt, Baud);
    PutU16(b, layout.logonAt, LogonTime);
    PutU16(b, layout.logoffAt, LogoffTime);
    b[layout.activityAt] = Activity;
}

// Needs no layout, since the three texts start at the same offsets in both.
bool CallLogRecord::LengthBytesValid(std::span<const uint8_t> b) {
    return b[kNameAt] <= 35 && b[kAliasAt] <= 35 && b[kLocationAt] <= 25;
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

void UserExtRecord::EncodeInto(std::span<uint8_t> b) const {
    PutU16(b, kMessagesAt, MessagesPosted);
    PutU16(b, kUploadsAt, Uploads);
    PutU16(b, kDownloadsAt, Downloads);
    PutI32(b, kUploadKbAt, UploadsKB);
    PutI32(b, kDownloadKbAt, DownloadsKB);
}

}  // namespace vd
