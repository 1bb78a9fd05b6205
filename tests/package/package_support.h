#pragma once

// What the package tests share: the tools they run, found on the PATH, and
// the packages that make deb leaves in build-deb/, one per architecture.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {

// A program on the PATH, or an empty path when it is not installed.
std::filesystem::path FindTool(const std::string& name);

RunResult RunIn(const std::filesystem::path& program, std::vector<std::string> args,
                const std::filesystem::path& cwd = std::filesystem::current_path(),
                std::map<std::string, std::string> env = {});

// The exit status and both outputs, for a failure's message.
std::string Describe(const RunResult& r);

std::vector<std::string> Lines(const std::string& text);

// This machine's Debian architecture (amd64), as dpkg names it.
std::string NativeArchitecture();

// build-deb/vardo_VERSION_ARCH.deb, or an empty path when it is not there.
std::filesystem::path PackagePath(const std::string& architecture);

}  // namespace vd::test
