// vdbbs: the BBS's files from a readable description, and back.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "common/call_log_check.h"
#include "common/command_line.h"
#include "common/host_release.h"
#include "generator/history/history_store.h"
#include "generator/vardo_options.h"
#include "interbbs/jam_base.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "tools/bbsdata/bbs_description.h"
#include "tools/bbsdata/made_up_history.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: vdbbs build DESCRIPTION [DIRECTORY]   write the files a description names\n"
    "       vdbbs dump [--release RELEASE] FILE|DIRECTORY...\n"
    "                                             describe existing files as text, read as\n"
    "                                             their release or the one given (1.02, 1.48)\n"
    "       vdbbs history DATABASE DAYS [LAST-DAY]\n"
    "                                             make up a history of DAYS days of calls in a\n"
    "                                             new DATABASE, up to LAST-DAY (YYYY-MM-DD; the\n"
    "                                             day before yesterday when left out)\n"
    "       vdbbs --help | --version\n";

// Reads in binary, so record bytes arrive unchanged; a file that does not open becomes a
// DescriptionError, which main reports with exit code 1.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw vd::DescriptionError(path.string() + ": cannot read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The file of that name in dir, in whatever letter case it was copied.
fs::path FindFile(const fs::path& dir, const std::string& name) {
    // The name must be given in capitals, since just the directory's side is converted. If two
    // entries differ only in letter case, the first one the iterator meets is taken, and that
    // order is not fixed. An empty path means no match.
    for (const auto& entry : fs::directory_iterator(dir))
        if (Upper(entry.path().filename().string()) == name) return entry.path();
    return {};
}

// The release of each file whose records differ between releases, told
// from the files of its directory as vardo tells it.
struct Releases {
    // 1.02 stays where the directory gives nothing to go by, which matches the release a
    // description starts with.
    vd::HostRelease yesterday = vd::HostRelease::V1_02, today = vd::HostRelease::V1_02, users = vd::HostRelease::V1_02;
};

Releases RecogniseReleases(const fs::path& dir, std::optional<vd::HostRelease> stated) {
    // A release given on the command line holds for all three and the directory is not looked at.
    if (stated) return {*stated, *stated, *stated};
    auto found = [&](const char* name) { return FindFile(dir, name); };
    // A missing file gives nullopt rather than 0, so that it does not count as an empty file when
    // the releases are decided.
    auto size = [](const fs::path& path) -> std::optional<int64_t> {
        if (path.empty()) return std::nullopt;
        return static_cast<int64_t>(fs::file_size(path));
    };
    fs::path yesterdayPath = found("YESTER.BBS"), todayPath = found("TODAY.BBS");
    std::optional<int64_t> users = size(found("USERS.BBS")), ext = size(found("USERSEXT.BBS"));
    Releases releases;
    std::optional<vd::HostRelease> userBase;
    // The user release needs both files: the number of whole user records in USERS.BBS is set
    // against the size of USERSEXT.BBS.
    if (users && ext) {
        releases.users = vd::UsersExtRelease(*users / vd::UserRecord::kSize, *ext);
        // With not even one user record the sizes say nothing about the host, so the user base is
        // then kept out of the evidence for the logs.
        if (*users >= static_cast<int64_t>(vd::UserRecord::kSize)) userBase = releases.users;
    }
    auto classified = [&](const fs::path& path) -> std::optional<vd::LogSize> {
        if (auto bytes = size(path)) return vd::ClassifyCallLogSize(*bytes);
        return std::nullopt;
    };
    vd::CallLogEvidence evidence{classified(yesterdayPath), classified(todayPath), userBase};
    // The sizes are the first evidence; the callback opens the logs and checks their records when
    // the decision asks for it. It passes on the logs asked for, yesterday's before today's, and
    // leaves out one that is not there.
    vd::CallLogReleases decided = vd::DecideCallLogReleases(std::nullopt, evidence, [&](vd::LogsToCheck which) {
        std::vector<vd::DosPath> logs;
        if (which != vd::LogsToCheck::Today && !yesterdayPath.empty())
            logs.push_back(vd::DosPath{yesterdayPath.string(), yesterdayPath});
        if (which != vd::LogsToCheck::Yesterday && !todayPath.empty())
            logs.push_back(vd::DosPath{todayPath.string(), todayPath});
        vd::PosixFileSystem posix;
        return vd::CheckCallLogRecords(posix, logs);
    });
    // A log that only one release fits is described as that release, even
    // where its records would make vardo read it as the other: a damaged
    // record is shown as it is.
    auto own = [](const std::optional<vd::LogSize>& says, const vd::CallLogDecision& decision) {
        if (says == vd::LogSize::Only102) return vd::HostRelease::V1_02;
        if (says == vd::LogSize::Only148) return vd::HostRelease::V1_48;
        return decision.release;
    };
    releases.yesterday = own(evidence.yesterday, decided.yesterday);
    releases.today = own(evidence.today, decided.today);
    return releases;
}

