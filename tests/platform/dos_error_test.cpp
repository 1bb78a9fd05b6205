// The host's errno after a failed file operation, as the DOS error number
// the programs exit with.

#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

namespace vd {
namespace {

struct ErrnoRow {
    int err;
    // The second argument of DosCodeForOpen chooses between the first two columns: true when the
    // directory of the file is there, false when it is not. In these rows it matters for ENOENT
    // alone, which is 2 (file missing) in the first case and 3 (path missing) in the second.
    int open, openNoDirectory, write, rename;
};

// A failed write is 101 unless access was refused (EACCES, EPERM, EROFS), which stays 5. A rename
// keeps 2 and 3 for ENOENT and ENOTDIR and 101 for a full disk or quota; the other rows fall to 5.
TEST(DosErrorMap, EachHostErrorHasItsDosNumber) {
    const std::vector<ErrnoRow> rows = {
        //  errno        open  open, no dir  write  rename
        {ENOENT, 2, 3, 101, 2},
        {ENOTDIR, 3, 3, 101, 3},
        {ENAMETOOLONG, 3, 3, 101, 5},
        {ELOOP, 3, 3, 101, 5},
        {EMFILE, 4, 4, 101, 5},
        {ENFILE, 4, 4, 101, 5},
        {EACCES, 5, 5, 5, 5},
        {EPERM, 5, 5, 5, 5},
        {EROFS, 5, 5, 5, 5},
        {EISDIR, 5, 5, 101, 5},
        {ETXTBSY, 5, 5, 101, 5},
        {EEXIST, 5, 5, 101, 5},
        {EXDEV, 5, 5, 101, 5},
        {ENOSPC, 101, 101, 101, 101},
        {EDQUOT, 101, 101, 101, 101},
        {EFBIG, 101, 101, 101, 5},
        {EIO, 5, 5, 101, 5},
    };
    for (const ErrnoRow& row : rows) {
        SCOPED_TRACE(std::strerror(row.err));
        EXPECT_EQ(DosCodeForOpen(row.err, true), row.open);
        EXPECT_EQ(DosCodeForOpen(row.err, false), row.openNoDirectory);
        EXPECT_EQ(DosCodeForWrite(row.err), row.write);
        EXPECT_EQ(DosCodeForRename(row.err), row.rename);
    }
}

// The number is padded to three digits, and the address after it depends on the operation: 0010
// for open, 0020 for create, 0030 for read. The host path in brackets is left out when it is empty
// or equal to the DOS name. Names are code page 437 inside the error and UTF-8 in the report, so
// byte 0x81 comes out as C3 BC.
TEST(DosErrorMap, TheReportNamesTheNumberTheOperationAndTheFile) {
    struct Row {
        DosError error;
        const char* lines;
    };
    const std::vector<Row> rows = {
        {DosError(2, FileOp::Open, "C:\\EZY\\TODAY.BBS", "/srv/bbs/EZY/TODAY.BBS", "No such file or directory"),
         "Runtime error 002 at 0000:0010.\n"
         "Cannot open C:\\EZY\\TODAY.BBS (/srv/bbs/EZY/TODAY.BBS): No such file or directory\n"},
        {DosError(101, FileOp::Write, "LASTCALL.ASC", "LASTCALL.ASC", "No space left on device"),
         "Runtime error 101 at 0000:0040.\nCannot write LASTCALL.ASC: No space left on device\n"},
        {DosError(3, FileOp::Create, "D:\\X", "", "drive D: is not mapped"),
         "Runtime error 003 at 0000:0020.\nCannot create D:\\X: drive D: is not mapped\n"},
        {DosError(5, FileOp::Rename, "VARDO.CFG", "/tmp/VARDO.CFG", "File exists"),
         "Runtime error 005 at 0000:0060.\nCannot rename VARDO.CFG (/tmp/VARDO.CFG): File exists\n"},
        {DosError(100, FileOp::Read, "M\x81LLER", "", "short"),
         "Runtime error 100 at 0000:0030.\nCannot read M\xC3\xBCLLER: short\n"},
    };
    for (const Row& row : rows) {
        std::ostringstream out;
        ReportRuntimeError(row.error, out);
        EXPECT_EQ(out.str(), row.lines);
    }
}

}  // namespace
}  // namespace vd
