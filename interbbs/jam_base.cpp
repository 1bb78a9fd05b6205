/*
 * Reads the newest messages of a JAM base and appends new ones, both sides using a lock on the
 * first byte of the .jhr. Reading goes from an index record to the message header, then to the
 * subfields behind it and the text in the .jdt, with offsets and lengths checked against file
 * sizes and limits before they are used. Appending measures the files once it holds the lock,
 * derives the message number and offsets from those sizes, and writes text, header, index record
 * and counters in that order. A snapshot taken before these writes lets a failure take them back.
 */
#include "interbbs/jam_base.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/le_bytes.h"
#include "interbbs/shared_file.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/host_path.h"
#include "platform/path_walk.h"

namespace vd {

namespace {

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The file of the base with that extension, spelled in the case of the
// base's own name, as the tosser that made it would have spelled it.
DosPath BaseFile(std::string_view area, std::string_view extension) {
    // The name starts after the last slash, backslash or drive colon, so the case of the
    // directories has no say. One lower-case letter is enough: C:\MSG\Area gives Area.jhr, while
    // C:\msg\AREA gives AREA.JHR.
    const size_t nameAt = area.find_last_of("/\\:") == std::string_view::npos ? 0 : area.find_last_of("/\\:") + 1;
    const std::string_view name = area.substr(nameAt);
    const bool lower = std::any_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    std::string file(area);
    file += '.';
    for (char c : extension) file += lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
    return ResolveDosName(file, FileOp::Open);
}

// Exactly size bytes at offset, or nothing when the file ends before.
std::optional<std::string> ReadExactAt(HostFile& file, int64_t offset, size_t size) {
    // Size 0 gives an empty string without touching the file, so a message without subfields does
    // not count as a failed read.
    std::string bytes(size, '\0');
    if (size > 0 && file.ReadAt(bytes.data(), size, offset) != size) return std::nullopt;
    return bytes;
}

std::string DamagedText(const HostFile& file, std::string_view why) {
    return "The message base file " + EscapeControls(file.path().host.string()) + " " + std::string(why);
}

// The subfields as stored one after another; nothing when one runs past
// the end.
std::optional<std::vector<JamSubfield>> ParseSubfields(std::string_view bytes) {
    std::vector<JamSubfield> fields;
    size_t at = 0;
    while (at < bytes.size()) {
        // Fewer than 8 bytes left cannot hold another subfield header. With 20 bytes and a first
        // length of 5, the first subfield ends at 13 and the 7 bytes after it make the whole list
        // fail.
        if (bytes.size() - at < jam::kSubfieldHeaderSize) return std::nullopt;
        const auto head = AsBytes(bytes.substr(at, jam::kSubfieldHeaderSize));
        const uint32_t length = GetU32(head, 4);
        at += jam::kSubfieldHeaderSize;
        // Compared with what is left instead of adding length to at, so that a length near 4 GB
        // cannot wrap the sum where size_t has 32 bits.
        if (length > bytes.size() - at) return std::nullopt;
        fields.push_back({GetU16(head, 0), std::string(bytes.substr(at, length))});
        at += length;
    }
    return fields;
}

std::string EncodeSubfields(const std::vector<JamSubfield>& fields) {
    std::string bytes;
    for (const JamSubfield& field : fields) {
        // Zeroed, so that the reserved bytes 2 and 3 go out as 0. ID 2 with the data Bob becomes
        // 11 bytes: 02 00 00 00, 03 00 00 00, then the three letters.
        std::array<uint8_t, jam::kSubfieldHeaderSize> head{};
        PutU16(head, 0, field.id);
        PutU32(head, 4, static_cast<uint32_t>(field.data.size()));
        bytes.append(reinterpret_cast<const char*>(head.data()), head.size());
        bytes += field.data;
    }
    return bytes;
}

}  // namespace

// The pointer leads into subfields: it holds only until they are changed or the message is gone.
const std::string* JamMessage::Field(uint16_t id) const {
    for (const JamSubfield& field : subfields)
        if (field.id == id) return &field.data;
    return nullptr;
}

JamReading ReadJamBase(FileSystem& fs, std::string_view area, const JamReadLimits& limits) {
    JamReading reading;
    Result<HostFile> headers = HostFile::TryOpenForReading(fs, BaseFile(area, "JHR"));
    if (!headers) {
        // Missing is empty; anything else that keeps it closed is reported.
        Place place = Place::Find(fs, BaseFile(area, "JHR"), FileOp::Open);
        if (!place.exists()) return reading;
        headers = HostFile::OpenForReading(fs, BaseFile(area, "JHR"));
    }
    reading.exists = true;
    // Taken before any size is measured, so that sizes, index and headers belong to one state of
    // the base. When the wait runs out, reading goes on with locked false and relies on the checks
    // below.
    reading.locked = TakeFirstByteLock(fs, headers->fd(), F_RDLCK, limits.lockWait);
    const int64_t headersSize = headers->Size();
    jam::BaseHeader base;
    std::optional<std::string> baseBytes = ReadExactAt(*headers, 0, jam::BaseHeader::kSize);
    // A base number of 0 is refused too, here and when posting: record 0 would otherwise be
    // message 0.
    if (!baseBytes || !jam::BaseHeader::Decode(AsBytes(*baseBytes), base) || base.baseMessageNumber == 0) {
        reading.problem = DamagedText(*headers, "is not the header of a JAM message base");
        return reading;
    }
    Result<HostFile> index = HostFile::TryOpenForReading(fs, BaseFile(area, "JDX"));
    Result<HostFile> texts = HostFile::TryOpenForReading(fs, BaseFile(area, "JDT"));
    // The division drops a torn last record: 20 bytes of index are 2 records. Without a .jdx there
    // are none, and the base reads as existing but without messages.
    const int64_t indexRecords = index ? index->Size() / static_cast<int64_t>(jam::kIndexRecordSize) : 0;
    const int64_t textsSize = texts ? texts->Size() : 0;
    // With 6000 records and newest at 5000, first is 1000, and record k of the part loaded below
    // is index record 1000 + k.
    const int64_t first = std::max<int64_t>(0, indexRecords - static_cast<int64_t>(limits.newest));
    std::string records;
    if (indexRecords > first)
        records = ReadExactAt(*index, first * static_cast<int64_t>(jam::kIndexRecordSize),
                              static_cast<size_t>(indexRecords - first) * jam::kIndexRecordSize)
                      .value_or(std::string());
    // Counted from what was really loaded: after a short read records is empty and the loop does
    // not run.
    const int64_t readable = static_cast<int64_t>(records.size() / jam::kIndexRecordSize);

    size_t budget = limits.maxTotalBytes;
    // Newest first, so that what the budget leaves out is the oldest.
    for (int64_t k = readable - 1; k >= 0; --k) {
        const auto record = AsBytes(std::string_view(records).substr(static_cast<size_t>(k) * jam::kIndexRecordSize,
                                                                     jam::kIndexRecordSize));
        const uint32_t crc = GetU32(record, 0), offset = GetU32(record, 4);
        // Both halves must match. The CRC alone is also ffffffff for an empty receiver name, and
        // such a record does name a message.
        if (crc == jam::kNoMessage && offset == jam::kNoMessage) continue;
        if (budget < jam::MessageHeader::kSize) break;
        JamMessage message;
        std::optional<std::string> fixed;
        if (offset >= jam::BaseHeader::kSize && offset + int64_t{jam::MessageHeader::kSize} <= headersSize)
            fixed = ReadExactAt(*headers, offset, jam::MessageHeader::kSize);
        // Charged even when the header turns out damaged or deleted, so that a base full of those
        // uses up the budget as well.
        budget -= jam::MessageHeader::kSize;
        if (!fixed || !jam::MessageHeader::Decode(AsBytes(*fixed), message.header) ||
            message.header.revision != jam::kRevision) {
            ++reading.skipped;
            continue;
        }
        const jam::MessageHeader& h = message.header;
        // Left out on purpose, so not counted in skipped, and its lengths are not looked at.
        if (h.attribute & jam::kMsgDeleted) continue;
        const int64_t subfieldsAt = int64_t{offset} + int64_t{jam::MessageHeader::kSize};
        // Lengths are judged before a buffer of that size is made. The range check on offset above
        // keeps headersSize - subfieldsAt from being negative, and the text's end is summed in 64
        // bits, where two 32-bit values cannot wrap.
        const bool fits = h.subfieldLength <= limits.maxSubfieldBytes && h.textLength <= limits.maxTextBytes &&
                          h.subfieldLength <= headersSize - subfieldsAt &&
                          int64_t{h.textOffset} + int64_t{h.textLength} <= textsSize;
        if (!fits) {
            ++reading.skipped;
            continue;
        }
        // Ends the reading instead of passing over this one message; otherwise smaller, older
        // messages would still get in behind a gap nobody is told of.
        if (size_t{h.subfieldLength} + h.textLength > budget) break;
        budget -= size_t{h.subfieldLength} + h.textLength;
        std::optional<std::string> subfields = ReadExactAt(*headers, subfieldsAt, h.subfieldLength);
        std::optional<std::vector<JamSubfield>> fields;
        if (subfields) fields = ParseSubfields(*subfields);
        std::optional<std::string> text;
        // A message without text needs no .jdt, so it is read even when that file did not open.
        if (h.textLength == 0) text = std::string();
        else if (texts) text = ReadExactAt(*texts, h.textOffset, h.textLength);
        if (!fields || !text) {
            ++reading.skipped;
            continue;
        }
        // Numbers end at ffffffff: a record past it names no message.
        const int64_t number = int64_t{base.baseMessageNumber} + first + k;
        if (number > int64_t{0xFFFFFFFF}) {
            ++reading.skipped;
            continue;
        }
        message.number = static_cast<uint32_t>(number);
        message.subfields = std::move(*fields);
        message.text = std::move(*text);
        reading.messages.push_back(std::move(message));
    }
    std::reverse(reading.messages.begin(), reading.messages.end());
    return reading;
}

namespace {

// What a post changed, to take it back in the reverse order.
struct Undo {
    HostFile* headers = nullptr;
    HostFile* texts = nullptr;
    HostFile* index = nullptr;
    int64_t headersSize = 0, textsSize = 0, indexSize = 0;
    std::string indexTail;   // bytes of a torn last record that the new one overwrote
    std::string baseFields;  // the base header's counters as they were
    bool textWritten = false, headerWritten = false, indexWritten = false, baseWritten = false;

