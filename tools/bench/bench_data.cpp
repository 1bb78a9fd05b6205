// vdbenchdata: a BBS of any size for the benchmark, written in binary
// (a description of a million users would take longer than the run it feeds).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/bbs_records.h"
#include "common/config_record.h"
#include "common/host_release.h"
#include "common/le_bytes.h"

namespace fs = std::filesystem;

namespace vd {
namespace {

// Fills a directory tree with user files, two call logs, a system info record and a configuration,
// sized by two counts from the command line. main creates the directories before any writer opens
// a file in them. One generator then runs through the user files and both logs in turn, so what a
// later file holds depends on how many values the earlier ones drew. Failures travel as exceptions
// to main, which reports them and returns 1; a wrong number of arguments returns 2.
constexpr const char* kUsage =
    "usage: vdbenchdata DIRECTORY USERS CALLS [RELEASE]\n"
    "  writes DIRECTORY/VARDO.CFG and the BBS below DIRECTORY/drive_c/EZY,\n"
    "  for VARDO_DRIVE_C=DIRECTORY/drive_c, in the files of host release\n"
    "  RELEASE (1.02, the default, or 1.48)\n";

// A fixed sequence, so every run measures the same files.
struct Sequence {
    // Must not be zero: the shifts and exclusive ors in Next turn zero into zero, and every value
    // after it would be zero too.
    uint32_t state = 12345;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Write checks nothing, because a failed stream stays failed and Close sees it. So Close has to be
// called on each file: the destructor would also close it, but without reporting an error.
class Output {
public:
    explicit Output(const fs::path& path) : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_) throw std::runtime_error("cannot create " + path.string());
    }
    void Write(std::span<const uint8_t> bytes) {
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Close() {
        out_.close();
        if (!out_) throw std::runtime_error("cannot write " + path_.string());
    }

private:
    fs::path path_;
    std::ofstream out_;
};

// Writes the two user files in step: record i of one and record i of the other come from the same
// draw and belong to the same user. The size of the extension record depends on the release, that
// of the user record does not.
void WriteUsers(const fs::path& dir, uint64_t count, Sequence& seq, HostRelease release) {
    Output users(dir / "USERS.BBS");
    Output usersExt(dir / "USERSEXT.BBS");
    constexpr size_t kBatch = 4096;
    const size_t extSize = UserExtRecord::Size(release);
    std::vector<uint8_t> u(UserRecord::kSize * kBatch), e(extSize * kBatch);
    for (uint64_t done = 0; done < count;) {
        // The last batch may be short: 10000 users go out as 4096, 4096 and 1808. With a count of
        // zero the loop never runs and both files stay empty.
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBatch, count - done));
        std::fill(u.begin(), u.end(), uint8_t{0});
        std::fill(e.begin(), e.end(), uint8_t{0});
        for (size_t i = 0; i < n; ++i) {
            uint32_t r = seq.Next();
            // One user in sixteen keeps out of the statistics.
            u[i * UserRecord::kSize + UserRecord::kFlagsAt] = (r & 15) == 0 ? UserRecord::kNoStatistics : 0;
            UserExtRecord ext;
            // The fields share overlapping bits of one draw, so they are not independent. The
            // remainders keep each within its type: at most 1999 messages, 99 uploads and 699
            // downloads.
            ext.MessagesPosted = static_cast<uint16_t>(r % 2000);
            ext.Uploads = static_cast<uint16_t>((r >> 8) % 100);
            ext.Downloads = static_cast<uint16_t>((r >> 12) % 700);
            ext.UploadsKB = static_cast<int32_t>((r >> 4) % 50000);
            ext.DownloadsKB = static_cast<int32_t>((r >> 2) % 400000);
            ext.EncodeInto(std::span<uint8_t>(e).subspan(i * extSize, extSize));
        }
        users.Write(std::span<const uint8_t>(u).first(n * UserRecord::kSize));
        usersExt.Write(std::span<const uint8_t>(e).first(n * extSize));
        done += n;
    }
    users.Close();
    usersExt.Close();
}