// Writes the descriptions one after another, with a release line wherever
// the release changes (none for files of release 1.02 only).
class Dumper {
public:
    explicit Dumper(std::optional<vd::HostRelease> stated) : stated_(stated) {}

    // Files should come through one Dumper, because current_ carries the release from one
    // description to the next and decides whether a release line is due.
    void DumpFile(const fs::path& path) {
        std::string name = Upper(path.filename().string());
        if (name == "USERSEXT.BBS") return;  // described with USERS.BBS
        // A bare file name has an empty parent path, which cannot be iterated as a directory, so
        // the current directory is named explicitly.
        fs::path dir = path.parent_path().empty() ? "." : path.parent_path();
        std::string ext;
        if (name == "USERS.BBS") {
            fs::path extPath = FindFile(dir, "USERSEXT.BBS");
            if (!extPath.empty()) ext = Slurp(extPath);
        }
        // Files other than the two logs and USERS.BBS keep the release in force, so they never
        // cause a release line.
        vd::HostRelease release = current_;
        if (name == "YESTER.BBS" || name == "TODAY.BBS" || name == "USERS.BBS") {
            Releases releases = RecogniseReleases(dir, stated_);
            release = name == "YESTER.BBS" ? releases.yesterday : name == "TODAY.BBS" ? releases.today : releases.users;
        }
        // Printed on a change in either direction: a 1.48 log followed by 1.02 users gives
        // "release 1.48" and later "release 1.02". Without the second line the users would be
        // built back in the wrong layout.
        if (release != current_) std::cout << "release " << vd::ReleaseName(release) << "\n";
        current_ = release;
        std::cout << vd::DescribeFile(name, Slurp(path), ext, release) << "\n";
    }

private:
    std::optional<vd::HostRelease> stated_;
    // Must start at the release a description has before its first release line, or that line
    // would be missing from the output.
    vd::HostRelease current_ = vd::HostRelease::V1_02;
};

int Build(const fs::path& description, const fs::path& dir) {
    const std::string text = Slurp(description);
    // Both parsers go over the same text before anything is written, so a mistake in the
    // description leaves the directory as it was.
    vd::BbsFiles files = vd::ParseDescription(text, description.string());
    const std::vector<vd::JamBaseDescription> bases = vd::ParseJamBases(text, description.string(), std::time(nullptr));
    fs::create_directories(dir);
    for (const auto& [name, contents] : files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        // The flush brings buffered write errors out here; a file that could not be opened fails
        // the same test.
        if (!out.flush()) throw vd::DescriptionError((dir / name).string() + ": cannot write");
    }
    // Each message through the JAM writer vardo posts with, as a toss adds it.
    vd::PosixFileSystem posix;
    for (const vd::JamBaseDescription& base : bases) {
        const std::string area = (dir / base.name).string();
        // Messages are appended, so the old base goes first; otherwise building twice would leave
        // each message in it twice. Removing a file that does not exist is no error.
        for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"}) fs::remove(area + extension);
        try {
            for (const vd::ForeignMessage& message : base.messages) vd::AppendJamMessage(posix, area, vd::AsJam(message));
        } catch (const vd::DosError& error) {
            // Turned into the error type main catches, with the base's path in front.
            throw vd::DescriptionError(area + ": " + error.reason());
        }
    }
    return 0;
}

