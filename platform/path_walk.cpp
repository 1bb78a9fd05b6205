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

// Meant for a mode already known not to be a regular file: a regular one would get the last text
// as well.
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

// The error number comes in as an argument because the status calls here may overwrite errno. Only
// a refused permission gets an owner added: that of the entry if it can be looked at, else that of
// the directory.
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

// Compares byte by byte, so in the C locale only ASCII letters fold; accented letters in UTF-8
// must match exactly.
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
    PathWalk(FileSystem& fs, const DosPath& path, FileOp op, FinalLink final, WayWatcher* watcher,
             DirectoryHandles* handles)
        : fs_(fs), path_(path), op_(op), final_(final), watcher_(watcher), handles_(watcher ? nullptr : handles),
          place_(fs, path) {}

    Place Run() {
        if (watcher_) watcher_->Restart();
        const std::string text = path_.host.string();
        absolute_ = text.starts_with("/");
        parts_ = Components(text);
        named_ = absolute_ ? "/" : "";
        size_t from = 0;  // the path's own components behind the walk
        if (watcher_) Start(absolute_);
        else from = Resume();
        for (size_t k = from; k < parts_.size(); ++k) steps_.push_back({parts_[k], false, k});
        while (!steps_.empty() && !done_) {
            Step step = steps_.front();
            steps_.pop_front();
            const bool last = steps_.empty();
            if (step.name == "." && !last) continue;
            if (!step.fromLink) Hold(step.part);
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
        size_t part;    // which of the path's own components (when not from a link)
    };

    void Start(bool root) {
        here_ = root ? "/" : "";
        if (!root) {
            place_.dir_.reset();  // the current directory
            return;
        }
        if (handles_) {
            if (auto held = handles_->held_.find("/"); held != handles_->held_.end()) {
                place_.dir_ = held->second.dir;
                return;
            }
        }
        // The root as the kernel holds it for this process, which is what
        // "/" names, but through /proc: an emulator that lays the target's
        // libraries over "/" (qemu-user's -L) would hand out that overlay
        // for "/" itself and hide every real directory under it. Without
        // /proc, "/" it is.
        place_.dir_ = Opened(fs_.OpenAt(AT_FDCWD, "/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!place_.dir_ && errno == ENOENT) place_.dir_ = Opened(fs_.OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!place_.dir_) Fail(errno, "");
        if (handles_) handles_->held_["/"] = {place_.dir_, "/", "/", 0};
    }

    std::shared_ptr<const Descriptor> Opened(int fd) {
        if (fd < 0) return nullptr;
        return std::make_shared<const Descriptor>(fs_, fd);
    }

    // Names that the kernel's walk and ours take alike: no ".", "..".
    static bool Plain(const std::string& part) { return part != "." && part != ".."; }

    // The key of the directory that the first count components name.
    std::string KeyOf(size_t count) const {
        std::string key = absolute_ ? "/" : "";
        for (size_t k = 0; k < count; ++k) {
            if (k > 0) key += '/';
            key += parts_[k];
        }
        return key;
    }

    // Where the walk starts: the deepest directory on the way that is held
    // already, or the start of the path; then the directories still ahead,
    // up to the last component, in one call of the kernel's where it can.
    // The number of components that lie behind.
    size_t Resume() {
        const size_t directories = parts_.empty() ? 0 : parts_.size() - 1;
        size_t plain = 0;
        while (plain < directories && Plain(parts_[plain])) ++plain;
        size_t from = 0;
        if (handles_) {
            for (size_t count = plain; count > 0 && from == 0; --count) {
                auto held = handles_->held_.find(KeyOf(count));
                if (held == handles_->held_.end()) continue;
                place_.dir_ = held->second.dir;
                named_ = held->second.named;
                here_ = held->second.here;
                links_ = held->second.links;
                from = count;
            }
        }
        std::string rest;
        for (size_t k = from; k < plain; ++k) rest += (k > from ? "/" : "") + parts_[k];
        // From the root, the kernel's walk needs no handle on it.
        const bool fromRoot = from == 0 && absolute_ && !(handles_ && handles_->held_.contains("/"));
        if (from == 0 && !fromRoot) Start(absolute_);
        if (from == plain) {
            if (fromRoot) Start(true);
            return from;
        }
        std::shared_ptr<const Descriptor> dir = Opened(
            fs_.OpenWithoutLinks(fromRoot ? AT_FDCWD : place_.dirFd(), ((fromRoot ? "/" : "") + rest).c_str(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC));
        // Whatever the kernel could not do is walked, and fails, step by step.
        if (!dir) {
            if (fromRoot) Start(true);
            return from;
        }
        if (fromRoot) here_ = "/";
        place_.dir_ = std::move(dir);
        for (size_t k = from; k < plain; ++k) {
            Join(named_, parts_[k]);
            Join(here_, parts_[k]);
        }
        return plain;
    }

    // Keeps the directory the walk is in, about to take the path's own
    // component part, for the paths that share it.
    void Hold(size_t part) {
        if (!handles_ || part == 0 || !place_.dir_) return;
        for (size_t k = 0; k < part; ++k)
            if (!Plain(parts_[k])) return;
        handles_->held_.try_emplace(KeyOf(part), DirectoryHandles::Held{place_.dir_, named_, here_, links_});
    }

    static fs::path OrDot(const fs::path& path) { return path.empty() ? fs::path(".") : path; }
    static fs::path OrDot(const std::string& path) { return path.empty() ? fs::path(".") : fs::path(path); }

    // path / name, as std::filesystem::path joins them (no separator after
    // one that ends the path): kept as text while the walk goes on, made a
    // path once it is done.
    static void Join(std::string& path, const std::string& name) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
    }

    // The path as named, up to name (when it is one of the path's own) and
    // with the components still to come.
    fs::path NamedWithRest(const std::string& name) const {
        fs::path named(named_);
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
        // The two differ only after a link as the last component: shown_ stays the path as named,
        // where_ is the place the link led to.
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
        if (!step.fromLink) Join(named_, name);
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
        std::shared_ptr<const Descriptor> next =
            Opened(fs_.OpenAt(place_.dirFd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!next) {
            if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) throw Changed{};
            Fail(errno, "");
        }
        place_.dir_ = std::move(next);
        Join(here_, name);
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
        std::shared_ptr<const Descriptor> next = Opened(fs_.OpenAt(place_.dirFd(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!next) Fail(errno, "");
        place_.dir_ = std::move(next);
        Join(here_, name);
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
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) steps_.push_front({*it, true, 0});
        // A link to "/" itself: the last component is the root.
        if (parts.empty()) steps_.push_front({".", true, 0});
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
    DirectoryHandles* handles_;  // none for a watched walk
    Place place_;
    bool absolute_ = false;
    std::vector<std::string> parts_;  // the path's own components
    std::deque<Step> steps_;
    Step current_{"", false, 0};
    std::string named_;  // the path as named, in the letter case found
    std::string here_;   // the directory the walk is in, as walked (through links)
    fs::path at_;       // where a link as the last component led
    int links_ = 0;
    bool done_ = false;
    bool linkedAtEnd_ = false;
};

namespace {

Place FindFrom(FileSystem& fs, DirectoryHandles* handles, const DosPath& path, FileOp op, FinalLink final,
               WayWatcher* watcher) {
    for (int round = 0;; ++round) {
        try {
            return PathWalk(fs, path, op, final, watcher, handles).Run();
        } catch (const Changed&) {
            if (round == 3) {
                throw DosError::WithCode(op, path, kAccessDenied, "a directory on the way kept changing while it was opened");
            }
        }
    }
}

template <typename Find>
std::optional<Place> OrNothing(Find&& find) {
    try {
        return find();
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError&) {
        return std::nullopt;
    }
}

}  // namespace

Place Place::Find(FileSystem& fs, const DosPath& path, FileOp op, FinalLink final, WayWatcher* watcher) {
    return FindFrom(fs, nullptr, path, op, final, watcher);
}

std::optional<Place> Place::TryFind(FileSystem& fs, const DosPath& path, FileOp op) {
    return OrNothing([&] { return Find(fs, path, op); });
}

Place Place::Find(DirectoryHandles& handles, const DosPath& path, FileOp op, FinalLink final) {
    return FindFrom(handles.fileSystem(), &handles, path, op, final, nullptr);
}

std::optional<Place> Place::TryFind(DirectoryHandles& handles, const DosPath& path, FileOp op) {
    return OrNothing([&] { return Find(handles, path, op); });
}

int Place::OpenEntry(int flags, mode_t mode) const {
    int fd;
    do {
        // O_NONBLOCK keeps the open of a named pipe from waiting for its other end. O_NOFOLLOW
        // refuses a link put at the name after the walk looked.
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
    // Any other error says nothing about whether the entry is there, so exists_ keeps its earlier
    // value.
    if (err == ENOENT) exists_ = false;
    errno = err;
    return false;
}

Place Place::Again() const {
    Place again(*fs_, path_);
    again.dir_ = dir_;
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
