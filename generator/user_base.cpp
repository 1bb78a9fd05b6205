#include "generator/user_base.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "common/bbs_records.h"
#include "common/le_bytes.h"
#include "platform/cores.h"

namespace vd {

namespace {

// Plain 32-bit sums that wrap around, as the totals always did.
int32_t WrapAdd(int32_t total, int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(value));
}

// The five totals over some users, as 32-bit patterns: sums that wrap are
// the same whichever way the users are grouped.
struct Sums {
    uint32_t messages = 0, uploads = 0, downloads = 0, uploadsKB = 0, downloadsKB = 0;

    bool None() const { return (messages | uploads | downloads | uploadsKB | downloadsKB) == 0; }

    void Add(const Sums& more) {
        messages += more.messages;
        uploads += more.uploads;
        downloads += more.downloads;
        uploadsKB += more.uploadsKB;
        downloadsKB += more.downloadsKB;
    }

    void AddTo(CallStats& s) const {
        s.MessagesPosted = WrapAdd(s.MessagesPosted, messages);
        s.Uploads = WrapAdd(s.Uploads, uploads);
        s.Downloads = WrapAdd(s.Downloads, downloads);
        s.UploadsKB = WrapAdd(s.UploadsKB, uploadsKB);
        s.DownloadsKB = WrapAdd(s.DownloadsKB, downloadsKB);
    }
};

// The percentage shown while the users are read: each whole percent once,
// at the first user that reaches it, however many users come at a time.
class ScanProgress {
public:
    explicit ScanProgress(Console& console) : console_(console) {}

    // count more users read, of total in the file as last seen.
    void Advance(int64_t count, int64_t total) {
        read_ += count;
        if (total_ < 0) {
            total_ = total;
        } else if (total != total_) {  // the file grew while we read
            total_ = total;
            Show(read_);
        }
        while (read_ >= nextChange_) Show(nextChange_);
    }

    // As the reading of the users is told (see SumUsers): shows, and reads on.
    bool operator()(int64_t count, int64_t total) {
        Advance(count, total);
        return true;
    }

private:
    // The percentage at the users-th user.
    void Show(int64_t users) {
        // Whole percent, truncated; in integers, so 29 of 100 shows 29, not 28.
        int64_t percent = total_ > 0 ? users * 100 / total_ : 0;
        console_.Progress(static_cast<int>(percent));
        // The first user count that shows percent + 1.
        nextChange_ = total_ > 0 ? ((percent + 1) * total_ + 99) / 100 : INT64_MAX;
    }

