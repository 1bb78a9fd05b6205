#include "platform/interrupted_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_file.h"
#include "platform/replacing_file.h"
#include "platform/scratch_files.h"

namespace vd {

namespace {

constexpr std::string_view kAsidePrefix = ".vdaside-";
constexpr size_t kPiece = 64 * 1024;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// The bytes of copy over what target (just opened) holds, a piece at a
// time, cut to their length and flushed: the copy's text, at most bytes.
void WriteOverFrom(HostFile& target, HostFile& copy, int64_t bytes) {
    FileSystem& fs = target.fileSystem();
    std::vector<char> piece(kPiece);
    int64_t at = 0;
    while (at < bytes) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(bytes - at, static_cast<int64_t>(piece.size())));
        const size_t got = copy.ReadAt(piece.data(), want, at);
        if (got == 0) break;  // the copy shrank: what it holds now is its text
        // The target was opened afresh: each piece follows the one before.
        target.Write(std::string_view(piece.data(), got));
        at += static_cast<int64_t>(got);
    }
    if (fs.Truncate(target.fd(), static_cast<off_t>(at)) != 0) throw DosError::FromErrno(FileOp::Write, target.path(), errno);
    target.Flush();
}

// A copy too large to be ours is renamed aside, never applied.
SetAsideCopy SetAside(FileSystem& fs, const Place& place, const std::string& copyName, int64_t bytes, int64_t largest) {
    SetAsideCopy aside{place.where().parent_path() / copyName, {}, {}, bytes, largest, place.name()};
    for (int round = 0; round < 10; ++round) {
        const std::string name = UniqueScratchName(kAsidePrefix, place.name());
        if (fs.RenameAt(place.dirFd(), copyName.c_str(), place.dirFd(), name.c_str(), RENAME_NOREPLACE) == 0) {
            aside.asideName = name;
            return aside;
        }
        if (errno != EEXIST) break;
    }
    aside.why = std::strerror(errno);
    return aside;
}

// Writes the complete copy that a killed in-place write left into its file,
// then removes it. The copy must be ours (or root's), no live writer's and
// no larger than largest; the file must still be a regular file that may be
// written in place. The run's lock keeps our other runs off the file.
std::optional<SetAsideCopy> FinishCopy(FileSystem& fs, const Place& place, const std::string& copyName, int64_t largest) {
    Descriptor copy = TakeAbandoned(fs, place.dirFd(), copyName);
    struct stat made;
    if (!copy.valid() || fs.Status(copy.get(), made) != 0 || (made.st_uid != 0 && made.st_uid != ::geteuid()))
        return std::nullopt;
    if (made.st_size > largest) return SetAside(fs, place, copyName, made.st_size, largest);
    const DosPath at{place.path().dosName, place.where()};
    HostFile copyFile = HostFile::Adopt(fs, DosPath{at.dosName, place.where().parent_path() / copyName}, copy.Release());

    struct stat now;
    const bool usable = fs.StatusAt(place.dirFd(), place.name().c_str(), now, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(now.st_mode) && (now.st_nlink == 1 || LinkedByItsOwner(fs, place, now));
    if (usable) {
        Descriptor fd(fs, fs.OpenAt(place.dirFd(), place.name().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        if (!fd.valid()) throw place.Error(FileOp::Create, errno, at.host);
        struct stat opened;
        if (fs.Status(fd.get(), opened) != 0 || !SameFile(opened, now)) return std::nullopt;  // changed under us: left for the next run
        HostFile target = HostFile::Adopt(fs, at, fd.Release());
        WriteOverFrom(target, copyFile, made.st_size);
        target.Close();
    }
    // Done, or nothing it could be done to: the copy has served.
    if (fs.UnlinkAt(place.dirFd(), copyName.c_str(), 0) != 0 && errno != ENOENT)
        throw place.Error(FileOp::Write, errno, copyFile.path().host);
    return std::nullopt;
}

}  // namespace

std::string SetAsideCopy::Message() const {
    std::string line = Cp437ToUtf8("\xFE ") + EscapeControls(copy.string()) + " holds " + std::to_string(bytes) +
                       " bytes, more than any " + EscapeControls(target) + " that is written (at most " +
                       std::to_string(largest) + "), so it is no copy of ours and was not written into it; ";
    if (!asideName.empty()) return line + "renamed to " + EscapeControls(asideName) + ".";
    return line + "it could not be renamed aside (" + why + ") and stays.";
}

namespace {

// What killed runs left beside the entry at place, among entries (the
// names in its directory); true in copied when a copy was there.
std::optional<SetAsideCopy> RecoverAmong(const std::vector<std::string>& entries, const Place& place, int64_t largest,
                                         bool& copied) {
    FileSystem& fs = place.fileSystem();
    const std::string copyName = CopyName(place.name());
    std::optional<SetAsideCopy> aside;
    copied = std::find(entries.begin(), entries.end(), copyName) != entries.end();
    if (copied) aside = FinishCopy(fs, place, copyName, largest);
    RemoveStaleTemps(fs, place.dirFd(), entries, place.name());
    return aside;
}

}  // namespace

std::optional<SetAsideCopy> RecoverInterruptedWrite(const Place& place, int64_t largest) {
    std::vector<std::string> entries;
    if (place.fileSystem().List(place.dirFd(), entries) != 0) return std::nullopt;
    bool copied = false;
    return RecoverAmong(entries, place, largest, copied);
}

std::vector<std::optional<SetAsideCopy>> RecoverInterruptedWrites(const std::vector<Place*>& places, int64_t largest) {
    std::vector<std::optional<SetAsideCopy>> setAside(places.size());
    std::vector<std::string> entries;
    if (places.empty() || places.front()->fileSystem().List(places.front()->dirFd(), entries) != 0) return setAside;
    for (size_t k = 0; k < places.size(); ++k) {
        bool copied = false;
        setAside[k] = RecoverAmong(entries, *places[k], largest, copied);
        if (copied) (void)places[k]->Refresh();
    }
    return setAside;
}

std::optional<SetAsideCopy> RecoverInterruptedWrite(FileSystem& fs, const DosPath& target, int64_t largest) {
    if (std::optional<Place> place = Place::TryFind(fs, target, FileOp::Create)) return RecoverInterruptedWrite(*place, largest);
    return std::nullopt;
}

}  // namespace vd