void WriteCalls(const fs::path& path, uint64_t count, Sequence& seq, HostRelease release) {
    static const char* const kNames[] = {"Harald Lindqvist", "Margit Ostby", "Peter van Dijk", "Sysop",
                                         "Alexandra Konstantinopoulou", "Tom Brennan", "Ines Carvalho"};
    static const char* const kPlaces[] = {"Uppsala, Sweden", "Tromso, Norway", "Alexandroupoli, Greece", "Console",
                                          "Cork, Ireland"};
    Output out(path);
    const CallLogLayout& layout = CallLogRecord::Layout(release);
    std::vector<uint8_t> bytes(layout.size);
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t r = seq.Next();
        CallLogRecord call;
        call.Node = static_cast<uint8_t>(1 + r % 8);
        call.Name = ShortString<35>(kNames[r % 7]);
        call.Alias = ShortString<35>("Handle " + std::to_string(r % 1000));
        call.Location = ShortString<25>(kPlaces[(r >> 3) % 5]);
        // One call in four gets 0; the others get a multiple of 2400 up to 57600. A remainder of 3
        // from the last division gives 2400 * 4 = 9600.
        call.Baud = static_cast<int32_t>((r >> 6) % 4 == 0 ? 0 : 2400 * (1 + (r >> 9) % 24));
        // Times are hours times 100 plus minutes, so hour 23 and minute 5 make 2305. Logon and
        // logoff use different bits, and nothing puts them in order.
        call.LogonTime = static_cast<uint16_t>(((r >> 11) % 24) * 100 + (r >> 16) % 60);
        call.LogoffTime = static_cast<uint16_t>(((r >> 17) % 24) * 100 + (r >> 22) % 60);
        call.Activity = static_cast<uint8_t>(r >> 24);
        // The buffer serves all calls, so it is cleared to keep bytes of the previous call out of
        // any place the encoder does not fill.
        std::fill(bytes.begin(), bytes.end(), uint8_t{0});
        call.EncodeInto(bytes, layout);
        out.Write(bytes);
    }
    out.Close();
}

uint64_t Count(const char* text) {
    uint64_t n = 0;
    auto [p, ec] = std::from_chars(text, text + std::char_traits<char>::length(text), n);
    // from_chars stops at the first character that is no digit, hence the test for the end of the
    // text: "12x" is refused there. Empty text, a sign and a number beyond 64 bits already set ec.
    if (ec != std::errc() || *p != '\0') throw std::runtime_error(std::string("not a count: ") + text);
    return n;
}

}  // namespace
}  // namespace vd

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << vd::kUsage;
        return 2;
    }
    try {
        fs::path root = argv[1];
        uint64_t users = vd::Count(argv[2]);
        uint64_t calls = vd::Count(argv[3]);
        std::optional<vd::HostRelease> release = vd::ParseHostRelease(argc == 5 ? argv[4] : "1.02");
        if (!release) throw std::runtime_error(std::string("not a host release: ") + argv[4]);
        fs::path ezy = root / "drive_c" / "EZY";
        fs::create_directories(ezy / "USERBASE");
        fs::create_directories(ezy / "TXT");

        vd::Sequence seq;
        vd::WriteUsers(ezy / "USERBASE", users, seq, *release);
        // The half is rounded down here and the other log takes the rest, so 7 calls split into 3
        // and 4 and none is lost.
        vd::WriteCalls(ezy / "YESTER.BBS", calls / 2, seq, *release);
        vd::WriteCalls(ezy / "TODAY.BBS", calls - calls / 2, seq, *release);

        std::vector<uint8_t> sysInfo(vd::SysInfoRecord::kSize, 0);
        vd::PutI32(sysInfo, vd::SysInfoRecord::kTotalCallsAt, 1234567);
        vd::Output sys(ezy / "SYSINFO.BBS");
        sys.Write(sysInfo);
        sys.Close();

        vd::ConfigRecord config = vd::ConfigRecord::Defaults();
        config.MaxCallers = 200;
        auto bytes = config.Encode();
        vd::Output cfg(root / "VARDO.CFG");
        cfg.Write(bytes);
        cfg.Close();
    } catch (const std::exception& error) {
        std::cerr << "vdbenchdata: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