    // Best effort: the failure that called for it is what is reported.
    void Run() noexcept {
        try {
            // The index is cut and flushed first, so that no record is left pointing to a header
            // or text removed below. With a torn index of 20 bytes the new record covered bytes 16
            // to 23: cutting back to 20 leaves its first 4 bytes, which indexTail then replaces.
            if (indexWritten) {
                (void)index->fileSystem().Truncate(index->fd(), static_cast<off_t>(indexSize));
                if (!indexTail.empty())
                    WriteAllAt(*index, AsBytes(indexTail), indexSize - static_cast<int64_t>(indexTail.size()));
                (void)index->fileSystem().Flush(index->fd());
            }
            if (baseWritten) WriteAllAt(*headers, AsBytes(baseFields), 0);
            if (headerWritten) (void)headers->fileSystem().Truncate(headers->fd(), static_cast<off_t>(headersSize));
            if (textWritten) (void)texts->fileSystem().Truncate(texts->fd(), static_cast<off_t>(textsSize));
            (void)headers->fileSystem().Flush(headers->fd());
            if (textWritten) (void)texts->fileSystem().Flush(texts->fd());
        } catch (...) {
        }
    }
};

}  // namespace

uint32_t AppendJamMessage(FileSystem& fs, std::string_view area, JamMessage message, std::chrono::milliseconds lockWait) {
    // The .jhr last: a tosser that finds a .jhr without the other three
    // makes the base anew, truncating all four.
    (void)OpenOrCreateShared(fs, BaseFile(area, "JLR"));
    HostFile index = OpenOrCreateShared(fs, BaseFile(area, "JDX"));
    HostFile texts = OpenOrCreateShared(fs, BaseFile(area, "JDT"));
    HostFile headers = OpenOrCreateShared(fs, BaseFile(area, "JHR"));
    if (!TakeFirstByteLock(fs, headers.fd(), F_WRLCK, lockWait))
        throw MessageBaseError(kExitMessageBaseBusy,
                               "The message base " + EscapeControls(headers.path().host.string()) +
                                   " stayed locked by another program for " +
                                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(lockWait).count()) +
                                   " seconds; nothing was posted");

