/*
 * Stands between the code under test and another FileSystem, logging each operation and failing
 * the chosen ones with a chosen errno. An operation is tied to a file by the last component of its
 * path or, given a descriptor, by the name noted when that descriptor was opened through this
 * object. An injected error returns -1 without reaching the underlying file system, except in
 * Close. One mutex guards the log, the names and the counters; registering a fault or a cut takes
 * no lock, so that has to be done before other threads use the object.
 */
#include "tests/support/faulty_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vd::test {

namespace {

// "txt/LASTCALL.ASC" gives "LASTCALL.ASC"; a path ending in a slash has nothing after it and is
// kept whole, so "/" stays "/".
std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

bool Matches(const std::string& pattern, const std::string& name) { return name.find(pattern) != std::string::npos; }

}  // namespace

// Counting starts at registration: earlier calls do not count towards nth. With nth 0 the fault
// never fires, unless andLater is set, when it hits every matching call.
void FaultyFileSystem::Fail(FileCall call, std::string_view name, int nth, int err, bool andLater) {
    faults_.push_back(Fault{call, std::string(name), nth, err, andLater});
}

void FaultyFileSystem::ShrinkAfterRead(std::string_view name, int nth, off_t size) {
    shrinks_.push_back(Shrink{std::string(name), nth, size});
}

int FaultyFileSystem::Count(FileCall call, std::string_view name) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [seen, file] : calls_)
        if (seen == call && Matches(std::string(name), file)) ++count;
    return count;
}

// Returns a copy made under the lock, so a caller can walk it while other threads go on adding
// calls.
std::vector<std::pair<FileCall, std::string>> FaultyFileSystem::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Totals are kept by last component, so files of the same name in different directories add up
// together.
int64_t FaultyFileSystem::BytesRead(std::string_view name) const {
    std::lock_guard lock(mutex_);
    int64_t bytes = 0;
    for (const auto& [file, count] : bytesRead_)
        if (Matches(std::string(name), file)) bytes += count;
    return bytes;
}

int FaultyFileSystem::Injected(FileCall call, const std::string& name) {
    std::lock_guard lock(mutex_);
    // Logged before any fault is looked up, which is why failed calls show up in Count and Calls
    // too.
    calls_.emplace_back(call, name);
    int err = 0;
    for (Fault& fault : faults_) {
        if (fault.call != call || !Matches(fault.name, name)) continue;
        // Every matching fault counts the call, even when an earlier one has already supplied the
        // error. With faults on the first and the second write, the first write fails by one and
        // still counts for the other, which then fails the second. If two are due at once, the one
        // registered first gives the error.
        ++fault.seen;
        if (err == 0 && (fault.seen == fault.nth || (fault.andLater && fault.seen > fault.nth))) err = fault.err;
    }
    return err;
}

// A descriptor not opened through this object, AT_FDCWD among them, has an empty name, which only
// an empty pattern matches.
std::string FaultyFileSystem::NameOf(int fd) const {
    std::lock_guard lock(mutex_);
    auto it = names_.find(fd);
    return it == names_.end() ? std::string() : it->second;
}

int FaultyFileSystem::Opened(int fd, std::string name) {
    std::lock_guard lock(mutex_);
    // A failed open leaves no entry; a descriptor number the system hands out again takes the new
    // file's name.
    if (fd >= 0) names_[fd] = std::move(name);
    return fd;
}

// The return type follows the wrapped call, so int, ssize_t and off_t operations share this one
// path.
template <typename Call>
auto FaultyFileSystem::OnDescriptor(FileCall call, int fd, Call&& pass) -> decltype(pass()) {
    // NameOf has released the mutex by the time Injected takes it. The mutex is not recursive, so
    // no helper here may call another locking one while holding it.
    if (int err = Injected(call, NameOf(fd))) {
        errno = err;
        return -1;
    }
    return pass();
}

