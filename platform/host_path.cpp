#include "platform/host_path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"

namespace vd {

namespace fs = std::filesystem;

EnvLookup ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

namespace {

// True when path is dir or lies below it; both absolute and normal.
bool Contains(const fs::path& dir, const fs::path& path) {
    auto d = dir.begin(), p = path.begin();
    for (; d != dir.end(); ++d, ++p) {
        if (d->empty()) continue;  // the empty last part of "/srv/bbs/"
        // Whole components are compared, so "/srv/bbs" holds "/srv/bbs/up" but not "/srv/bbs2".
        if (p == path.end() || *d != *p) return false;
    }
    return true;
}

}  // namespace

// Runs of separators collapse: "/srv//bbs/" split at "/" gives "srv" and "bbs". A leading
// separator leaves no trace, so callers test for it themselves.
std::vector<std::string> SplitPath(std::string_view path, std::string_view separators) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (separators.find(c) != std::string_view::npos) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

fs::path CurrentDriveRoot(const EnvLookup& env) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return "/";
    fs::path best;
    size_t bestDepth = 0;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        auto root = env(std::string("VARDO_DRIVE_") + drive);
        if (!root || root->empty()) continue;
        // The current directory is reported with its links resolved, so the mapping must be
        // resolved too before the two can be compared.
        fs::path mapped = fs::weakly_canonical(fs::absolute(*root, ec), ec);
        if (ec || !Contains(mapped, here)) continue;
        const auto depth = static_cast<size_t>(std::distance(mapped.begin(), mapped.end()));
        // With C at /srv/bbs (depth 3, counting "/") and D at /srv/bbs/files (depth 4), a current
        // directory below files picks D. On equal depth the earlier letter stays. The result keeps
        // the mapping as spelled, not its resolved form.
        if (best.empty() || depth > bestDepth) {
            best = *root;
            bestDepth = depth;
        }
    }
    return best.empty() ? fs::path("/") : best;
}

namespace {

// The drive letter a name starts with ("X:"), upper case; none without one.
std::optional<char> DriveOf(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return std::nullopt;
}

std::string DriveVariable(char drive) { return std::string("VARDO_DRIVE_") + drive; }

}  // namespace

DosPath ResolveDosName(std::string_view dosName, FileOp op, const EnvLookup& env) {
    if (std::optional<DosPath> path = TryResolveDosName(dosName, env)) return *path;
    const char drive = DriveOf(dosName).value_or('?');
    throw DosError::WithCode(op, DosPath{std::string(dosName), {}}, kPathNotFound,
                             std::string("drive ") + drive + ": is not mapped; set " + DriveVariable(drive) +
                       " to the directory that stands for it");
}

std::optional<DosPath> TryResolveDosName(std::string_view dosName, const EnvLookup& env) {
    std::string name = Cp437ToUtf8(dosName);
    fs::path base;
    std::string_view rest = name;
    if (std::optional<char> drive = DriveOf(rest)) {
        auto root = env(DriveVariable(*drive));
        if (!root || root->empty()) return std::nullopt;
        base = *root;
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest[0] == '\\') {
        // Rooted without a drive letter: the root of the current drive, as
        // on DOS (an empty directory gives such a name too).
        base = CurrentDriveRoot(env);
    } else if (!rest.empty() && rest[0] == '/') {
        base = "/";  // a host directory, written the host's way
    }

    // Joined as text, as std::filesystem::path joins them, and made a path
    // once.
    std::string host = base.string();
    for (const std::string& part : SplitPath(rest, "\\/")) {
        if (part == ".") continue;
        if (!host.empty() && host.back() != '/') host += '/';
        host += part;
    }
    if (host.empty()) host = ".";
    return DosPath{std::string(dosName), fs::path(std::move(host))};
}

}  // namespace vd
