#pragma once

// What VARDO.CFG holds. Release 0.31 kept a text configuration under the
// same name, one value a line; no file says which it is, so it is told from
// its first bytes, by one test that vdconv (which converts only the text)
// and vardo and vdconfig (which read only the record) share.
//
// The test reads the first bytes as the record's five directories: each
// length byte at most 60, and no line feed (alone or after a CR) or Ctrl-Z
// in the text it counts. A 0.31 file begins with its first directory line,
// so for a DOS directory that first byte is a letter or a backslash (65 or
// more) and the test fails at once; one beginning with "/", "." or a blank
// would need a first line of 47 characters or more, and four more lines as
// unlikely, to pass. A lone CR is no line end here: a damaged or crafted
// record may hold one, and is still read as the record it is.
//
// A record that fails the test anyway (a line feed in a directory, a
// length byte above 60) is still a record when it holds a NUL with other
// bytes after it, as every record does that was made new: the places after
// a short directory's text are NULs. A text has none, but at most some
// padding at its end from a copy made in whole blocks.

#include <optional>
#include <string>
#include <string_view>

#include "common/config_record.h"
#include "platform/result.h"

namespace vd {

class FileSystem;
class HostFile;

enum class ConfigContents {
    Record,   // a whole record (any bytes after it are not looked at)
    OldText,  // the text configuration of release 0.31
    Short,    // less than a record, with nothing in it that says text: an empty or cut record
};

// head: the file's first bytes, as many as a record has where the file is
// that long.
ConfigContents ClassifyConfigContents(std::string_view head);

// The exit code and the line on standard error of vardo and vdconfig when
// VARDO.CFG is still the 0.31 text: they stop before touching anything.
inline constexpr int kExitOldTextConfig = 65;
inline constexpr std::string_view kOldTextConfigMessage =
    "VARDO.CFG is a text configuration of release 0.31: convert it with vdconv";

// The first record of the open file, read as ReadConfigBytes reads it (a
// file shorter than a record fails with kReadPastEnd), or nothing when the
// file holds the 0.31 text. The file is closed.
std::optional<ConfigRecord::Bytes> ReadConfigUnlessOldText(HostFile& file);

// True when the file (VARDO.CFG opened, or why it could not be) holds the
// 0.31 text, for a program that reads it later in its own way (vdconfig).
// Never fails: a file that cannot be opened or read is left to the load
// that comes next.
bool HoldsOldTextConfig(Result<HostFile> file);

// The directory VARDO.CFG is looked for in, for a message that says where:
// the current directory's path (UTF-8, control characters escaped).
std::string ConfigDirectoryText();

}  // namespace vd