int FaultyFileSystem::OpenAt(int dirFd, const char* name, int flags, mode_t mode) {
    // "." is the directory itself, known by its own name.
    const std::string file = std::string(name) == "." ? NameOf(dirFd) : LastComponent(name);
    // The flag alone decides the kind: an open with O_CREAT counts as Create even if the file
    // exists already.
    if (int err = Injected((flags & O_CREAT) != 0 ? FileCall::Create : FileCall::Open, file)) {
        errno = err;
        return -1;
    }
    return Opened(real_.OpenAt(dirFd, name, flags, mode), file);
}

int FaultyFileSystem::OpenWithoutLinks(int dirFd, const char* path, int flags) {
    const std::string file = LastComponent(path);
    if (int err = Injected(FileCall::Resolve, file)) {
        errno = err;
        return -1;
    }
    return Opened(real_.OpenWithoutLinks(dirFd, path, flags), file);
}

void FaultyFileSystem::CutAfterRead(int fd, const std::string& name, ssize_t bytes) {
    std::lock_guard lock(mutex_);
    // Only positive results are added: 0 is the end of the file and -1 an error.
    if (bytes > 0) bytesRead_[name] += bytes;
    for (Shrink& shrink : shrinks_) {
        // The counter moves only on a name match, and passes nth once, so each cut happens a
        // single time. A read that returned 0 or failed in the underlying file system counts as
        // well; one failed by injection never gets here.
        if (!Matches(shrink.name, name) || ++shrink.seen != shrink.nth) continue;
        // Through the descriptor's own link, so the very file read is cut,
        // whatever its name is by now.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        (void)::truncate(self.c_str(), shrink.size);
    }
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t size) {
    const std::string name = NameOf(fd);
    if (int err = Injected(FileCall::Read, name)) {
        errno = err;
        return -1;
    }
    ssize_t n = real_.Read(fd, buffer, size);
    // The buffer is filled by now, so this read still returns the old bytes and the shorter file
    // shows from the next call on.
    CutAfterRead(fd, name, n);
    return n;
}

// Shares its count with Read: one sequential and one positioned read of a file are its first and
// second.
ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    const std::string name = NameOf(fd);
    if (int err = Injected(FileCall::Read, name)) {
        errno = err;
        return -1;
    }
    ssize_t n = real_.ReadAt(fd, buffer, size, offset);
    CutAfterRead(fd, name, n);
    return n;
}

ssize_t FaultyFileSystem::Write(int fd, const void* bytes, size_t size) {
    return OnDescriptor(FileCall::Write, fd, [&] { return real_.Write(fd, bytes, size); });
}

ssize_t FaultyFileSystem::WriteAt(int fd, const void* bytes, size_t size, off_t offset) {
    return OnDescriptor(FileCall::Write, fd, [&] { return real_.WriteAt(fd, bytes, size, offset); });
}

int FaultyFileSystem::Flush(int fd) {
    return OnDescriptor(FileCall::Flush, fd, [&] { return real_.Flush(fd); });
}

int FaultyFileSystem::StartWriteback(int fd) {
    return OnDescriptor(FileCall::Writeback, fd, [&] { return real_.StartWriteback(fd); });
}

int FaultyFileSystem::Status(int fd, struct stat& st) {
    return OnDescriptor(FileCall::Size, fd, [&] { return real_.Status(fd, st); });
}

int FaultyFileSystem::StatusAt(int dirFd, const char* name, struct stat& st, int flags) {
    if (int err = Injected(FileCall::Stat, std::string(name) == "." ? NameOf(dirFd) : LastComponent(name))) {
        errno = err;
        return -1;
    }
    return real_.StatusAt(dirFd, name, st, flags);
}

// Descriptors keep the name they were opened under, so one open on a renamed temporary is still
// matched by the temporary's name.
int FaultyFileSystem::RenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, unsigned flags) {
    if (int err = Injected(FileCall::Rename, LastComponent(from))) {
        errno = err;
        return -1;
    }
    return real_.RenameAt(fromDirFd, from, toDirFd, to, flags);
}