    // Measured only under the lock: a writer that was waited for may have made the base or added
    // to it in the meantime.
    int64_t headersSize = headers.Size();
    jam::BaseHeader base;
    if (headersSize == 0) {
        // A new base, numbered from 1, made under the lock.
        base.dateCreated = message.header.dateWritten;
        const jam::BaseHeader::Bytes bytes = base.Encode();
        try {
            WriteAllAt(headers, bytes, 0);
            headers.Flush();
        } catch (...) {
            // Half a header would make the base damaged for good.
            (void)fs.Truncate(headers.fd(), 0);
            throw;
        }
        headersSize = static_cast<int64_t>(bytes.size());
    } else {
        std::optional<std::string> bytes = ReadExactAt(headers, 0, jam::BaseHeader::kSize);
        if (!bytes || !jam::BaseHeader::Decode(AsBytes(*bytes), base) || base.baseMessageNumber == 0)
            throw MessageBaseError(kExitMessageBaseDamaged,
                                   DamagedText(headers, "is not the header of a JAM message base; nothing was posted"));
    }

    Undo undo;
    undo.headers = &headers;
    undo.texts = &texts;
    undo.index = &index;
    undo.headersSize = headersSize;
    undo.textsSize = texts.Size();
    undo.indexSize = index.Size();
    // A torn last record is written over, because a record's position gives its message number. An
    // index of 20 bytes has 2 whole records, so the new one goes to byte 16 and, with a base
    // number of 1, is message 3.
    const int64_t records = undo.indexSize / static_cast<int64_t>(jam::kIndexRecordSize);
    const int64_t recordAt = records * static_cast<int64_t>(jam::kIndexRecordSize);
    if (recordAt < undo.indexSize) undo.indexTail = ReadExactAt(index, recordAt, static_cast<size_t>(undo.indexSize - recordAt)).value_or("");
    // The array from Encode is a temporary that lives to the end of this statement; the string
    // copies its first 24 bytes before then.
    undo.baseFields = std::string(reinterpret_cast<const char*>(base.Encode().data()), jam::BaseHeader::kFieldsSize);

