#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace vd {

// Looks up an environment variable; injected so tests can fix the drive map.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup ProcessEnvironment();

// The non-empty parts of path between any of the separators.
std::vector<std::string> SplitPath(std::string_view path, std::string_view separators);

// The directory that stands for the current drive: the mapped drive
// (VARDO_DRIVE_A to VARDO_DRIVE_Z) whose directory holds the current
// directory, the deepest when several do; the host's root when none does.
std::filesystem::path CurrentDriveRoot(const EnvLookup& env = ProcessEnvironment());

// Resolves a DOS file name on the host:
//  - "\" and "/" both separate directories, so "C:\EZY\TXT" and "/srv/bbs" work;
//  - a drive prefix "X:" stands for the directory in VARDO_DRIVE_X;
//  - a leading "\" starts at the root of the current drive (see
//    CurrentDriveRoot), a leading "/" at the host's root, anything else at
//    the current directory.
// Only the name is looked at: a component that does not exist as spelled
// is matched regardless of letter case where the path is walked (Place,
// platform/path_walk.h). An unmapped drive throws DosError kPathNotFound
// for the operation op.
DosPath ResolveDosName(std::string_view dosName, FileOp op, const EnvLookup& env = ProcessEnvironment());
// The same, or nothing for a name on a drive that is not mapped.
std::optional<DosPath> TryResolveDosName(std::string_view dosName, const EnvLookup& env = ProcessEnvironment());

}  // namespace vd
