// USERS.BBS and USERSEXT.BBS with any contents and any sizes, scanned
// through real files: the sums are those of the counted users, and a file
// that ends inside a record it needs is a read past the end, nothing worse.
//
// Input: two 16-bit sizes (in units of 2 bytes, so the files reach past the
// reader's buffer of 512 records), then the bytes both files are cut from,
// repeated as often as needed.
#include <sstream>
#include <string>

#include "common/bbs_records.h"
#include "common/le_bytes.h"
#include "common/record_file.h"
#include "fuzz/fuzz_support.h"
#include "generator/call_stats.h"
#include "generator/console.h"
#include "generator/user_base.h"
#include "platform/file_system.h"

namespace {

std::string Cycle(std::string_view pattern, size_t offset, size_t size) {
    if (pattern.empty()) return std::string(size, '\0');
    std::string out;
    out.reserve(size + pattern.size());
    out.append(pattern.substr(offset % pattern.size()));
    while (out.size() < size) out.append(pattern);
    out.resize(size);
    return out;
}

uint32_t Wrap(uint32_t total, uint32_t value) { return total + value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t usersSize = size_t{vd::GetU16({data, size}, 0)} * 2;
    const size_t extSize = size_t{vd::GetU16({data, size}, 2)} * 2;
    const std::string_view pattern = vd::fuzz::AsText(data + 4, size - 4);
    const std::string users = Cycle(pattern, 0, usersSize);
    const std::string ext = Cycle(pattern, usersSize, extSize);

    // What the scan must find, straight from the bytes.
    const size_t userCount = users.size() / vd::UserRecord::kSize;
    const bool usersTorn = users.size() % vd::UserRecord::kSize != 0;
    const size_t extCount = ext.size() / vd::UserExtRecord::kSize;
    uint32_t messages = 0, uploads = 0, downloads = 0, uploadKb = 0, downloadKb = 0;
    for (size_t i = 0; i < std::min(userCount, extCount); ++i) {
        if (static_cast<uint8_t>(users[i * vd::UserRecord::kSize + vd::UserRecord::kFlagsAt]) & vd::UserRecord::kNoStatistics)
            continue;
        std::span<const uint8_t> e(reinterpret_cast<const uint8_t*>(ext.data()) + i * vd::UserExtRecord::kSize,
                                   vd::UserExtRecord::kSize);
        messages = Wrap(messages, vd::GetU16(e, 34));
        uploads = Wrap(uploads, vd::GetU16(e, 38));
        downloads = Wrap(downloads, vd::GetU16(e, 44));
        uploadKb = Wrap(uploadKb, static_cast<uint32_t>(vd::GetI32(e, 46)));
        downloadKb = Wrap(downloadKb, static_cast<uint32_t>(vd::GetI32(e, 50)));
    }
    const bool mustFail = usersTorn || extCount < userCount;

    vd::fuzz::MemoryFile usersFile("USERS.BBS", users);
    vd::fuzz::MemoryFile extFile("USERSEXT.BBS", ext);
    vd::PosixFileSystem posix;
    vd::RecordReader usersReader(posix, usersFile.path(), vd::UserRecord::kSize);
    vd::RecordReader extReader(posix, extFile.path(), vd::UserExtRecord::kSize);
    // Nothing appends to these files: a torn record is torn at once.
    usersReader.SetTornRecordWait(std::chrono::milliseconds(0));
    extReader.SetTornRecordWait(std::chrono::milliseconds(0));
    std::ostringstream shown;
    vd::Console console(shown, true);
    vd::CallStats stats;
    stats.TotalCalls = 12345;
    try {
        vd::ScanUserBase(usersReader, extReader, stats, console);
        VD_FUZZ_CHECK(!mustFail);
        VD_FUZZ_CHECK(static_cast<uint32_t>(stats.MessagesPosted) == messages);
        VD_FUZZ_CHECK(static_cast<uint32_t>(stats.Uploads) == uploads);
        VD_FUZZ_CHECK(static_cast<uint32_t>(stats.Downloads) == downloads);
        VD_FUZZ_CHECK(static_cast<uint32_t>(stats.UploadsKB) == uploadKb);
        VD_FUZZ_CHECK(static_cast<uint32_t>(stats.DownloadsKB) == downloadKb);
        VD_FUZZ_CHECK(stats.TotalCalls == 0);
        // The percentage ends at 100 whenever there was a user to count.
        const std::string text = shown.str();
        VD_FUZZ_CHECK(userCount == 0 ? text.empty() : text.ends_with("(100%)"));
    } catch (const vd::DosError& error) {
        VD_FUZZ_CHECK(mustFail);
        VD_FUZZ_CHECK(error.code() == vd::kReadPastEnd);
        // The first record missing is the one that fails.
        VD_FUZZ_CHECK(error.dosName() == (extCount < userCount ? "USERSEXT.BBS" : "USERS.BBS"));
    }
    return 0;
}
