// vdbbs: the BBS's files from a readable description, and back.
#include <cctype>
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
#include "interbbs/jam_base.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "tools/bbsdata/bbs_description.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: vdbbs build DESCRIPTION [DIRECTORY]   write the files a description names\n"
    "       vdbbs dump [--release RELEASE] FILE|DIRECTORY...\n"
    "                                             describe existing files as text, read as\n"
    "                                             their release or the one given (1.02, 1.48)\n"
    "       vdbbs --help | --version\n";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw vd::DescriptionError(path.string() + ": cannot read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The file of that name in dir, in whatever letter case it was copied.
fs::path FindFile(const fs::path& dir, const std::string& name) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (Upper(entry.path().filename().string()) == name) return entry.path();
    return {};
}

// The release of each file whose records differ between releases, told
// from the files of its directory as vardo tells it.
struct Releases {
    vd::HostRelease yesterday = vd::HostRelease::V1_02, today = vd::HostRelease::V1_02, users = vd::HostRelease::V1_02;
};

Releases RecogniseReleases(const fs::path& dir, std::optional<vd::HostRelease> stated) {
    if (stated) return {*stated, *stated, *stated};
    auto found = [&](const char* name) { return FindFile(dir, name); };
    auto size = [](const fs::path& path) -> std::optional<int64_t> {
        if (path.empty()) return std::nullopt;
        return static_cast<int64_t>(fs::file_size(path));
    };
    fs::path yesterdayPath = found("YESTER.BBS"), todayPath = found("TODAY.BBS");
    std::optional<int64_t> users = size(found("USERS.BBS")), ext = size(found("USERSEXT.BBS"));
    Releases releases;
    std::optional<vd::HostRelease> userBase;
    if (users && ext) {
        releases.users = vd::UsersExtRelease(*users / vd::UserRecord::kSize, *ext);
        if (*users >= static_cast<int64_t>(vd::UserRecord::kSize)) userBase = releases.users;
    }
    auto classified = [&](const fs::path& path) -> std::optional<vd::LogSize> {
        if (auto bytes = size(path)) return vd::ClassifyCallLogSize(*bytes);
        return std::nullopt;
    };
    vd::CallLogEvidence evidence{classified(yesterdayPath), classified(todayPath), userBase};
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

    void DumpFile(const fs::path& path) {
        std::string name = Upper(path.filename().string());
        if (name == "USERSEXT.BBS") return;  // described with USERS.BBS
        fs::path dir = path.parent_path().empty() ? "." : path.parent_path();
        std::string ext;
        if (name == "USERS.BBS") {
            fs::path extPath = FindFile(dir, "USERSEXT.BBS");
            if (!extPath.empty()) ext = Slurp(extPath);
        }
        vd::HostRelease release = current_;
        if (name == "YESTER.BBS" || name == "TODAY.BBS" || name == "USERS.BBS") {
            Releases releases = RecogniseReleases(dir, stated_);
            release = name == "YESTER.BBS" ? releases.yesterday : name == "TODAY.BBS" ? releases.today : releases.users;
        }
        if (release != current_) std::cout << "release " << vd::ReleaseName(release) << "\n";
        current_ = release;
        std::cout << vd::DescribeFile(name, Slurp(path), ext, release) << "\n";
    }

private:
    std::optional<vd::HostRelease> stated_;
    vd::HostRelease current_ = vd::HostRelease::V1_02;
};

int Build(const fs::path& description, const fs::path& dir) {
    const std::string text = Slurp(description);
    vd::BbsFiles files = vd::ParseDescription(text, description.string());
    const std::vector<vd::JamBaseDescription> bases = vd::ParseJamBases(text, description.string(), std::time(nullptr));
    fs::create_directories(dir);
    for (const auto& [name, contents] : files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!out.flush()) throw vd::DescriptionError((dir / name).string() + ": cannot write");
    }
    // Each message through the JAM writer vardo posts with, as a toss adds it.
    vd::PosixFileSystem posix;
    for (const vd::JamBaseDescription& base : bases) {
        const std::string area = (dir / base.name).string();
        for (const char* extension : {".jhr", ".jdt", ".jdx", ".jlr"}) fs::remove(area + extension);
        try {
            for (const vd::ForeignMessage& message : base.messages) vd::AppendJamMessage(posix, area, vd::AsJam(message));
        } catch (const vd::DosError& error) {
            throw vd::DescriptionError(area + ": " + error.reason());
        }
    }
    return 0;
}

}  // namespace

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
        int first = 2;
        std::optional<vd::HostRelease> stated;
        if (command == "dump" && argc >= 4 && std::string(argv[2]) == "--release") {
            stated = vd::ParseHostRelease(argv[3]);
            if (!stated) throw vd::DescriptionError(std::string("--release ") + argv[3] + ": not a release of the host (1.02, or 1.10 to 1.48)");
            first = 4;
        }
        if (command == "dump" && argc > first) {
            Dumper dumper(stated);
            for (int i = first; i < argc; ++i) {
                fs::path path = argv[i];
                if (!fs::is_directory(path)) {
                    dumper.DumpFile(path);
                    continue;
                }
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
