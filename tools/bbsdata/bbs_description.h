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
//   [JAM fsx_dat]                   the network's data echo: one message a line, posted by
//                                   other boards, into fsx_dat.jhr, .jdt, .jdx and .jlr
//   alias="Osiron" board="The X-Bit BBS" location="Perth, WA" system="Mystic" address="x.example:23" ago=95 tzutc=1000
//   form=2 alias="Kali" city="Perth" country="Australia" board="Kali BBS" address=... system=... written="2024-06-04 10:30"
//
// A message of the first form (form=1, the default) or the second; the
// call's time as written= (the sending board's clock, YYYY-MM-DD HH:MM)
// or as ago= (minutes before the description is built); tzutc= the zone
// the message names (none when left out), msgid=, from= and subject= as
// the message has them (the form's own From and Subject unless given).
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

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bbs_records.h"
#include "tools/bbsdata/network_messages.h"

namespace vd {

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;  // "file:line: message"
};

// File name -> contents, in the order of the BBS's names.
using BbsFiles = std::map<std::string, std::string>;

BbsFiles ParseDescription(const std::string& text, const std::string& sourceName);

// The [JAM NAME] sections: each base's messages, in the order described,
// their times taken from now (Unix time) where given as ago=.
struct JamBaseDescription {
    std::string name;
    std::vector<ForeignMessage> messages;
};
std::vector<JamBaseDescription> ParseJamBases(const std::string& text, const std::string& sourceName, int64_t now);

// The description of one file, named as the BBS names it (USERS.BBS with
// its USERSEXT.BBS, which may be shorter), its records read as the given
// release writes them; the release line is the caller's. Unknown names are
// reported as DescriptionError.
std::string DescribeFile(const std::string& fileName, const std::string& contents,
                         const std::string& usersExt = "", HostRelease release = HostRelease::V1_02);

}  // namespace vd
