// vdbbs: the BBS's files from a readable description, and back.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bbs_description.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: vdbbs build DESCRIPTION [DIRECTORY]   write the files a description names\n"
    "       vdbbs dump FILE|DIRECTORY...          describe existing files as text\n";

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

void DumpFile(const fs::path& path) {
    std::string name = Upper(path.filename().string());
    if (name == "USERSEXT.BBS") return;  // described with USERS.BBS
    std::string ext;
    if (name == "USERS.BBS") {
        fs::path extPath = FindFile(path.parent_path().empty() ? "." : path.parent_path(), "USERSEXT.BBS");
        if (!extPath.empty()) ext = Slurp(extPath);
    }
    std::cout << vd::DescribeFile(name, Slurp(path), ext) << "\n";
}

int Build(const fs::path& description, const fs::path& dir) {
    vd::BbsFiles files = vd::ParseDescription(Slurp(description), description.string());
    fs::create_directories(dir);
    for (const auto& [name, contents] : files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!out.flush()) throw vd::DescriptionError((dir / name).string() + ": cannot write");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "build" && (argc == 3 || argc == 4)) return Build(argv[2], argc == 4 ? argv[3] : ".");
        if (command == "dump" && argc >= 3) {
            for (int i = 2; i < argc; ++i) {
                fs::path path = argv[i];
                if (!fs::is_directory(path)) {
                    DumpFile(path);
                    continue;
                }
                for (const char* name : {"VARDO.CFG", "SYSINFO.BBS", "YESTER.BBS", "TODAY.BBS", "USERS.BBS"})
                    if (fs::path found = FindFile(path, name); !found.empty()) DumpFile(found);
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
