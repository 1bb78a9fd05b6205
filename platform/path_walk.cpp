#include "platform/path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "platform/user_names.h"

namespace vd {

namespace fs = std::filesystem;

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string NotAFileReason(mode_t mode) {
    return S_ISDIR(mode) ? std::string("Is a directory") : "it is " + KindOfFile(mode) + ", not a file";
}

void ThrowIfNotTrusted(const struct stat& link, FileOp op, const DosPath& at) {
    if (link.st_uid == 0 || link.st_uid == ::geteuid()) return;
    throw LinkRefused(DosError::WithCode(op, at, kAccessDenied,
                                         "a symbolic link owned by " + AccountNameAndId(link.st_uid) +
                                             "; only links of root or of the user running this program are followed"));
}

std::string ReasonFor(FileSystem& fs, int dirFd, const std::string& name, int err) {
    std::string reason = std::strerror(err);
    if (err != EACCES && err != EPERM) return reason;
    struct stat st;
    if (!name.empty() && name != "." && fs.StatusAt(dirFd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0)
        return reason + ": " + OwnedByAndRunningAs(st.st_uid);
    if (fs.StatusAt(dirFd, ".", st, 0) == 0) return reason + ": directory " + OwnedByAndRunningAs(st.st_uid);
    return reason;
}

namespace {

// The kernel's own limit on links in a row.
constexpr int kMaxLinks = 40;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A host path's components: only "/" separates them on the host.
std::vector<std::string> Components(const std::string& path) { return SplitPath(path, "/"); }

// The way changed under the walk (a directory became something else
// between the look and the open): the walk starts again.
struct Changed {};

}  // namespace

// One walk along a path; Find repeats it when the way changes under it.
class PathWalk {
public:
    PathWalk(FileSystem& fs, const DosPath& path, FileOp op, FinalLink final, WayWatcher* watcher)
        : fs_(fs), path_(path), op_(op), final_(final), watcher_(watcher), place_(fs, path) {}

    Place Run() {
        if (watcher_) watcher_->Restart();
        const std::string text = path_.host.string();
        const bool absolute = text.starts_with("/");
        Start(absolute);
        named_ = absolute ? fs::path("/") : fs::path();
        for (const std::string& part : Components(text)) steps_.push_back({part, false});
        while (!steps_.empty() && !done_) {
            Step step = steps_.front();
            steps_.pop_front();
            const bool last = steps_.empty();
            if (step.name == "." && !last) continue;
            Take(step, last);
        }
        if (!done_) {
            // Nothing named but a directory ("", ".", "/"): the place is that
            // directory itself.
            if (fs_.StatusAt(place_.dirFd(), ".", place_.status_, 0) != 0) Fail(errno, ".");
            Finish(".", true);
        }
        return std::move(place_);
    }

private:
    struct Step {
        std::string name;
        bool fromLink;  // a component of a link's target: taken as written
    };

    void Start(bool root) {
        here_ = root ? fs::path("/") : fs::path();
        if (!root) {
            place_.dir_ = Descriptor(fs_, -1);  // the current directory
            return;
        }
        // The root as the kernel holds it for this process, which is what
        // "/" names, but through /proc: an emulator that lays the target's
        // libraries over "/" (qemu-user's -L) would hand out that overlay
        // for "/" itself and hide every real directory under it. Without
        // /proc, "/" it is.
        place_.dir_ = Descriptor(fs_, fs_.OpenAt(AT_FDCWD, "/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!place_.dir_.valid() && errno == ENOENT)
            place_.dir_ = Descriptor(fs_, fs_.OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!place_.dir_.valid()) Fail(errno, "");
    }

    static fs::path OrDot(const fs::path& path) { return path.empty() ? fs::path(".") : path; }

    // The path as named, up to name (when it is one of the path's own) and
    // with the components still to come.
    fs::path NamedWithRest(const std::string& name) const {
        fs::path named = named_;
        if (!name.empty() && name != "." && !current_.fromLink) named /= name;
        for (const Step& step : steps_)
            if (!step.fromLink) named /= step.name;
        return OrDot(named);
    }

    [[noreturn]] void Fail(int err, const std::string& name) {
        const int code = err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG
                             ? kPathNotFound
                             : DosCodeForOpen(err, true);
        throw DosError::WithCode(op_, DosPath{path_.dosName, NamedWithRest(name)}, code, ReasonFor(fs_, place_.dirFd(), name, err));
    }

    void Finish(const std::string& name, bool exists) {
        place_.name_ = name;
        place_.shown_ = OrDot(named_);
        place_.where_ = linkedAtEnd_ ? at_ : place_.shown_;
        place_.exists_ = exists;
        done_ = true;
    }

    std::optional<std::string> MatchIgnoringCase(const std::string& name) {
        std::vector<std::string> entries;
        if (fs_.List(place_.dirFd(), entries) != 0) return std::nullopt;
        std::optional<std::string> best;
        // The smallest such name, so the choice does not depend on the
        // directory's order.
        for (const std::string& entry : entries)
            if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
        return best;
    }

    void Take(const Step& step, bool last) {
        current_ = step;
        std::string name = step.name;
        struct stat st;
        int err = fs_.StatusAt(place_.dirFd(), name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (err == ENOENT && !step.fromLink && name != "..") {
            if (auto match = MatchIgnoringCase(name)) {
                name = *match;
                err = fs_.StatusAt(place_.dirFd(), name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
            }
        }
        if (watcher_) watcher_->Step(place_.dirFd(), OrDot(here_), name, err == 0 ? &st : nullptr);
        if (err != 0 && !(err == ENOENT && last)) Fail(err, name);
        if (!step.fromLink) named_ /= name;
        if (err != 0) {
            Finish(name, false);
            return;
        }
        if (S_ISLNK(st.st_mode) && (!last || final_ == FinalLink::Follow)) {
            if (OnProcFileSystem()) FollowKernelLink(name, st, last);
            else FollowLink(name, st, last);
            return;
        }
        if (last) {
            place_.status_ = st;
            Finish(name, true);
            return;
        }
        if (!S_ISDIR(st.st_mode)) Fail(ENOTDIR, "");
        Descriptor next(fs_, fs_.OpenAt(place_.dirFd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!next.valid()) {
            if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) throw Changed{};
            Fail(errno, "");
        }
        place_.dir_ = std::move(next);
        here_ /= name;
    }

    bool OnProcFileSystem() {
        constexpr long kProcSuperMagic = 0x9fa0;
        long type = 0;
        return fs_.FileSystemTypeAt(place_.dirFd(), type) == 0 && type == kProcSuperMagic;
    }

    void FollowKernelLink(const std::string& name, const struct stat& st, bool last) {
        const fs::path linkAt = linkedAtEnd_ ? at_ : OrDot(named_);
        ThrowIfNotTrusted(st, op_, DosPath{path_.dosName, linkAt});
        if (++links_ > kMaxLinks) Fail(ELOOP, "");
        if (last) {
            if (fs_.StatusAt(place_.dirFd(), name.c_str(), place_.status_, 0) != 0) Fail(errno, "");
            place_.kernelLink_ = true;
            Finish(name, true);
            return;
        }
        Descriptor next(fs_, fs_.OpenAt(place_.dirFd(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!next.valid()) Fail(errno, "");
        place_.dir_ = std::move(next);
        here_ /= name;
    }

    void FollowLink(const std::string& name, const struct stat& st, bool last) {
        // Where the link lies, as far as the path shows it.
        const fs::path linkAt = linkedAtEnd_ ? at_ : OrDot(named_);
        ThrowIfNotTrusted(st, op_, DosPath{path_.dosName, linkAt});
        if (++links_ > kMaxLinks) Fail(ELOOP, "");
        std::string target;
        if (fs_.ReadLinkAt(place_.dirFd(), name.c_str(), target) != 0) Fail(errno, "");
        if (target.empty()) Fail(ENOENT, "");
        const std::vector<std::string> parts = Components(target);
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) steps_.push_front({*it, true});
        // A link to "/" itself: the last component is the root.
        if (parts.empty()) steps_.push_front({".", true});
        if (last) {
            // What is written goes where the link leads; messages about the
            // writing name that place.
            at_ = target.starts_with("/") ? fs::path(target) : linkAt.parent_path() / target;
            linkedAtEnd_ = true;
        }
        if (target.starts_with("/")) Start(true);
    }

    FileSystem& fs_;
    const DosPath& path_;
    FileOp op_;
    FinalLink final_;
    WayWatcher* watcher_;
    Place place_;
    std::deque<Step> steps_;
    Step current_{"", false};
    fs::path named_;    // the path as named, in the letter case found
    fs::path here_;     // the directory the walk is in, as walked (through links)
    fs::path at_;       // where a link as the last component led
    int links_ = 0;
    bool done_ = false;
    bool linkedAtEnd_ = false;
};

Place Place::Find(FileSystem& fs, const DosPath& path, FileOp op, FinalLink final, WayWatcher* watcher) {
    for (int round = 0;; ++round) {
        try {
            return PathWalk(fs, path, op, final, watcher).Run();
        } catch (const Changed&) {
            if (round == 3) {
                throw DosError::WithCode(op, path, kAccessDenied, "a directory on the way kept changing while it was opened");
            }
        }
    }
}

std::optional<Place> Place::TryFind(FileSystem& fs, const DosPath& path, FileOp op) {
    try {
        return Find(fs, path, op);
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError&) {
        return std::nullopt;
    }
}

int Place::OpenEntry(int flags, mode_t mode) const {
    int fd;
    do {
        fd = fs_->OpenAt(dirFd(), name_.c_str(), flags | (kernelLink_ ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Place::Refresh() {
    if (fs_->StatusAt(dirFd(), name_.c_str(), status_, kernelLink_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
        exists_ = true;
        return true;
    }
    const int err = errno;
    if (err == ENOENT) exists_ = false;
    errno = err;
    return false;
}

Place Place::Again() const {
    Place again(*fs_, path_);
    if (dir_.valid()) {
        again.dir_ = Descriptor(*fs_, fs_->OpenAt(dir_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!again.dir_.valid()) throw DosError::FromErrno(FileOp::Open, DosPath{path_.dosName, shown_}, errno);
    }
    again.name_ = name_;
    again.shown_ = shown_;
    again.where_ = where_;
    again.kernelLink_ = kernelLink_;
    // Looked at afresh: a file made or removed since counts as it is now.
    (void)again.Refresh();
    return again;
}

DosError Place::Error(FileOp op, int err, const fs::path& host) const {
    return DosError::FromErrno(op, DosPath{path_.dosName, host}, err, ReasonFor(*fs_, dirFd(), name_, err));
}

}  // namespace vd