// The day before yesterday on the local clock: a board's logs hold
// yesterday's and today's calls, which a run of vardo then adds.
std::chrono::sys_days DayBeforeYesterday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, hence the two additions.
    const std::chrono::year_month_day today{std::chrono::year{tm.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                            std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
    // Subtracting from sys_days rather than from the day of the month carries over month ends: 1
    // March 2024 gives 28 February.
    return std::chrono::sys_days{today} - std::chrono::days{2};
}

// A made-up history in a new database, stored as vardo stores calls, so
// that its pages and bulletins can be seen before a board has one. A
// database that is there is left alone: made-up calls among real ones
// could not be told apart.
int MakeHistory(const std::string& database, const std::string& count, const std::optional<std::string>& lastDay) {
    int days = 0;
    auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), days);
    // The whole text must be the number: "30x" stops before its end and is refused, as are an
    // empty text and a number too large for int.
    if (ec != std::errc() || end != count.data() + count.size() || days < 1 || days > vd::kMaxHistoryDays)
        throw vd::DescriptionError("a number of days from 1 to " + std::to_string(vd::kMaxHistoryDays) + " expected, not \"" + count + "\"");
    // Just a day given by the user can fail to parse, so the message below can rely on lastDay
    // being set.
    const std::optional<vd::CallDate> last = lastDay ? vd::ParseDateText(*lastDay) : DayBeforeYesterday();
    if (!last) throw vd::DescriptionError("a day YYYY-MM-DD expected, not \"" + *lastDay + "\"");
    std::error_code error;
    // The link itself is looked at, so a dangling symbolic link counts as being there. A path that
    // cannot be examined is refused too, since its type is then not not_found.
    if (fs::symlink_status(database, error).type() != fs::file_type::not_found)
        throw vd::DescriptionError(database + " is there already: name a new file");
    vd::PosixFileSystem fileSystem;
    vd::HistoryStore store(fileSystem, vd::DosPath{database, database});
    // Both ends are included, so the first day lies DAYS - 1 before the last: 30 days up to 30
    // June start on 1 June.
    const std::vector<vd::MadeUpDay> made = vd::MadeUpHistory(*last - std::chrono::days{days - 1}, *last);
    int64_t stored = 0;
    // A few weeks at a time, as a board's runs would store them.
    constexpr size_t kDaysAtATime = 30;
    // The last batch takes what is left: 65 days are stored as 30, 30 and 5.
    for (size_t from = 0; from < made.size(); from += kDaysAtATime) {
        std::vector<vd::HistoryLog> logs;
        for (size_t k = from; k < std::min(made.size(), from + kDaysAtATime); ++k)
            logs.push_back({made[k].day, vd::HostRelease::V1_48, made[k].calls});
        const vd::StoreOutcome outcome = store.Store(logs);
        // The first failure ends the run with the store's own exit code, and the closing summary
        // is not printed.
        if (outcome.failure) {
            std::cerr << outcome.failure->message << "\n";
            return outcome.failure->exitCode;
        }
        stored += outcome.added;
    }
    // front() and back() need at least one day, which the check of the count has ensured.
    std::cout << database << ": " << stored << " made-up calls of " << days << (days == 1 ? " day, " : " days, ")
              << vd::DateText(made.front().day) << " to " << vd::DateText(made.back().day) << "\n";
    return 0;
}

}  // namespace

// Returns 0 when the command did its work, 1 for an error caught below and 2 for a command line
// that fits no command; history can also return the store's exit code.
int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    // Asked for, the usage is the answer; given wrongly, it is the error.
    if (argc == 2 && command == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && command == "--version") {
        std::cout << vd::VersionText("vdbbs") << "\n";
        return 0;
    }
    try {
        if (command == "build" && (argc == 3 || argc == 4)) return Build(argv[2], argc == 4 ? argv[3] : ".");
        if (command == "history" && (argc == 4 || argc == 5))
            return MakeHistory(argv[2], argv[3], argc == 5 ? std::optional<std::string>(argv[4]) : std::nullopt);
        // Index of the first path to dump. With --release it moves to 4, so "dump --release 1.48"
        // without a path matches no command and ends at the usage text.
        int first = 2;
        std::optional<vd::HostRelease> stated;
        if (command == "dump" && argc >= 4 && std::string(argv[2]) == "--release") {
            stated = vd::ParseHostRelease(argv[3]);
            if (!stated) throw vd::DescriptionError(std::string("--release ") + argv[3] + ": not a release of the host (1.02, or 1.10 to 1.48)");
            first = 4;
        }
        if (command == "dump" && argc > first) {
            // One Dumper serves all the arguments, so release lines stay right across files and
            // directories.
            Dumper dumper(stated);
            for (int i = first; i < argc; ++i) {
                fs::path path = argv[i];
                // A path that does not exist is no directory either, so it goes to DumpFile and is
                // reported from there.
                if (!fs::is_directory(path)) {
                    dumper.DumpFile(path);
                    continue;
                }
                // Names are in capitals as FindFile needs them, and the order is fixed, so the
                // output does not depend on the directory's own order. Files that are not there
                // are passed over.
                for (const char* name : {"VARDO.CFG", "SYSINFO.BBS", "YESTER.BBS", "TODAY.BBS", "USERS.BBS"})
                    if (fs::path found = FindFile(path, name); !found.empty()) dumper.DumpFile(found);
            }
            return 0;
        }
    } catch (const vd::DescriptionError& error) {
        std::cerr << "vdbbs: " << error.what() << "\n";
        return 1;
    } catch (const fs::filesystem_error& error) {
        std::cerr << "vdbbs: " << error.what() << "\n";
        return 1;
    }
    std::cerr << kUsage;
    return 2;
}
