#include "interbbs/echotoss.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "interbbs/ascii_text.h"
#include "interbbs/shared_file.h"
#include "platform/path_walk.h"

namespace vd {

namespace {

// An echotoss file of the size of a thousand tags is already very large;
// past it only the start is looked at for the tag.
constexpr size_t kLookedAt = 64 * 1024;
constexpr int kRounds = 3;



bool NamesTag(std::string_view contents, std::string_view tag) {
    size_t at = 0;
    while (at <= contents.size()) {
        size_t end = contents.find('\n', at);
        if (end == std::string_view::npos) end = contents.size();
        if (SameLetters(Trimmed(contents.substr(at, end - at)), tag)) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

bool AddToEchotoss(FileSystem& fs, const DosPath& file, std::string_view tag) {
    for (int round = 1;; ++round) {
        HostFile toss = OpenOrCreateShared(fs, file, O_APPEND);
        const int64_t size = toss.Size();
        std::string contents(static_cast<size_t>(std::min<int64_t>(size, kLookedAt)), '\0');
        contents.resize(toss.ReadAt(contents.data(), contents.size(), 0));
        if (NamesTag(contents, tag)) return false;
        const std::string end = contents.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        std::string line;
        if (size > 0) {
            char last = '\n';
            (void)toss.ReadAt(&last, 1, size - 1);
            if (last != '\n') line = end;
        }
        line += std::string(tag) + end;
        toss.Write(line);
        toss.Flush();
        // Still the file the name leads to: the line will be read.
        struct stat written {};
        if (fs.Status(toss.fd(), written) != 0) return true;
        std::optional<Place> now = Place::TryFind(fs, file, FileOp::Open);
        const bool same = now && now->exists() && now->status().st_ino == written.st_ino && now->status().st_dev == written.st_dev;
        toss.Close();
        if (same || round == kRounds) return true;
    }
}

}  // namespace vd
