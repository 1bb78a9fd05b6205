/*
 * Passes file calls on to real_, but first records each one and lets a registered fault replace it
 * with -1 and a chosen errno. Faults are picked by kind of call and by file name; since most calls
 * carry only a descriptor, successful opens note the name in names_ and Close removes it. Injected
 * is the common gate that keeps the record and the counters. Faults and shrinks count only calls
 * made after they were registered, so they have to be set up before the code under test runs.
 */
#include "platform/faulty_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vd {

namespace {

// A path ending in a slash has an empty filename; the whole path then stands in, so that the call
// still has a name to match.
std::string LastComponent(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    return name.empty() ? path.string() : name;
}

// A substring test: "LASTCALL" matches LASTCALL.ASC and LASTCALL.ANS alike, and an empty pattern
// matches every name.
bool Matches(const std::string& pattern, const std::string& name) { return name.find(pattern) != std::string::npos; }

}  // namespace

// With nth 2 the first matching call passes, the second fails and the third passes again; with
// andLater the third and all later ones fail too. An err of 0 would never take effect, because
// Injected uses 0 for "no fault".
void FaultyFileSystem::Fail(FileCall call, std::string_view name, int nth, int err, bool andLater) {
    faults_.push_back(Fault{call, std::string(name), nth, err, andLater});
}

// Cuts the file to size bytes once the nth matching read has been done, so the reader holds data
// from before the cut and meets the shorter file on its next call.
void FaultyFileSystem::ShrinkAfterRead(std::string_view name, int nth, off_t size) {
    shrinks_.push_back(Shrink{std::string(name), nth, size});
}

// Calls that were made to fail are counted too, since Injected records before it decides.
int FaultyFileSystem::Count(FileCall call, std::string_view name) const {
    int count = 0;
    for (const auto& [seen, file] : calls_)
        if (seen == call && Matches(std::string(name), file)) ++count;
    return count;
}

int FaultyFileSystem::Injected(FileCall call, const std::string& name) {
    calls_.emplace_back(call, name);
    int err = 0;
    // The loop runs on after an error is found, so every matching fault counts this call. When
    // several are due at once, the one registered first supplies the errno.
    for (Fault& fault : faults_) {
        if (fault.call != call || !Matches(fault.name, name)) continue;
        ++fault.seen;
        if (err == 0 && (fault.seen == fault.nth || (fault.andLater && fault.seen > fault.nth))) err = fault.err;
    }
    return err;
}

// A descriptor not opened through this object has no name here, and only an empty pattern matches
// it.
std::string FaultyFileSystem::NameOf(int fd) const {
    auto it = names_.find(fd);
    return it == names_.end() ? std::string() : it->second;
}

int FaultyFileSystem::Opened(int fd, std::string name) {
    // Assignment, not insertion: the system reuses descriptor numbers, and an old name must not
    // stick to a new file.
    if (fd >= 0) names_[fd] = std::move(name);
    return fd;
}

int FaultyFileSystem::Open(const std::filesystem::path& path, int flags) {
    const std::string name = LastComponent(path);
    if (int err = Injected(FileCall::Open, name)) {
        errno = err;
        return -1;
    }
    return Opened(real_.Open(path, flags), name);
}

int FaultyFileSystem::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
    // "." is the directory itself, known by its own name.
    const std::string file = std::string(name) == "." ? NameOf(dirFd) : std::string(name);
    // The same call counts as Create or as Open depending on O_CREAT, so a fault on one leaves the
    // other alone.
    if (int err = Injected((flags & O_CREAT) != 0 ? FileCall::Create : FileCall::Open, file)) {
        errno = err;
        return -1;
    }
    return Opened(real_.OpenAt(dirFd, name, flags, mode), file);
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t size) {
    const std::string name = NameOf(fd);
    if (int err = Injected(FileCall::Read, name)) {
        errno = err;
        return -1;
    }
    ssize_t n = real_.Read(fd, buffer, size);
    for (Shrink& shrink : shrinks_) {
        // The order matters: seen advances only for a matching name. As it equals nth just once,
        // the file is cut a single time.
        if (!Matches(shrink.name, name) || ++shrink.seen != shrink.nth) continue;
        // Through the descriptor's own link, so the very file read is cut,
        // whatever its name is by now.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::truncate(self.c_str(), shrink.size) != 0) return -1;
    }
    return n;
}

ssize_t FaultyFileSystem::Write(int fd, const void* bytes, size_t size) {
    if (int err = Injected(FileCall::Write, NameOf(fd))) {
        errno = err;
        return -1;
    }
    return real_.Write(fd, bytes, size);
}

int FaultyFileSystem::Flush(int fd) {
    if (int err = Injected(FileCall::Flush, NameOf(fd))) {
        errno = err;
        return -1;
    }
    return real_.Flush(fd);
}

int FaultyFileSystem::Status(int fd, struct stat& st) {
    if (int err = Injected(FileCall::Size, NameOf(fd))) {
        errno = err;
        return -1;
    }
    return real_.Status(fd, st);
}

int FaultyFileSystem::StatusAt(int dirFd, const char* name, struct stat& st, int flags) {
    // The name is matched as given; "." is not replaced by the directory's name here as it is in
    // OpenAt.
    if (int err = Injected(FileCall::Stat, name)) {
        errno = err;
        return -1;
    }
    return real_.StatusAt(dirFd, name, st, flags);
}

int FaultyFileSystem::Stat(const std::filesystem::path& path, struct stat& st) {
    if (int err = Injected(FileCall::Stat, LastComponent(path))) {
        errno = err;
        return -1;
    }
    return real_.Stat(path, st);
}

int FaultyFileSystem::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) {
    // Only the old name is matched; a fault registered for the new name does not fire.
    if (int err = Injected(FileCall::Rename, LastComponent(from))) {
        errno = err;
        return -1;
    }
    return real_.RenameAt(fromDirFd, from, toDirFd, to, flags);
}

int FaultyFileSystem::Lock(int fd, int operation) {
    if (int err = Injected(FileCall::Lock, NameOf(fd))) {
        errno = err;
        return -1;
    }
    return real_.Lock(fd, operation);
}

int FaultyFileSystem::List(int dirFd, std::vector<std::string>& names) {
    if (int err = Injected(FileCall::List, NameOf(dirFd))) {
        errno = err;
        return -1;
    }
    return real_.List(dirFd, names);
}

int FaultyFileSystem::Close(int fd) {
    const std::string name = NameOf(fd);
    // Forgotten before the real close, after which the number may be given to another file.
    names_.erase(fd);
    const int err = Injected(FileCall::Close, name);
    // The real close happens even when a failure is injected, so no descriptor leaks. errno is set
    // afterwards, where the real call can no longer overwrite it.
    const int result = real_.Close(fd);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return result;
}

}  // namespace vd
