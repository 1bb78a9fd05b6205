/*
 * Looks up tools and built packages for the package tests, and runs programs with their results
 * turned into text. What is not found comes back as an empty path or string, not as an error, so
 * callers test for that before they use it. An empty architecture may be passed straight on to
 * PackagePath, which then finds nothing.
 */
#include "tests/package/package_support.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace vd::test {

namespace fs = std::filesystem;

fs::path FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry, which a shell takes as the current directory, is passed over.
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / name;
        // The first match in PATH order wins; directories and files without execute permission do
        // not count.
        if (fs::is_regular_file(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

RunResult RunIn(const fs::path& program, std::vector<std::string> args, const fs::path& cwd,
                std::map<std::string, std::string> env) {
    RunOptions options;
    options.cwd = cwd;
    options.args = std::move(args);
    options.env = std::move(env);
    return Run(program.string(), options);
}

std::string Describe(const RunResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string NativeArchitecture() {
    const fs::path dpkg = FindTool("dpkg");
    if (dpkg.empty()) return "";
    const RunResult r = RunIn(dpkg, {"--print-architecture"});
    return r.exitCode == 0 && !r.out.empty() ? Lines(r.out).front() : "";
}

fs::path PackagePath(const std::string& architecture) {
    const fs::path package = fs::path(VD_PACKAGE_DIR) / (std::string("vardo_") + VD_PROJECT_VERSION + "_" + architecture + ".deb");
    return !architecture.empty() && fs::is_regular_file(package) ? package : fs::path();
}

}  // namespace vd::test
