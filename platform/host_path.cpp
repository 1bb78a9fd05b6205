#include "platform/host_path.h"

#include <sys/stat.h>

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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Exists(const fs::path& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of dir that equals name but for letter case; the smallest such
// name when there are several, so the choice does not depend on the
// directory's order.
std::optional<std::string> FindIgnoringCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best;
}

std::vector<std::string> SplitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

}  // namespace

DosPath ResolveDosName(std::string_view dosName, FileOp op, const EnvLookup& env) {
    std::string name = Cp437ToUtf8(dosName);
    fs::path base;
    std::string_view rest = name;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        std::string variable = std::string("VARDO_DRIVE_") + drive;
        auto root = env(variable);
        if (!root || root->empty()) {
            throw DosError(kPathNotFound, op, std::string(dosName), "",
                           std::string("drive ") + drive + ": is not mapped; set " + variable +
                               " to the directory that stands for it");
        }
        base = *root;
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        base = "/";
    }

    fs::path host = base;
    bool matching = true;  // once a component is missing, nothing below it can exist
    for (const std::string& part : SplitComponents(rest)) {
        if (part == ".") continue;
        fs::path dir = host.empty() ? fs::path(".") : host;
        if (matching && !Exists(dir / part)) {
            if (auto found = FindIgnoringCase(dir, part)) {
                host /= *found;
                continue;
            }
            matching = false;
        }
        host /= part;
    }
    if (host.empty()) host = ".";
    return DosPath{std::string(dosName), host};
}

}  // namespace vd
