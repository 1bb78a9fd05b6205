/*
 * Runs the vdbbs program as a separate process and checks its exit status, its messages and the
 * exact bytes of the files it makes. Most tests write a text description into a temporary
 * directory, let the build command turn it into binary board files, and compare these with records
 * laid out by hand or with what the dump command prints. Dump output is itself a valid
 * description, so the round-trip cases feed it back and expect the same bytes. Tables of
 * parameters cover round trips, text encoding and rejected input. The history and JAM tests read
 * the results back through database helpers and the network reader instead of comparing raw bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "interbbs/jam_base.h"
#include "interbbs/last_call_message.h"
#include "platform/file_system.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, Bytes>;  // file name -> contents

// Every file of a directory; an empty map when there is no directory.
Files FilesIn(const fs::path& dir) { return Snapshot(dir, {.recursive = false}); }

// Shared steps for the tests: run the program, build a description, dump files as text. GoogleTest
// makes a new fixture object for each test, so each one starts with an empty directory and file
// names such as "out" can recur between tests.
class Vdbbs : public ::testing::Test {
protected:
    // The program runs inside the temporary directory, so tests pass bare names and the program's
    // messages quote those same bare names. The expected error texts rely on this: "bad.txt:5:"
    // would not match if a full path were passed.
    RunResult RunVdbbs(const std::vector<std::string>& args) const {
        RunOptions options;
        options.cwd = dir_.path();
        options.args = args;
        // The qualifier is needed: testing::Test has a private member called Run, which an
        // unqualified call would find first.
        return test::Run("vdbbs", options);
    }

    // Writes the description to name and builds it into the directory out.
    RunResult BuildRun(const std::string& description, const std::string& name, const std::string& out) const {
        // The description must be on disk before the program starts, since it is handed over by
        // name and not through standard input.
        WriteFile(dir_ / name, description);
        return RunVdbbs({"build", name, out});
    }

    // Builds a description that must be accepted without any message, and returns the resulting
    // files by name. The description is stored as out + ".txt" beside the output directory, so it
    // stays out of the returned map and builds into different directories don't overwrite each
    // other's text. The checks are EXPECT and not ASSERT because ASSERT can only be used in
    // functions that return void.
    Files Build(const std::string& description, const std::string& out = "out") const {
        RunResult r = BuildRun(description, out + ".txt", out);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return FilesIn(dir_ / out);
    }

    // Takes the arguments that follow "dump": a directory, single files, or options such as
    // --release before them. Like Build, it expects silence on standard error, so a run that
    // prints a warning fails the test even if its output is right.
    std::string Dump(const std::vector<std::string>& what) const {
        std::vector<std::string> args = {"dump"};
        args.insert(args.end(), what.begin(), what.end());
        RunResult r = RunVdbbs(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }

    // Description -> files -> dump -> files again; both sets must be the same
    // bytes, and the second dump the same text as the first.
    void ExpectRoundTrip(const std::string& description) const {
        Files first = Build(description, "first");
        // Without this check two empty maps would compare equal and the test would pass with
        // nothing built. Files of zero length are still entries in the map, so the EmptyFiles case
        // gets through.
        ASSERT_FALSE(first.empty());
        std::string dumped = Dump({"first"});
        // Adds the dumped text to the message of any failure further down in this function,
        // including those raised inside the second Build.
        SCOPED_TRACE("dump:\n" + dumped);
        Files second = Build(dumped, "second");
        EXPECT_EQ(first, second);
        // Comparing the texts as well catches a dump that varies between runs or depends on
        // something other than the bytes, such as the directory's name.
        EXPECT_EQ(Dump({"second"}), dumped);
    }

    // Working directory of the program and home of the descriptions and outputs; it is removed
    // with everything in it when the test's fixture goes away.
    TempDir dir_;
};

// A call record of 106 bytes with every field set to something other than
// its neighbours, so a field written one byte off shows.
Bytes PinnedCallRecord() {
    // Text fields are a length byte followed by their full capacity, so each offset follows from
    // the one before: the name takes 1 + 35 bytes from 1, the alias starts at 37, the location at
    // 73, and its 1 + 25 bytes end just before the baud at 99. Numbers are stored low byte first.
    Bytes r(106, '\0');
    r[0] = 7;                          // node
    // The literal is split because a hex escape takes in all hex digits that follow: "\x03Ann"
    // would be read as \x03A and then "nn". The same holds for "Bo" below.
    r.replace(1, 4, "\x03" "Ann");     // name: length byte and text, capacity 35
    r.replace(37, 3, "\x02" "Bo");     // alias, capacity 35
    r.replace(73, 5, "\x04" "Oslo");   // location, capacity 25
    r.replace(99, 2, "\x60\x09");      // baud 2400 = 0x0960
    r.replace(101, 2, "\x89\x03");     // log-on 905 = 0x0389
    r.replace(103, 2, "\xF2\x03");     // log-off 1010 = 0x03F2
    r[105] = '\x0B';                   // N, U and R: bits 0, 1, 3
    return r;
}

// Pins the 106-byte layout in both directions: the description must give exactly these bytes, and
// the dump of that file must give back the same line. The single entry in files also shows that a
// call log brings no companion file with it.
TEST_F(Vdbbs, CallRecordHasEveryFieldAtItsOffset) {
    Files files = Build("[TODAY.BBS]\n"
                        "node=7 name=\"Ann\" alias=\"Bo\" location=\"Oslo\" baud=2400 logon=905 logoff=1010 activity=NU-R----\n");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files["TODAY.BBS"], PinnedCallRecord());
    EXPECT_EQ(Dump({"out/TODAY.BBS"}),
              "[TODAY.BBS]\n"
              "node=7 name=\"Ann\" alias=\"Bo\" location=\"Oslo\" baud=2400 logon=905 logoff=1010 activity=NU-R----\n\n");
}

// The same call as a record of the later host releases: 128 bytes, the
// baud a 32-bit number, the times and activity two bytes on, spare bytes.
TEST_F(Vdbbs, Release148CallRecordHasEveryFieldAtItsOffset) {
    // One string serves as both input and expected dump, so it has to be in the dump's own form:
    // its field order, decimal numbers and escapes written as the dump writes them.
    const std::string call =
        "node=7 name=\"Ann\" alias=\"Bo\" location=\"Oslo\" baud=115200 logon=905 logoff=1010 activity=NU-R---- spare=\"\\x01ab\"\n";
    Files files = Build("release 1.48\n[TODAY.BBS]\n" + call);
    // The first 99 bytes, node to location, are the same in both layouts. The other 29 are 4 for
    // the baud, 2 + 2 for the times, 1 for the activity and 20 spare.
    Bytes r = PinnedCallRecord().substr(0, 99) + Bytes(29, '\0');
    // The length is given because the first byte is zero: without it the literal would be taken as
    // an empty C string and the four baud bytes would be removed from the record instead of set.
    r.replace(99, 4, Bytes("\x00\xC2\x01\x00", 4));  // 115200 = 0x0001C200
    r.replace(103, 2, "\x89\x03");
    r.replace(105, 2, "\xF2\x03");
    r[107] = '\x0B';
    // The spare bytes are raw, with no length byte in front: the \x01 here is the first of the
    // three characters given in the description.
    r.replace(108, 3, "\x01" "ab");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files["TODAY.BBS"], r);
    EXPECT_EQ(Dump({"out/TODAY.BBS"}), "release 1.48\n[TODAY.BBS]\n" + call + "\n");
}

// Two users but usersext-missing=1, so USERSEXT.BBS holds the first user's record alone, and its
// size is the size of one record. The fields keep the offsets of the shorter layout (messages at
// 34, downloadkb at 50), and the 266 bytes after 54 are zeros.
TEST_F(Vdbbs, Release148UsersExtRecordsAre320Bytes) {
    Files files = Build("release 1.10\n[USERS.BBS]\nflags=0 messages=0x1234 downloadkb=-2\nflags=0x10 uploads=3\nusersext-missing=1\n");
    EXPECT_EQ(files["USERS.BBS"].size(), 2u * 128);
    ASSERT_EQ(files["USERSEXT.BBS"].size(), 320u);
    EXPECT_EQ(files["USERSEXT.BBS"].substr(34, 2), "\x34\x12");
    EXPECT_EQ(files["USERSEXT.BBS"].substr(50, 4), "\xFE\xFF\xFF\xFF");
    EXPECT_EQ(files["USERSEXT.BBS"].substr(54), Bytes(266, '\0'));
}

// Compares whole files, so a stray byte between the fields fails as much as a misplaced field. One
// [USERS.BBS] section yields two files: flags go into the 128-byte user record, while the message
// and transfer counts go into the 192-byte record in USERSEXT.BBS.
TEST_F(Vdbbs, UserSysInfoAndConfigRecordsHaveTheirFieldsAtTheirOffsets) {
    Files files = Build("[USERS.BBS]\n"
                        "flags=0x10 messages=0x1234 uploads=0x5678 downloads=0x9ABC uploadkb=-2 downloadkb=0x01020304\n"
                        "[SYSINFO.BBS]\ntotalcalls=-1\n"
                        "[VARDO.CFG]\nezycom=\"C:\\\\EZY\" userbase=\"U\" maxcallers=200 colours=1,2,3,4,5,6,7,8,9,10,11,255\n");
    Bytes user(128, '\0');
    user[91] = '\x10';
    Bytes ext(192, '\0');
    ext.replace(34, 2, "\x34\x12");
    ext.replace(38, 2, "\x78\x56");
    ext.replace(44, 2, "\xBC\x9A");
    // -2 as a signed 32-bit number, low byte first: 0xFFFFFFFE is stored as FE FF FF FF.
    ext.replace(46, 4, "\xFE\xFF\xFF\xFF");
    ext.replace(50, 4, "\x04\x03\x02\x01");
    Bytes sysInfo(168, '\0');
    sysInfo.replace(0, 4, "\xFF\xFF\xFF\xFF");
    Bytes config(318, '\0');
    config.replace(0, 7, "\x06" "C:\\EZY");
    // The user base directory also has room for 60 characters: its length byte at 244 and 60
    // positions reach up to maxcallers at 305, and the twelve colours then fill 306 to 317, the
    // end of the record.
    config.replace(244, 2, "\x01U");
    config[305] = '\xC8';
    config.replace(306, 12, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF");
    EXPECT_EQ(files, (Files{{"USERS.BBS", user}, {"USERSEXT.BBS", ext}, {"SYSINFO.BBS", sysInfo}, {"VARDO.CFG", config}}));
}

// A description to send through ExpectRoundTrip. The name becomes part of the test's name, so it
// must be unique in the table and consist of letters, digits and underscores.
struct RoundTripCase {
    const char* name;
    std::string description;
};

// Lets GoogleTest print a case by its name; otherwise it would fall back to dumping the bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const RoundTripCase& c) { return out << c.name; }

// Adds the parameter to the fixture, so table-driven tests keep Build, Dump and ExpectRoundTrip.
class VdbbsRoundTrip : public Vdbbs, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(VdbbsRoundTrip, DumpBuildsTheSameBytes) { ExpectRoundTrip(GetParam().description); }

// Used to reach a log size that fits both call layouts: 53 records of 128 bytes are 6,784 bytes,
// which is also 64 records of 106.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Every byte value once, spread over names of 32 characters.
std::string AllBytesAsEscapes() {
    std::string lines;
    // Eight lines of 32 bytes each, because a name holds at most 35 characters and 256 bytes would
    // not fit in one.
    for (int first = 0; first < 256; first += 32) {
        lines += "node=1 name=\"";
        for (int b = first; b < first + 32; ++b) {
            static const char* hex = "0123456789ABCDEF";
            // High digit first, so b = 27 gives \x1B. Two digits are written even for small
            // values, as in \x05.
            lines += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        }
        lines += "\"\n";
    }
    return lines;
}

// The sizes are picked to sit at limits. In DamagedLengthBytes the second name fills all 35
// positions while its length byte says 36, one too many; trailing=127 is one byte short of another
// user record. In Release148TornLog TODAY.BBS has 128 + 50 = 178 bytes, a multiple of neither 106
// nor 128, so only the intact YESTER.BBS can tell the release. The function at the end names each
// test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, VdbbsRoundTrip,
    ::testing::Values(
        RoundTripCase{"Sample", ReadFile(SourcePath("demo/sample-bbs.txt"))},
        RoundTripCase{"DamagedLengthBytes",
                      "[TODAY.BBS]\n"
                      "node=1 name=\"Ann Smith\" namelen=40 alias=\"A\" aliaslen=255 location=\"Oslo\" locationlen=26\n"
                      "node=2 name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678\" namelen=36\n"
                      "[VARDO.CFG]\nezycom=\"C:\\\\EZY\" ezycomlen=61 userbase=\"x\" userbaselen=200\n"},
        // A shorter text written over a longer one leaves the old characters behind.
        RoundTripCase{"LeftoversAfterTheText", "[YESTER.BBS]\nname=\"Annabelle\" namelen=3 location=\"Oslo\\x00x\" locationlen=2\n"},
        RoundTripCase{"TrailingBytes",
                      "[TODAY.BBS]\nnode=1 name=\"Ann\"\nnode=2 name=\"Bo\"\ntrailing=50\n"
                      "[USERS.BBS]\nflags=0 messages=1\ntrailing=127\n"
                      "[SYSINFO.BBS]\ntotalcalls=5\ntrailing=168\n"
                      "[VARDO.CFG]\nmaxcallers=3\ntrailing=1\n"},
        RoundTripCase{"UsersExtMissing",
                      "[USERS.BBS]\nflags=0 messages=1\nflags=0x10 messages=2\nflags=0xEF messages=3\nusersext-missing=2\n"},
        RoundTripCase{"UserNames", "[USERS.BBS]\nusername=\"Sysop\" flags=0x10 messages=1\nflags=0 messages=2\n"
                                   "username=\"Åse Öberg\" flags=0 messages=3\n"},
        RoundTripCase{"AllByteValues", "[TODAY.BBS]\n" + AllBytesAsEscapes()},
        RoundTripCase{"EmptyFiles", "[TODAY.BBS]\n[YESTER.BBS]\n[USERS.BBS]\n"},
        RoundTripCase{"Release148Sample", "release 1.48\n" + ReadFile(SourcePath("demo/sample-bbs.txt"))},
        RoundTripCase{"Release148Extremes",
                      "release 1.48\n[TODAY.BBS]\nnode=1 name=\"Ann\" baud=-2147483648 spare=\"\\xFF\\x00x\"\n"
                      "node=2 name=\"Bo\" baud=2147483647 spare=\"" + std::string(20, 'z') + "\"\n"},
        // A torn log of the later release, told by the other log.
        RoundTripCase{"Release148TornLog",
                      "release 1.48\n[YESTER.BBS]\nnode=1 name=\"Ann\"\n[TODAY.BBS]\nnode=2 name=\"Bo\"\ntrailing=50\n"},
        // Logs of 6,784 bytes, which both layouts divide, take the release of the other log.
        RoundTripCase{"Release148BlockDecidedByTheOtherLog",
                      "release 1.48\n[YESTER.BBS]\n" + Repeat("node=1 name=\"Ann\" baud=2400 logon=905\n", 53) +
                          "[TODAY.BBS]\nnode=2 name=\"Bo\"\n"},
        // A log of each release is described as it is.
        RoundTripCase{"MixOfReleases", "[YESTER.BBS]\nnode=1 name=\"Ann\"\nrelease 1.48\n[TODAY.BBS]\nnode=2 name=\"Bo\" baud=99999\n"
                                       "release 1.02\n[USERS.BBS]\nflags=0 messages=4\n"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& c) { return std::string(c.param.name); });

// The name sits in the user record itself, as a length byte at 0 with the text after it, and not
// in USERSEXT.BBS with the counts.
TEST_F(Vdbbs, UserNameIsAtTheStartOfTheUserRecord) {
    Files files = Build("[USERS.BBS]\nusername=\"Sysop\" flags=0x10\n");
    Bytes user(128, '\0');
    user.replace(0, 6, "\x05Sysop");
    user[91] = '\x10';
    EXPECT_EQ(files["USERS.BBS"], user);
}

// Files whose sizes cannot tell their release (a torn log, a user base
// short of a record) are described as the release the sysop names.
TEST_F(Vdbbs, DumpReadsTheReleaseGiven) {
    // TODAY.BBS comes to 2 x 128 + 50 = 306 bytes, which neither 106 nor 128 divides. USERSEXT.BBS
    // holds one record of 320 bytes for two users, and 320 is not a multiple of 192 either.
    const std::string description =
        "release 1.48\n[TODAY.BBS]\nnode=1 name=\"Ann\" baud=70000 logon=905\nnode=2 name=\"Bo\"\ntrailing=50\n"
        "[USERS.BBS]\nflags=0 messages=1\nflags=0 messages=2\nusersext-missing=1\n";
    Files first = Build(description, "first");
    std::string told = Dump({"--release", "1.48", "first"});
    // rfind with position 0 tests for a prefix. The baud is the telling value: 70000 does not fit
    // into the 16 bits of the shorter layout, so it can only appear if the record was read as
    // release 1.48.
    EXPECT_EQ(told.rfind("release 1.48\n[TODAY.BBS]\nnode=1 name=\"Ann\" alias=\"\" location=\"\" baud=70000 logon=905", 0), 0u)
        << told;
    // The dump's text differs from the description, since it spells out empty fields, so the
    // comparison is made on the files built from it.
    EXPECT_EQ(Build(told, "second"), first);
    // Left to the sizes, the same files read as 1.02: which is why the option is there.
    EXPECT_EQ(Dump({"first"}).find("release"), std::string::npos);

    // An unusable value for an option ends with 1 and a single message, unlike a command line with
    // parts missing, which ends with 2.
    RunResult bad = RunVdbbs({"dump", "--release", "2.0", "first"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "vdbbs: --release 2.0: not a release of the host (1.02, or 1.10 to 1.48)\n");
}

// The length byte and the text are independent here: 40 goes into the file although the field has
// 35 positions, and the dump prints namelen because it disagrees with the three characters of
// text. When the two agree, as in the call record tests, namelen is left out.
TEST_F(Vdbbs, DamagedLengthByteIsWrittenAsGivenAndDumpedWithTheText) {
    Files files = Build("[TODAY.BBS]\nnode=1 name=\"Ann\" namelen=40\n");
    const Bytes& record = files["TODAY.BBS"];
    ASSERT_EQ(record.size(), 106u);
    EXPECT_EQ(record[1], 40);
    EXPECT_EQ(record.substr(2, 35), "Ann" + Bytes(32, '\0'));
    EXPECT_EQ(record[37], 0);  // the alias starts right after the name's 35 positions
    EXPECT_NE(Dump({"out"}).find("name=\"Ann\" namelen=40 alias=\"\""), std::string::npos);
}

// The count is added after whole records: 106 + 50 = 156 bytes. A dump keeps only the number of
// such bytes, so building from the dump of a real torn log gives zeros in their place.
TEST_F(Vdbbs, TrailingBytesAreZerosAfterTheRecordsAndDumpedAsTrailing) {
    Files files = Build("[TODAY.BBS]\nnode=1 name=\"Ann\"\ntrailing=50\n");
    ASSERT_EQ(files["TODAY.BBS"].size(), 156u);
    EXPECT_EQ(files["TODAY.BBS"].substr(106), Bytes(50, '\0'));
    // A sysop's torn log: whatever the bytes, the dump tells how many there are.
    WriteFile(dir_ / "out" / "TODAY.BBS", files["TODAY.BBS"].substr(0, 106) + Bytes(50, 'x'));
    EXPECT_NE(Dump({"out"}).find("\ntrailing=50\n"), std::string::npos);
}

// Three users but two extension records, so the last user is the one without counts.
TEST_F(Vdbbs, UsersExtMissingLeavesOutTheLastRecords) {
    Files files = Build("[USERS.BBS]\nflags=0 messages=1\nflags=0 messages=2\nflags=0 messages=3\nusersext-missing=1\n");
    EXPECT_EQ(files["USERS.BBS"].size(), 3u * 128);
    ASSERT_EQ(files["USERSEXT.BBS"].size(), 2u * 192);
    // The second record starts at 192 and its messages field is 34 bytes in; the value 2 shows
    // that the records kept are the first two, in order.
    EXPECT_EQ(files["USERSEXT.BBS"][192 + 34], 2);
    // The third user is dumped with flags alone, since the other fields live in the missing
    // record; printing them as zeros would make that user look like one whose counts are really 0.
    EXPECT_EQ(Dump({"out"}),
              "[USERS.BBS]\n"
              "flags=0x0 messages=1 uploads=0 downloads=0 uploadkb=0 downloadkb=0\n"
              "flags=0x0 messages=2 uploads=0 downloads=0 uploadkb=0 downloadkb=0\n"
              "flags=0x0\n"
              "usersext-missing=1\n\n");
}

TEST_F(Vdbbs, DumpFindsFilesInEitherLetterCase) {
    Files files = Build(ReadFile(SourcePath("demo/sample-bbs.txt")));
    std::string upper = Dump({"out"});
    // Goes through the map returned by Build, not the directory, so renaming entries during the
    // loop is harmless to it.
    for (const auto& [name, contents] : files) {
        std::string lower = name;
        // The cast to unsigned char is required by std::tolower, whose behaviour is undefined for
        // negative values other than EOF.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::rename(dir_ / "out" / name, dir_ / "out" / lower);
    }
    // The whole text must match, section headings included: these stay in capitals whatever the
    // files are called on disk.
    EXPECT_EQ(Dump({"out"}), upper);
    // USERS.BBS named alone still brings its usersext.bbs.
    std::string users = Dump({"out/users.bbs"});
    EXPECT_EQ(users.rfind("[USERS.BBS]\n", 0), 0u) << users;
    // The message count is stored in the extension file, so its presence, and the absence of
    // usersext-missing, show that the companion was found by its lower-case name.
    EXPECT_NE(users.find("messages=312"), std::string::npos) << users;
    EXPECT_EQ(users.find("usersext-missing"), std::string::npos) << users;
}

// One text in three forms. The value given and the value shown can differ: a bare word comes back
// quoted, and \x81 comes back as the letter it stands for in code page 437, because the dump keeps
// escapes for control bytes.
struct TextCase {
    const char* value;  // as written in the description
    Bytes cp437;        // the name field's text in the file
    const char* shown;  // as the dump writes it back
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.value; }

class VdbbsText : public Vdbbs, public ::testing::WithParamInterface<TextCase> {};

TEST_P(VdbbsText, IsCp437InTheFileAndUtf8InTheDump) {
    const TextCase& c = GetParam();
    // The value is inserted as it is, so each case brings its own quotes or, for a bare word,
    // none.
    Files files = Build(std::string("[TODAY.BBS]\nname=") + c.value + "\n");
    const Bytes& record = files["TODAY.BBS"];
    ASSERT_EQ(record.size(), 106u);
    // char may be signed, so the byte goes through uint8_t first; a length of 128 or more would
    // otherwise turn into a huge size_t.
    EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(record[1])), c.cp437.size());
    EXPECT_EQ(record.substr(2, c.cp437.size()), c.cp437);
    // The following " alias=" anchors the end of the text, so extra characters after the expected
    // ones are noticed.
    EXPECT_NE(Dump({"out"}).find(std::string(" name=") + c.shown + " alias="), std::string::npos);
}

// In the case with control bytes the expected text has its length, 6, spelled out: it begins with
// a zero byte, and a plain literal would end there and give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, VdbbsText,
    ::testing::Values(TextCase{"\"Jürgen Weiß\"", "J\x81rgen Wei\xE1", "\"Jürgen Weiß\""},
                      TextCase{"\"■ ½ ░▒▓ │┤ α\"", "\xFE \xAB \xB0\xB1\xB2 \xB3\xB4 \xE0", "\"■ ½ ░▒▓ │┤ α\""},
                      // a bare word is UTF-8 as well
                      TextCase{"Åse", "\x8Fse", "\"Åse\""},
                      TextCase{"\"a\\\"b\\\\c\"", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      // control bytes and DEL only as escapes, both ways
                      TextCase{"\"\\x00\\x1b[2J\\x7F\"", Bytes("\x00\x1B[2J\x7F", 6), "\"\\x00\\x1B[2J\\x7F\""},
                      TextCase{"\"\\x81\\xe1\\xFE\"", "\x81\xE1\xFE", "\"üß■\""},
                      TextCase{"\"\"", "", "\"\""}));

// A description with one mistake and what the program must say about it. The message is searched
// for as a part of the output, so it may leave out the end of the real text.
struct BadLine {
    const char* what;
    std::string description;
    // Counted from 1 within description alone; the test adds the lines it puts in front.
    int line;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const BadLine& c) { return out << c.what; }

class VdbbsBadInput : public Vdbbs, public ::testing::WithParamInterface<BadLine> {};

// Checks the form shared by all rejections: status 1, nothing on standard output, and exactly one
// line of the form "vdbbs: file:line: message".
TEST_P(VdbbsBadInput, NamesFileAndLineAndWritesNothing) {
    const BadLine& c = GetParam();
    // Good lines before the bad one: the line number must still be right.
    RunResult r = BuildRun("# a description\n\n" + c.description, "bad.txt", "out");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    std::string prefix = "vdbbs: bad.txt:" + std::to_string(c.line + 2) + ": ";
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    // Even the output directory must be absent. Many cases have a valid section or record before
    // the mistake, so the program may not write anything until the whole description has been
    // accepted.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// One character more than a name or alias can hold. The parentheses matter: with braces this would
// be a string of two characters, the one with code 36 and 'n'.
const std::string kName36(36, 'n');

// Numbers are mostly one past their limit: 256 for a byte, 65536 for 16 bits, 2147483648 for a
// signed 32-bit value. Lengths are counted in stored bytes: 34 letters, \x41 and ü make 36,
// although the ü takes two bytes in UTF-8 and the escape four characters. The baud limit depends
// on the release, so it appears once for each layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, VdbbsBadInput,
    ::testing::Values(
        BadLine{"UnknownFieldOfACall", "[TODAY.BBS]\nnode=1\nnode=1 colour=3\n", 3, "unknown field colour for a call"},
        BadLine{"UnknownFieldOfAUser", "[USERS.BBS]\nflags=0 name=\"x\"\n", 2, "unknown field name for a user"},
        BadLine{"UnknownFieldOfSysInfo", "[SYSINFO.BBS]\ncalls=3\n", 2, "unknown field calls for SYSINFO.BBS"},
        BadLine{"UnknownFieldOfConfig", "[VARDO.CFG]\nnamelen=3\n", 2, "unknown field namelen for VARDO.CFG"},
        BadLine{"UnknownSection", "[TODAY.BBS]\n[USERSEXT.BBS]\n", 2, "unknown file [USERSEXT.BBS]"},
        BadLine{"SectionWithoutBracket", "[TODAY.BBS\n", 1, "section name without ]"},
        BadLine{"UnterminatedQuote", "[TODAY.BBS]\nnode=1 name=\"Ann\" location=\"Oslo\n", 2, "unterminated text for location"},
        // a missing closing quote takes the next field into the text
        BadLine{"QuoteInsideText", "[TODAY.BBS]\nname=\"Ann location=\"Oslo\n", 2, "expected key=value at \"Oslo\""},
        BadLine{"QuoteNeverClosed", "[YESTER.BBS]\nname=\"Ann\n", 2, "unterminated text for name"},
        BadLine{"NodeAbove255", "[TODAY.BBS]\nnode=256\n", 2, "node: 256 is out of range 0..255"},
        BadLine{"NegativeBaud", "[TODAY.BBS]\nbaud=-1\n", 2, "baud: -1 is out of range 0..65535"},
        BadLine{"LogonAbove65535", "[TODAY.BBS]\nlogon=0x10000\n", 2, "logon: 0x10000 is out of range 0..65535"},
        BadLine{"MessagesAbove65535", "[USERS.BBS]\nmessages=65536\n", 2, "messages: 65536 is out of range 0..65535"},
        BadLine{"KilobytesAbove32Bits", "[USERS.BBS]\nuploadkb=2147483648\n", 2, "uploadkb: 2147483648 is out of range"},
        BadLine{"MaxCallersAbove255", "[VARDO.CFG]\nmaxcallers=300\n", 2, "maxcallers: 300 is out of range 0..255"},
        BadLine{"NameLenAbove255", "[TODAY.BBS]\nnamelen=256\n", 2, "namelen: 256 is out of range 0..255"},
        BadLine{"NotANumber", "[TODAY.BBS]\nnode=12abc\n", 2, "node: not a number: 12abc"},
        BadLine{"TwoSigns", "[TODAY.BBS]\nnode=--5\n", 2, "node: not a number: --5"},
        BadLine{"SignAfterHexPrefix", "[TODAY.BBS]\nnode=0x-5\n", 2, "node: not a number: 0x-5"},
        BadLine{"EmptyNumber", "[SYSINFO.BBS]\ntotalcalls=\n", 2, "totalcalls: not a number"},
        BadLine{"NameLongerThanItsField", "[TODAY.BBS]\nname=\"" + kName36 + "\"\n", 2,
                "name: longer than the field's 35 characters"},
        BadLine{"AliasLongerThanItsField", "[TODAY.BBS]\nalias=\"" + kName36 + "\"\n", 2,
                "alias: longer than the field's 35 characters"},
        BadLine{"LocationLongerThanItsField", "[TODAY.BBS]\nlocation=\"" + std::string(26, 'l') + "\"\n", 2,
                "location: longer than the field's 25 characters"},
        // an escape is one byte and a letter of CP437 one byte, however long in UTF-8
        BadLine{"EscapesCountAsOneByte", "[TODAY.BBS]\nname=\"" + std::string(34, 'n') + "\\x41ü\"\n", 2,
                "name: longer than the field's 35 characters"},
        BadLine{"DirectoryLongerThan60", "[VARDO.CFG]\nezycom=\"" + std::string(61, 'd') + "\"\n", 2,
                "ezycom: longer than 60 characters"},
        BadLine{"LineBeforeAnySection", "node=1\n[TODAY.BBS]\n", 1, "a [FILE] section must come first"},
        BadLine{"NoKeyValue", "[TODAY.BBS]\nnode=1 Ann\n", 2, "expected key=value"},
        BadLine{"UnknownEscape", "[TODAY.BBS]\nname=\"a\\qb\"\n", 2, "unknown escape \\q in text for name"},
        BadLine{"BadHexEscape", "[TODAY.BBS]\nname=\"\\xZZ\"\n", 2, "bad \\x escape in text for name"},
        BadLine{"ActivityLetterOutOfPlace", "[TODAY.BBS]\nactivity=UN------\n", 2, "activity: letter U out of place"},
        BadLine{"CharacterOutsideCodePage437", "[TODAY.BBS]\nname=\"Ann\" location=\"Troms\xC3\xB8?\"\n", 2,
                "location: a character that code page 437 does not have"},
        BadLine{"BrokenUtf8", "[TODAY.BBS]\nname=\xC3\n", 2, "name: a character that code page 437 does not have"},
        BadLine{"BaudAbove16BitsIn102", "[TODAY.BBS]\nbaud=65536\n", 2, "baud: 65536 is out of range 0..65535"},
        BadLine{"BaudAbove32BitsIn148", "release 1.48\n[TODAY.BBS]\nbaud=2147483648\n", 3, "baud: 2147483648 is out of range"},
        BadLine{"SpareIn102", "[TODAY.BBS]\nspare=\"x\"\n", 2, "spare: only the calls of release 1.48 have spare bytes"},
        BadLine{"SpareLongerThan20", "release 1.48\n[TODAY.BBS]\nspare=\"" + std::string(21, 's') + "\"\n", 3,
                "spare: longer than the record's 20 spare bytes"},
        BadLine{"UnknownRelease", "[TODAY.BBS]\nrelease 1.49\n", 2, "release 1.49: not a release of the host"},
        BadLine{"ElevenColours", "[VARDO.CFG]\ncolours=1,2,3,4,5,6,7,8,9,10,11\n", 2, "colours: twelve numbers expected"},
        BadLine{"UnknownFieldOfAMessage", "[JAM fsx_dat]\nalias=\"A\" ago=1\nalias=\"B\" colour=3 ago=1\n", 3,
                "unknown field colour for a message"},
        BadLine{"MessageWithoutATime", "[JAM fsx_dat]\nalias=\"A\"\n", 2, "a message needs written= or ago="},
        BadLine{"MessageAtNoTime", "[JAM fsx_dat]\nalias=\"A\" written=\"2024-06-31 10:00\"\n", 2,
                "written: 2024-06-31 10:00 is not a time YYYY-MM-DD HH:MM"},
        BadLine{"ZoneNotHHMM", "[JAM fsx_dat]\nalias=\"A\" ago=5 tzutc=+1\n", 2, "tzutc: +1 is not HHMM"},
        BadLine{"ThirdForm", "[JAM fsx_dat]\nform=3 alias=\"A\" ago=5\n", 2, "form: 3 is out of range 1..2"},
        BadLine{"BaseNameWithASlash", "[JAM msgs/fsx_dat]\n", 1, "[JAM NAME]: a base's name without blanks or slashes"}),
    [](const ::testing::TestParamInfo<BadLine>& c) { return std::string(c.param.what); });

// A made-up history, stored as vardo stores calls: every day of the span,
// the same calls for the same days, each caller's first call marked, more
// calls in the evening than at night; never into a database that is there.
TEST_F(Vdbbs, MakesUpAHistoryInANewDatabaseOnly) {
    RunResult made = RunVdbbs({"history", "h.db", "40", "2024-06-02"});
    // Stops the test here on failure, since everything below queries the database this run should
    // have made.
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const fs::path db = dir_ / "h.db";
    const std::string calls = QueryText(db, "SELECT count(*) FROM calls");
    // Both ends count: 7 days of April from the 24th, 31 of May and 2 of June make 40.
    EXPECT_EQ(made.out, "h.db: " + calls + " made-up calls of 40 days, 2024-04-24 to 2024-06-02\n");
    EXPECT_GE(std::stoi(calls), 40 * 6);
    // The first day, the last day and 40 distinct days together leave no room for a gap in the
    // span.
    EXPECT_EQ(QueryText(db, "SELECT min(day) || ' ' || max(day) || ' ' || count(DISTINCT day) FROM calls"), "2024-04-24 2024-06-02 40");
    // The comparison is done by the database, which answers 1 when there are as many calls marked
    // as first as there are different callers.
    EXPECT_EQ(QueryText(db, "SELECT sum(first_call) = count(DISTINCT caller) FROM calls"), "1");
    EXPECT_GT(std::stoi(QueryText(db, "SELECT count(DISTINCT caller) FROM calls")), 8) << "callers join over the days";
    // Times are stored as HHMM numbers, so 1800 is six in the evening and 600 six in the morning.
    // The evening must have more than three times the calls of the night.
    EXPECT_EQ(QueryText(db, "SELECT (SELECT count(*) FROM calls WHERE logon >= 1800) > (SELECT 3 * count(*) FROM calls WHERE logon < 600)"), "1");
    EXPECT_EQ(IntegrityCheck(db), "ok");
    ASSERT_EQ(RunVdbbs({"history", "again.db", "40", "2024-06-02"}).exitCode, 0);
    // Compares the stored calls and not the files' bytes, so two databases may differ in their
    // internal layout and still count as the same history.
    EXPECT_EQ(StoredCalls(dir_ / "again.db"), StoredCalls(db));

    // Taken before the refused run, so that the comparison after it covers the whole file and not
    // just the calls in it.
    const Bytes before = ReadFile(db);
    RunResult there = RunVdbbs({"history", "h.db", "10"});
    EXPECT_EQ(there.exitCode, 1);
    EXPECT_EQ(there.err, "vdbbs: h.db is there already: name a new file\n");
    EXPECT_EQ(ReadFile(db), before);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } wrong[] = {
        {{"history", "n.db", "0"}, "vdbbs: a number of days from 1 to 36500 expected, not \"0\"\n"},
        {{"history", "n.db", "a week"}, "vdbbs: a number of days from 1 to 36500 expected, not \"a week\"\n"},
        {{"history", "n.db", "5", "2024-02-30"}, "vdbbs: a day YYYY-MM-DD expected, not \"2024-02-30\"\n"},
    };
    for (const auto& w : wrong) {
        RunResult r = RunVdbbs(w.args);
        EXPECT_EQ(r.exitCode, 1) << w.err;
        EXPECT_EQ(r.err, w.err);
        // Arguments have to be checked before the database is created; otherwise a refused run
        // would leave a file behind, and the next attempt with that name would be turned down as
        // already there.
        EXPECT_FALSE(fs::exists(dir_ / "n.db"));
    }
    EXPECT_EQ(RunVdbbs({"history", "n.db"}).exitCode, 2);
}

// The messages of a network's echo: through the JAM writer into a base
// the network's reader reads back, both forms, each at its time.
TEST_F(Vdbbs, WritesTheMessagesOfAJamBaseAsTheNetworkReadsThem) {
    // Read before the build, so the program's own clock is this or slightly later. The 60 seconds
    // allowed further down cover the time the program takes to run.
    const int64_t now = std::time(nullptr);
    Files files = Build(
        "[TODAY.BBS]\n"
        "node=1 name=\"Ann\" logon=900 logoff=910\n"
        "[JAM fsx_dat]\n"
        "alias=\"Osiron\" board=\"The X-Bit BBS\" location=\"Perth, WA\" system=\"Mystic\" address=\"x.example:23\" "
        "written=\"2024-06-04 19:04\" tzutc=1000 msgid=\"21:1/101 00000001\"\n"
        "form=2 alias=\"Kali\" city=\"Perth\" country=\"Australia\" board=\"Kali BBS\" address=\"k.example:23\" "
        "system=\"Linux\" written=\"2024-06-04 18:30\" tzutc=0800\n"
        "alias=\"M\\x82nage\" board=\"Le Minitel\" ago=30\n");
    EXPECT_EQ(files.count("TODAY.BBS"), 1u);
    for (const char* file : {"fsx_dat.jhr", "fsx_dat.jdt", "fsx_dat.jdx", "fsx_dat.jlr"}) EXPECT_EQ(files.count(file), 1u) << file;
    PosixFileSystem posix;
    const JamReading base = ReadJamBase(posix, (dir_ / "out/fsx_dat").string());
    ASSERT_EQ(base.messages.size(), 3u);
    EXPECT_EQ(base.skipped, 0u);
    // The body carries the sender's own wall clock, not UTC: 19:04 in the description becomes
    // 07:04pm. Each line is encoded separately and closed by a carriage return, which itself stays
    // as it is.
    EXPECT_NE(base.messages[0].text.find("\r" + Rot47("06/04/24") + "\r" + Rot47("07:04pm") + "\r"), std::string::npos);
    EXPECT_EQ(*base.messages[1].Field(jam::kFieldSubject), "IBBSLastCall-Data");
    const NetworkCalls read = ReadLastCalls(base.messages, now + 60);
    ASSERT_EQ(read.calls.size(), 3u);
    // Messages left out for whatever reason would be counted here, so a zero sum means that all
    // three were accepted as calls.
    ASSERT_EQ(read.skipped + read.future + read.duplicates, 0u);
    // Newest first: the call of half an hour ago, on a clock of no zone.
    EXPECT_EQ(read.calls[0].alias, "M\u00E9nage");
    // This message was given ago= without tzutc=, so there is no offset from which to work out a
    // moment in UTC, and only the sender's clock can be compared.
    EXPECT_FALSE(read.calls[0].instantKnown);
    EXPECT_LE(std::abs(read.calls[0].senderClock - (now - 30 * 60)), 60);
    // The order follows the real moment and not the clock on the wall: Kali's 18:30 at +0800 is
    // 10:30 UTC, later than Osiron's 19:04 at +1000, which is 09:04 UTC.
    EXPECT_EQ(read.calls[1].alias, "Kali");
    // The second form gives city and country separately; the reader joins them into one location.
    EXPECT_EQ(read.calls[1].location, "Perth, Australia");
    EXPECT_EQ(read.calls[1].instant, 1717497000);  // 2024-06-04 10:30 UTC
    EXPECT_EQ(read.calls[2].alias, "Osiron");
    EXPECT_EQ(read.calls[2].board, "The X-Bit BBS");
    EXPECT_EQ(read.calls[2].msgId, "21:1/101 00000001");
    EXPECT_EQ(read.calls[2].instant, 1717491840);  // 2024-06-04 09:04 UTC
    // The sample board's echo builds too, and holds only last calls.
    Files sample = Build(ReadFile(SourcePath("demo/sample-network.txt")), "sample");
    const JamReading echo = ReadJamBase(posix, (dir_ / "sample/fsx_dat").string());
    // Equal counts mean that no message of the sample was skipped, dated in the future or dropped
    // as a duplicate.
    EXPECT_EQ(ReadLastCalls(echo.messages, now + 60).calls.size(), echo.messages.size());
    EXPECT_GE(echo.messages.size(), 5u);
}

// Text that was asked for goes to standard output with status 0, while the same usage text after a
// mistake goes to standard error. The version is pinned in full, so this test has to change along
// with the program's version.
TEST_F(Vdbbs, HelpAndVersionAreAnswersOnStandardOutput) {
    RunResult help = RunVdbbs({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: vdbbs build DESCRIPTION [DIRECTORY]", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("vdbbs dump [--release RELEASE]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("vdbbs history DATABASE DAYS [LAST-DAY]"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    RunResult version = RunVdbbs({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vdbbs 0.40\n");
    EXPECT_EQ(version.err, "");
    // An extra argument makes even --help a wrong command line.
    EXPECT_EQ(RunVdbbs({"--help", "x"}).exitCode, 2);
}

// Separates the two kinds of failure: 2 for a command line with parts missing, 1 for a well-formed
// one whose file cannot be used.
TEST_F(Vdbbs, BadCommandLinesAndFiles) {
    RunResult none = RunVdbbs({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("usage: vdbbs build"), std::string::npos);
    EXPECT_EQ(RunVdbbs({"build"}).exitCode, 2);
    EXPECT_EQ(RunVdbbs({"dump"}).exitCode, 2);

    // No directory is given, which is allowed for build; the failure therefore comes from the file
    // that is not there, and its status is 1.
    RunResult missing = RunVdbbs({"build", "nothing.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "vdbbs: nothing.txt: cannot read\n");

    // The file exists and can be read, so the refusal concerns what it is, not whether it can be
    // opened.
    WriteFile(dir_ / "NOTES.TXT", "hello");
    RunResult unknown = RunVdbbs({"dump", "NOTES.TXT"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("NOTES.TXT: not a file this tool knows"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace vd::test
