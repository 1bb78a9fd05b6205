#include "platform/dos_error.h"

#include <cerrno>
#include <cstdio>
#include <ostream>

#include "platform/cp437.h"

namespace vd {

DosError::DosError(int code, FileOp op, std::string dosName, std::string hostPath, std::string reason)
    : code_(code), op_(op), dosName_(std::move(dosName)), hostPath_(std::move(hostPath)), reason_(std::move(reason)) {}

int DosCodeForOpen(int err, bool directoryExists) {
    switch (err) {
    case ENOENT: return directoryExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteFailure;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
    }
}

int DosCodeForWrite(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    default: return kDiskWriteFailure;  // ENOSPC, EFBIG, EDQUOT, EIO, a short write
    }
}

int DosCodeForRename(int err) {
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENOSPC:
    case EDQUOT: return kDiskWriteFailure;
    default: return kAccessDenied;  // EEXIST (never replace), EACCES, EXDEV, ...
    }
}

namespace {

const char* OpName(FileOp op) {
    switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Create: return "create";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Size: return "size";
    case FileOp::Flush: return "flush";
    }
    return "access";
}

}  // namespace

void ReportRuntimeError(const DosError& error, std::ostream& out) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.", error.code() % 1000,
                  static_cast<unsigned>(error.op()));
    out << line << "\n";
    out << "Cannot " << OpName(error.op()) << " " << Cp437ToUtf8(error.dosName());
    if (!error.hostPath().empty() && error.hostPath() != error.dosName()) out << " (" << error.hostPath() << ")";
    out << ": " << error.reason() << "\n";
    out.flush();
}

}  // namespace vd
