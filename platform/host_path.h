#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vd {

// Looks up an environment variable; injected so tests can fix the drive map.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup ProcessEnvironment();

// A file named the DOS way (as the configuration stores it) and where it
// lives on this host.
struct DosPath {
    std::string dosName;          // as given, CP437 bytes
    std::filesystem::path host;   // resolved host path
};

// Resolves a DOS file name on the host:
//  - "\" and "/" both separate directories, so "C:\EZY\TXT" and "/srv/bbs" work;
//  - a drive prefix "X:" stands for the directory in VARDO_DRIVE_X;
//  - a leading separator starts at the host's root, anything else at the
//    current directory;
//  - a component that does not exist as spelled matches an entry of its
//    directory that differs only in letter case (files copied from DOS).
// An unmapped drive throws DosError kPathNotFound for the operation op.
DosPath ResolveDosName(std::string_view dosName, FileOp op, const EnvLookup& env = ProcessEnvironment());

}  // namespace vd