int FaultyFileSystem::LinkAt(int fromDirFd, const char* from, int toDirFd, const char* to) {
    if (int err = Injected(FileCall::Link, LastComponent(from))) {
        errno = err;
        return -1;
    }
    return real_.LinkAt(fromDirFd, from, toDirFd, to);
}

int FaultyFileSystem::UnlinkAt(int dirFd, const char* name, int flags) {
    if (int err = Injected(FileCall::Unlink, LastComponent(name))) {
        errno = err;
        return -1;
    }
    return real_.UnlinkAt(dirFd, name, flags);
}

// On an injected error target is left as the caller passed it.
int FaultyFileSystem::ReadLinkAt(int dirFd, const char* name, std::string& target) {
    if (int err = Injected(FileCall::ReadLink, LastComponent(name))) {
        errno = err;
        return -1;
    }
    return real_.ReadLinkAt(dirFd, name, target);
}

int FaultyFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
    return OnDescriptor(FileCall::Chown, fd, [&] { return real_.ChangeOwner(fd, owner, group); });
}

int FaultyFileSystem::ChangeMode(int fd, mode_t mode) {
    return OnDescriptor(FileCall::Chmod, fd, [&] { return real_.ChangeMode(fd, mode); });
}

int FaultyFileSystem::Truncate(int fd, off_t length) {
    return OnDescriptor(FileCall::Truncate, fd, [&] { return real_.Truncate(fd, length); });
}

int FaultyFileSystem::SetNonBlocking(int fd, bool on) {
    return OnDescriptor(FileCall::Blocking, fd, [&] { return real_.SetNonBlocking(fd, on); });
}

int FaultyFileSystem::WaitWritable(int fd, int timeoutMs) {
    return OnDescriptor(FileCall::Wait, fd, [&] { return real_.WaitWritable(fd, timeoutMs); });
}

off_t FaultyFileSystem::NextData(int fd, off_t from) {
    return OnDescriptor(FileCall::Seek, fd, [&] { return real_.NextData(fd, from); });
}

ssize_t FaultyFileSystem::AttributeSize(int fd, const char* name) {
    return OnDescriptor(FileCall::Attribute, fd, [&] { return real_.AttributeSize(fd, name); });
}

// Counted together with AttributeSize: where a caller asks for the size and then the value, the
// value is the second call.
ssize_t FaultyFileSystem::ReadAttribute(int fd, const char* name, std::string& value) {
    return OnDescriptor(FileCall::Attribute, fd, [&] { return real_.ReadAttribute(fd, name, value); });
}

// Matched by the name dirFd was opened under, so the directory must have been opened through this
// object to be picked by name.
int FaultyFileSystem::FileSystemTypeAt(int dirFd, long& type) {
    return OnDescriptor(FileCall::FsType, dirFd, [&] { return real_.FileSystemTypeAt(dirFd, type); });
}

int FaultyFileSystem::Lock(int fd, int operation) {
    return OnDescriptor(FileCall::Lock, fd, [&] { return real_.Lock(fd, operation); });
}

int FaultyFileSystem::LockRange(int fd, short type, off_t start, off_t length) {
    return OnDescriptor(FileCall::Lock, fd, [&] { return real_.LockRange(fd, type, start, length); });
}

int FaultyFileSystem::List(int dirFd, std::vector<std::string>& names) {
    return OnDescriptor(FileCall::List, dirFd, [&] { return real_.List(dirFd, names); });
}

int FaultyFileSystem::Close(int fd) {
    // Looked up first, as the entry is gone by the time the call is logged.
    const std::string name = NameOf(fd);
    {
        std::lock_guard lock(mutex_);
        // Erased before the real close: once that frees the number, another thread's open may get
        // it, and a later erase would drop the new file's name.
        names_.erase(fd);
    }
    const int err = Injected(FileCall::Close, name);
    const int result = real_.Close(fd);
    // Set after the real close, so that the injected error is the one the caller sees in errno.
    if (err != 0) {
        errno = err;
        return -1;
    }
    return result;
}

}  // namespace vd::test
