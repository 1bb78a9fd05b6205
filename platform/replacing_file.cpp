#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vd {

namespace fs = std::filesystem;

namespace {

fs::path FollowLinks(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

HostFile CreateTemp(const DosPath& target, const fs::path& finalHost, fs::path& tempHost) {
    fs::path dir = finalHost.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern =
        (dir / (std::string(ReplacingFile::kTempPrefix) + finalHost.filename().string() + "-XXXXXX")).string();
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw DosError(DosCodeForOpenOf(DosPath{target.dosName, finalHost}, err), FileOp::Create, target.dosName,
                       finalHost.string(), std::strerror(err));
    }
    tempHost = pattern;
    ::close(fd);
    return HostFile::Create(DosPath{target.dosName, tempHost});
}

}  // namespace

ReplacingFile::ReplacingFile(const DosPath& target)
    : target_(target), finalHost_(FollowLinks(target.host)), temp_(CreateTemp(target, finalHost_, tempHost_)) {
    struct stat st;
    if (::stat(finalHost_.c_str(), &st) == 0) {
        // An existing directory, or a file we may not write, fails now as
        // creating it would, instead of being silently replaced.
        if (S_ISDIR(st.st_mode)) {
            ::unlink(tempHost_.c_str());
            throw DosError(kAccessDenied, FileOp::Create, target.dosName, finalHost_.string(), "Is a directory");
        }
        try {
            HostFile::OpenForWriting(DosPath{target.dosName, finalHost_});
        } catch (const DosError& error) {
            ::unlink(tempHost_.c_str());
            throw DosError(error.code(), FileOp::Create, error.dosName(), error.hostPath(), error.reason());
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) ::unlink(tempHost_.c_str());
}

void ReplacingFile::Commit(Durability durability) {
    struct stat st;
    mode_t mode = ::stat(finalHost_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(temp_.fd(), mode) != 0) {
        int err = errno;
        throw DosError(kAccessDenied, FileOp::Close, target_.dosName, tempHost_.string(), std::strerror(err));
    }
    temp_.Flush();
    temp_.Close();
    if (::rename(tempHost_.c_str(), finalHost_.c_str()) != 0) {
        int err = errno;
        throw DosError(DosCodeForRename(err), FileOp::Rename, target_.dosName, finalHost_.string(), std::strerror(err));
    }
    committed_ = true;
    if (durability == Durability::Contents) return;
    // The rename itself reaches the disk with the directory.
    int dirFd = ::open(finalHost_.parent_path().empty() ? "." : finalHost_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace vd