    Console& console_;
    int64_t read_ = 0;
    int64_t total_ = -1;
    int64_t nextChange_ = 1;
};

// The sums of count users from their records, read in step from the two
// files: the user-base flags and only the five fields of the statistics.
Sums SumRecords(const uint8_t* users, const uint8_t* ext, size_t extSize, size_t count) {
    Sums add;
    for (size_t i = 0; i < count; ++i, users += UserRecord::kSize, ext += extSize) {
        if (users[UserRecord::kFlagsAt] & UserRecord::kNoStatistics) continue;
        std::span<const uint8_t> e(ext, extSize);
        add.messages += GetU16(e, UserExtRecord::kMessagesAt);
        add.uploads += GetU16(e, UserExtRecord::kUploadsAt);
        add.downloads += GetU16(e, UserExtRecord::kDownloadsAt);
        add.uploadsKB += static_cast<uint32_t>(GetI32(e, UserExtRecord::kUploadKbAt));
        add.downloadsKB += static_cast<uint32_t>(GetI32(e, UserExtRecord::kDownloadKbAt));
    }
    return add;
}

// The users of the two readers to their end, a stretch at a time, their
// records read where they lie in the buffers. After each stretch
// read(count, total) is told how many were summed, of how many users the
// file holds as last seen; it returns false to stop early. Users whose
// extensions lie in a hole of USERSEXT.BBS (never written, all zeros) add
// nothing to any sum, and are passed by without reading either file: a
// sparse user base costs what its data costs. A hole is looked for at the
// start and after every stretch that added nothing (as one in a hole does),
// so a user base without holes pays nothing for the looks.
template <typename Read>
Sums SumUsers(RecordReader& users, RecordReader& usersExt, Read&& read) {
    Sums sums;
    const size_t extSize = usersExt.RecordSize();
    for (bool look = true;;) {
        if (const int64_t hole = look ? std::min(usersExt.HoleAhead(), users.Ahead()) : 0; hole > 0) {
            users.Skip(hole);
            usersExt.Skip(hole);
            if (!read(hole, users.RecordCount())) return sums;
            continue;
        }
        if (users.AtEnd()) break;
        std::span<const uint8_t> u = users.ReadRecords(SIZE_MAX);
        Sums stretch;
        for (size_t done = 0, count = u.size() / UserRecord::kSize; done < count;) {
            std::span<const uint8_t> e = usersExt.ReadRecords(count - done);
            const size_t pairs = e.size() / extSize;
            const Sums added = SumRecords(u.data() + done * UserRecord::kSize, e.data(), extSize, pairs);
            stretch.Add(added);
            sums.Add(added);
            done += pairs;
            if (!read(static_cast<int64_t>(pairs), users.RecordCount())) return sums;
        }
        look = stretch.None();
    }
    return sums;
}

// Several readers at once, the calling thread one of them: the users are
// cut into parts of whole records, kPartsPerReader for each reader (part
// k holds the users from count * k / parts on, the last one to the end of
// the file, as one reader reads it), and each reader takes the next part
// nobody has taken until none is left, so that a reader the scheduler
// gives no core to holds up no one. The percentage shows the users in
// file order, so it is that of one reader, byte for byte, also when a read
// fails: each part's as soon as it and every part before it are done. The
// first error in file order is the one reported, as one reader would meet
// it first: a part that fails stops only the parts after it.
constexpr int64_t kPartsPerReader = 8;
// The records each reader holds at a time: the 512 of one reader for up to
// four (fewer, larger reads: each read costs a call as well as its copy),
// half that for more, so that eight take the memory of four.
size_t PartBuffer(int readers) { return readers <= 4 ? 512 : 256; }

struct Part {
    Sums sums;
    int64_t count = 0;  // users summed
    int64_t total = 0;  // users in the file, as the part's reader last saw it
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

Sums SumInParts(RecordReader& users, RecordReader& usersExt, ScanProgress& progress, int readers) {
    const int64_t count = users.RecordCount();
    const int64_t partCount = std::min<int64_t>(count, readers * kPartsPerReader);
    auto startOf = [&](int64_t k) { return count * k / partCount; };
    std::vector<Part> parts(static_cast<size_t>(partCount));
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> firstFailed{partCount};  // the parts after it need not be read

    auto readPart = [&](int64_t k) {
        Part& part = parts[static_cast<size_t>(k)];
        try {
            RecordReader u(users, startOf(k)), e(usersExt, startOf(k));
            u.HoldAtMost(PartBuffer(readers));
            e.HoldAtMost(PartBuffer(readers));
            if (k + 1 < partCount) {
                u.StopAt(startOf(k + 1));
                e.StopAt(startOf(k + 1));
            }
            part.total = u.RecordCount();
            part.sums = SumUsers(u, e, [&](int64_t n, int64_t total) {
                part.count += n;
                part.total = total;
                return k < firstFailed.load(std::memory_order_relaxed);
            });
        } catch (...) {
            part.error = std::current_exception();
            int64_t seen = firstFailed.load();
            while (k < seen && !firstFailed.compare_exchange_weak(seen, k)) {
            }
        }
        part.done.store(true, std::memory_order_release);
    };
    // Takes parts until none is left (or only parts after a failed one).
    auto read = [&](auto&& afterEach) {
        for (int64_t k; (k = next.fetch_add(1)) < partCount && k < firstFailed.load();) {
            readPart(k);
            afterEach();
        }
    };
    // Parts are shown in order, so a failed one met here is the first.
    int64_t shown = 0;  // parts whose users are on the console
    bool failed = false;
    auto show = [&] {
        while (!failed && shown < partCount && parts[static_cast<size_t>(shown)].done.load(std::memory_order_acquire)) {
            const Part& part = parts[static_cast<size_t>(shown++)];
            progress.Advance(part.count, part.total);
            failed = part.error != nullptr;
        }
    };

    std::vector<std::jthread> helpers;
    for (int r = 1; r < readers; ++r) {
        try {
            helpers.emplace_back([&] { read([] {}); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the readers there are take every part
        }
    }
    read(show);
    for (std::jthread& helper : helpers) helper.join();
    show();

    Sums sums;
    for (const Part& part : parts) {
        if (part.error) std::rethrow_exception(part.error);
        sums.Add(part.sums);
    }
    return sums;
}

}  // namespace

int ReadersFor(int64_t users, int64_t twoReadersFrom, int cores) {
    const int64_t from = std::max<int64_t>(twoReadersFrom, 2);
    if (users < from) return 1;
    // Each reader gets at least half of twoReadersFrom users.
    const int64_t byUsers = users / std::max<int64_t>(from / 2, 1);
    return static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(byUsers, cores), 1, kMostReaders));
}

void ScanUserBaseWith(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console, int readers) {
    s.MessagesPosted = s.TotalCalls = s.Uploads = s.Downloads = s.UploadsKB = s.DownloadsKB = 0;
    ScanProgress progress(console);
    const auto parts = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(readers, users.RecordCount()), 1, kMostReaders));
    if (parts > 1) {
        SumInParts(users, usersExt, progress, parts).AddTo(s);
        return;
    }
    SumUsers(users, usersExt, progress).AddTo(s);
}

void ScanUserBase(RecordReader& users, RecordReader& usersExt, CallStats& s, Console& console, int64_t twoReadersFrom) {
    // The cores are asked only of a user base large enough for several readers.
    const int64_t count = users.RecordCount();
    const int readers = count < std::max<int64_t>(twoReadersFrom, 2) ? 1 : ReadersFor(count, twoReadersFrom, CoresToSpare(CoresNow()));
    ScanUserBaseWith(users, usersExt, s, console, readers);
}

void ReadTotalCalls(RecordReader& sysInfo, CallStats& s) {
    s.TotalCalls = GetI32(sysInfo.ReadRecord(), SysInfoRecord::kTotalCallsAt);
}

}  // namespace vd
