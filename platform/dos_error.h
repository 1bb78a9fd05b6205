#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/text_out.h"

namespace vd {

// The DOS error numbers our programs exit with after a failed file operation.
enum DosErrorCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kReadPastEnd = 100,
    kDiskWriteFailure = 101,
};

// Which operation failed; shown as the code location of the runtime error line.
enum class FileOp : uint16_t {
    Open = 0x0010,
    Create = 0x0020,
    Read = 0x0030,
    Write = 0x0040,
    Close = 0x0050,
    Rename = 0x0060,
    Size = 0x0070,
    Flush = 0x0080,
    RunAs = 0x0090,  // taking the rights of the board's owner
};

// A failed file operation. Thrown from the file layer; each program's main
// turns it into the runtime error line, a line naming the file, and the
// error number as the exit code.
class DosError : public std::exception {
public:
    DosError(int code, FileOp op, std::string dosName, std::string hostPath, std::string reason);

    // What every file operation that fails throws: op met errno err on the
    // file at path. The exit code is the DOS error number that op's kind
    // gives err (DosCodeFor); the reason is the host's words for err
    // unless one that says more is given.
    static DosError FromErrno(FileOp op, const DosPath& path, int err, std::string reason = {});
    // The same for a failure that is no errno of the host's (a file cut
    // short, a device that takes no data): its DOS error number and why.
    static DosError WithCode(FileOp op, const DosPath& path, int code, std::string reason);

    int code() const { return code_; }
    FileOp op() const { return op_; }
    const std::string& dosName() const { return dosName_; }
    const std::string& hostPath() const { return hostPath_; }
    const std::string& reason() const { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    int code_;
    FileOp op_;
    std::string dosName_;
    std::string hostPath_;
    std::string reason_;
};

// errno after a failed open or create, as a DOS error number. A missing
// file whose directory is missing too is "path not found".
int DosCodeForOpen(int err, bool directoryExists);
// errno after a failed write, close or flush.
int DosCodeForWrite(int err);
// errno after a failed rename.
int DosCodeForRename(int err);
// errno after op failed, by op's kind: an open or create, a write (flush,
// close), a rename, a read (past the end, unless it met a directory), a
// size (access denied).
int DosCodeFor(FileOp op, int err);

// UTF-8 text with its control characters (C0, DEL and C1) and stray bytes
// written as \x1b or \u009b, for a message on the sysop's terminal.
std::string EscapeControls(std::string_view text);

// "Runtime error 002 at 0000:0010." and the line that names the file.
void ReportRuntimeError(const DosError& error, TextOut out);

}  // namespace vd