    const std::string subfields = EncodeSubfields(message.subfields);
    jam::MessageHeader& h = message.header;
    const int64_t number = int64_t{base.baseMessageNumber} + records;
    // Checked before anything is appended, so a refusal leaves undo nothing to do. The last bound
    // also keeps the header's offset below ffffffff, which marks an index record without a
    // message.
    if (number > 0xFFFFFFFF || undo.textsSize + static_cast<int64_t>(message.text.size()) > 0xFFFFFFFF ||
        headersSize + static_cast<int64_t>(jam::MessageHeader::kSize + subfields.size()) > 0xFFFFFFFF)
        throw MessageBaseError(kExitMessageBaseDamaged,
                               DamagedText(headers, "has no room for another message under JAM's 32-bit numbers and offsets"));
    h.messageNumber = static_cast<uint32_t>(number);
    h.textOffset = static_cast<uint32_t>(undo.textsSize);
    h.textLength = static_cast<uint32_t>(message.text.size());
    h.subfieldLength = static_cast<uint32_t>(subfields.size());
    // Without a MSGID subfield the caller's msgIdCrc stays as it is.
    if (const std::string* msgid = message.Field(jam::kFieldMsgId)) h.msgIdCrc = jam::Crc32(*msgid);
    const std::string* receiver = message.Field(jam::kFieldReceiverName);
    std::array<uint8_t, jam::kIndexRecordSize> record{};
    PutU32(record, 0, jam::Crc32(receiver ? *receiver : std::string()));
    PutU32(record, 4, static_cast<uint32_t>(headersSize));
    jam::BaseHeader counted = base;
    ++counted.activeMessages;
    ++counted.modCounter;  // wraps at ffffffff to 0, as the document says
    const jam::BaseHeader::Bytes countedBytes = counted.Encode();

    try {
        // Each flag is raised before its write, not after: a write that fails halfway has already
        // changed the file and must be taken back too.
        undo.textWritten = true;
        WriteAllAt(texts, AsBytes(message.text), undo.textsSize);
        undo.headerWritten = true;
        const jam::MessageHeader::Bytes fixed = h.Encode();
        WriteAllAt(headers, fixed, headersSize);
        WriteAllAt(headers, AsBytes(subfields), headersSize + static_cast<int64_t>(fixed.size()));
        texts.Flush();
        headers.Flush();
        undo.indexWritten = true;
        WriteAllAt(index, record, recordAt);
        index.Flush();
        undo.baseWritten = true;
        // Just the 24 bytes of fields are rewritten, so whatever the reserved space of an existing
        // base holds is kept.
        WriteAllAt(headers, std::span<const uint8_t>(countedBytes).first(jam::BaseHeader::kFieldsSize), 0);
        headers.Flush();
    } catch (...) {
        undo.Run();
        throw;
    }
    (void)fs.LockRange(headers.fd(), F_UNLCK, 0, 1);
    headers.Close();
    return h.messageNumber;
}

}  // namespace vd
