#pragma once

// A readable description of a BBS's files, for sample data, test fixtures
// and for looking into a real system's files.
//
//   # a comment; blank lines are ignored
//   release 1.48                    the host release of the records that follow
//                                   (1.02 until a release line says otherwise)
//   [TODAY.BBS]                     one line per call (YESTER.BBS alike)
//   node=1 name="Ann Smith" alias="Annie" location="Oslo" baud=2400 logon=905 logoff=1010 activity=NU-R----
//   trailing=50                     50 zero bytes after the records (a torn record)
//   [USERS.BBS]                     one line per user; writes USERS.BBS and USERSEXT.BBS
//   flags=0x10 messages=12 uploads=3 downloads=7 uploadkb=250 downloadkb=1200
//   username="Sysop" flags=0x10     the user's name (left out when empty)
//   usersext-missing=1              leave out the last USERSEXT.BBS record
//   [SYSINFO.BBS]
//   totalcalls=12345
//   [VARDO.CFG]
//   ezycom="C:\EZY" ascii="C:\EZY\TXT" ansi=... avatar=... userbase=... maxcallers=10
//   colours=15,15,1,11,1,15,15,9,7,8,15,1
//
// Texts are UTF-8 in the description and CP437 in the files; \" \\ and \xNN
// escape a quote, a backslash and any byte. namelen=, aliaslen= and
// locationlen= (and ezycomlen=, asciilen=, ... in VARDO.CFG) set a length
// byte of their own (a damaged record); activity is a number or eight
// letters NUDRSOCP with "-" for a clear bit.
//
// Release 1.02 writes 106-byte calls (baud 0 to 65535) and 192-byte
// USERSEXT.BBS records; 1.48 (any of 1.10 to 1.48) 128-byte calls (baud a
// 32-bit signed number, and spare= for the 20 spare bytes, zeros unless
// given) and 320-byte USERSEXT.BBS records.

#include <map>
#include <stdexcept>
#include <string>

#include "common/bbs_records.h"

namespace vd {

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;  // "file:line: message"
};

// File name -> contents, in the order of the BBS's names.
using BbsFiles = std::map<std::string, std::string>;

BbsFiles ParseDescription(const std::string& text, const std::string& sourceName);

// The description of one file, named as the BBS names it (USERS.BBS with
// its USERSEXT.BBS, which may be shorter), its records read as the given
// release writes them; the release line is the caller's. Unknown names are
// reported as DescriptionError.
std::string DescribeFile(const std::string& fileName, const std::string& contents,
                         const std::string& usersExt = "", HostRelease release = HostRelease::V1_02);

}  // namespace vd
