/*
 * Posts messages into JAM bases in a temporary directory and reads them back, after pinning the
 * CRC and the bytes of the records everything else rests on. AppendJamMessage makes or extends the
 * four files of a base and returns the new message's number; ReadJamBase returns the whole
 * messages and a count of what it had to skip. In between, tests spoil the files, make single
 * writes fail, or fork processes that hold the lock or are killed while posting. A post that fails
 * must leave the messages as they were, and a damaged record must not cost its neighbours.
 */
#include "interbbs/jam_base.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "common/le_bytes.h"
#include "interbbs/jam_records.h"
#include "platform/dos_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using test::FileCall;
using test::ReadFile;
using test::Snapshot;
using test::TempDir;
using test::WriteFile;

// Only a view: the string has to outlive it. A temporary lasts to the end of the full expression,
// which is enough for a call such as Decode(Bytes(ReadFile(...)), base).
std::span<const uint8_t> Bytes(const std::string& text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

// Sets neither a message number nor the CRC of the MSGID, as posting fills these in. With an empty
// msgid the subfield is left out altogether.
JamMessage Message(const std::string& to, const std::string& text, const std::string& msgid = "") {
    JamMessage m;
    m.subfields = {{jam::kFieldSenderName, "ibbslastcall"}, {jam::kFieldReceiverName, to}, {jam::kFieldSubject, "hello"}};
    if (!msgid.empty()) m.subfields.push_back({jam::kFieldMsgId, msgid});
    m.header.attribute = jam::kMsgLocal | jam::kMsgTypeEcho;
    m.header.dateWritten = 1700000000;
    m.text = text;
    return m;
}

TEST(JamCrc, IsZmodemsWithoutTheFinalInversionOverLowerCase) {
    // 0xc4e78e22 is what Debian's armhf crashmail wrote into the index of a
    // message to "All".
    EXPECT_EQ(jam::Crc32("all"), 0xC4E78E22u);
    EXPECT_EQ(jam::Crc32("All"), 0xC4E78E22u);
    EXPECT_EQ(jam::Crc32("ALL"), 0xC4E78E22u);
    // With no bytes the start value comes out as it is, which shows that there is no inversion at
    // the end.
    EXPECT_EQ(jam::Crc32(""), 0xFFFFFFFFu);
    // Only A-Z are lowered: "Ä" in CP437 (0x8E) stays what it is.
    EXPECT_NE(jam::Crc32("\x8E"), jam::Crc32("\x84"));
}

TEST(JamRecords, PinTheirBytes) {
    jam::BaseHeader base;
    // The values differ from each other, and the date in each of its bytes, so that swapped fields
    // or a wrong byte order would show.
    base.dateCreated = 0x11223344;
    base.modCounter = 5;
    base.activeMessages = 6;
    base.baseMessageNumber = 7;
    const auto b = base.Encode();
    // The length 24 is given because the literal holds zero bytes, at which a plain C string would
    // end. The four FF bytes at offset 16 belong to a field this test leaves at its default.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 24),
              std::string("JAM\0\x44\x33\x22\x11\x05\0\0\0\x06\0\0\0\xFF\xFF\xFF\xFF\x07\0\0\0", 24));
    EXPECT_TRUE(std::all_of(b.begin() + 24, b.end(), [](uint8_t c) { return c == 0; }));

    jam::MessageHeader h;
    h.subfieldLength = 0x20;
    h.dateWritten = 0x01020304;
    h.messageNumber = 9;
    h.attribute = jam::kMsgTypeEcho | jam::kMsgLocal;
    h.textOffset = 0x100;
    h.textLength = 0x55;
    const auto m = h.Encode();
    ASSERT_EQ(m.size(), 76u);
    EXPECT_EQ(std::string(m.begin(), m.begin() + 8), std::string("JAM\0\x01\0\0\0", 8));
    EXPECT_EQ(GetU32(m, 8), 0x20u);
    EXPECT_EQ(GetU32(m, 16), 0xFFFFFFFFu);  // no MSGID: the CRC of nothing
    EXPECT_EQ(GetU32(m, 36), 0x01020304u);
    EXPECT_EQ(GetU32(m, 48), 9u);
    // The two attribute bits in one number: one at the top of the word, one at the bottom.
    EXPECT_EQ(GetU32(m, 52), 0x01000001u);
    EXPECT_EQ(GetU32(m, 60), 0x100u);
    EXPECT_EQ(GetU32(m, 64), 0x55u);
    jam::MessageHeader back;
    ASSERT_TRUE(jam::MessageHeader::Decode(m, back));
    // Comparing the bytes encoded again covers the whole record, so a field that Decode forgets
    // would show if it was not at its default.
    EXPECT_EQ(back.Encode(), m);
}

// googletest builds a new fixture for each test, so each starts in an empty directory. Area() is
// the path without extension that the functions take, File() one of the files behind it.
class JamBaseTest : public ::testing::Test {
protected:
    std::string Area() const { return (dir_ / "fsx_dat").string(); }
    fs::path File(const char* extension) const { return dir_ / (std::string("fsx_dat.") + extension); }

    TempDir dir_;
    PosixFileSystem posix_;
};

TEST_F(JamBaseTest, AppendsToANewBaseAndReadsItBack) {
    // Reading comes before the first post: a base that is not there is an answer, not an error.
    EXPECT_FALSE(ReadJamBase(posix_, Area()).exists);
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "one\r", "21:4/107 00000001")), 1u);
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("Sysop", "two\r")), 2u);
    for (const char* extension : {"jhr", "jdt", "jdx", "jlr"}) EXPECT_TRUE(fs::exists(File(extension))) << extension;

    const std::string index = ReadFile(File("jdx"));
    // An index record takes 8 bytes: the CRC of the receiver's name in lower case, then the offset
    // of the message's header. The first header follows the 1024 bytes of the base header.
    ASSERT_EQ(index.size(), 16u);
    EXPECT_EQ(GetU32(Bytes(index), 0), jam::Crc32("all"));
    EXPECT_EQ(GetU32(Bytes(index), 4), 1024u);
    EXPECT_EQ(GetU32(Bytes(index), 8), jam::Crc32("sysop"));
    EXPECT_EQ(ReadFile(File("jdt")), "one\rtwo\r");
    jam::BaseHeader base;
    ASSERT_TRUE(jam::BaseHeader::Decode(Bytes(ReadFile(File("jhr"))), base));
    EXPECT_EQ(base.activeMessages, 2u);
    // Each post adds one to the counter, so two posts into a new base make 2.
    EXPECT_EQ(base.modCounter, 2u);
    EXPECT_EQ(base.baseMessageNumber, 1u);

    const JamReading reading = ReadJamBase(posix_, Area());
    EXPECT_TRUE(reading.exists);
    EXPECT_TRUE(reading.locked);
    EXPECT_EQ(reading.skipped, 0u);
    ASSERT_EQ(reading.messages.size(), 2u);
    EXPECT_EQ(reading.messages[0].number, 1u);
    EXPECT_EQ(reading.messages[0].text, "one\r");
    EXPECT_EQ(*reading.messages[0].Field(jam::kFieldMsgId), "21:4/107 00000001");
    // Message() left this CRC alone, so the value was put in by the post.
    EXPECT_EQ(reading.messages[0].header.msgIdCrc, jam::Crc32("21:4/107 00000001"));
    EXPECT_EQ(reading.messages[0].header.dateWritten, 1700000000u);
    EXPECT_EQ(reading.messages[1].number, 2u);
    EXPECT_EQ(*reading.messages[1].Field(jam::kFieldReceiverName), "Sysop");
}

TEST_F(JamBaseTest, FindsTheFilesInEitherCase) {
    ASSERT_EQ(AppendJamMessage(posix_, Area(), Message("All", "x\r")), 1u);
    for (const char* extension : {"jhr", "jdt", "jdx", "jlr"}) {
        std::string upper = std::string("FSX_DAT.") + extension;
        // toupper is undefined for negative values, which a plain char may have, hence the detour
        // through unsigned char.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::rename(File(extension), dir_ / upper);
    }
    EXPECT_EQ(ReadJamBase(posix_, Area()).messages.size(), 1u);
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "y\r")), 2u);
    // The second post has to go on in the files with upper-case names; a lower-case header file
    // beside them would be a second base. This takes a file system that tells the cases apart.
    EXPECT_FALSE(fs::exists(File("jhr")));
}

TEST_F(JamBaseTest, WaitsForTheLockOfAnotherProgramAndGivesUp) {
    ASSERT_EQ(AppendJamMessage(posix_, Area(), Message("All", "x\r")), 1u);
    const test::DirSnapshot before = Snapshot(dir_.path());
    // Another program's lock, as a tosser takes it: fcntl on the first
    // byte, held by a process of its own.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // fcntl locks belong to a process and do not conflict within it, so a lock taken by the test
    // itself would hold nobody up.
    const pid_t holder = fork();
    if (holder == 0) {
        int fd = ::open(File("jhr").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
        (void)!write(ready[1], "x", 1);
        // Keeps the process, and with it the lock, until the parent kills it.
        pause();
        _exit(0);
    }
    char c;
    // The byte is written only once the lock is held, so the post below cannot get in before it.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    try {
        AppendJamMessage(posix_, Area(), Message("All", "y\r"), std::chrono::milliseconds(300));
        ADD_FAILURE() << "posted into a locked base";
    } catch (const MessageBaseError& error) {
        EXPECT_EQ(error.exitCode(), kExitMessageBaseBusy);
        EXPECT_NE(std::string(error.what()).find("locked by another program"), std::string::npos) << error.what();
    }
    // A post that gave up has touched none of the files.
    EXPECT_EQ(Snapshot(dir_.path()), before);
    // A reader waits, then reads what is there.
    JamReadLimits limits;
    limits.lockWait = std::chrono::milliseconds(100);
    const JamReading reading = ReadJamBase(posix_, Area(), limits);
    // Unlike a post, a reading goes ahead without the lock once its wait is over, and says so
    // here.
    EXPECT_FALSE(reading.locked);
    EXPECT_EQ(reading.messages.size(), 1u);
    kill(holder, SIGKILL);
    // The kernel drops the lock when its process ends. Waiting for that end makes sure the lock is
    // gone before the next post, which gets number 2, as the refused one used none up.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "y\r"), std::chrono::milliseconds(300)), 2u);
}

// Every write and flush of a post, failed in turn: the post is reported and
// the base is byte for byte what it was.
TEST_F(JamBaseTest, AFailedPostLeavesTheBaseAsItWas) {
    ASSERT_EQ(AppendJamMessage(posix_, Area(), Message("All", "first\r")), 1u);
    // A post that succeeds is counted first, to know how many writes and flushes there are to
    // fail. One message is in the base already, so the work of making a base is not in the count.
    FaultyFileSystem counting(posix_);
    ASSERT_EQ(AppendJamMessage(counting, Area(), Message("All", "second\r")), 2u);
    const int writes = counting.Count(FileCall::Write), flushes = counting.Count(FileCall::Flush);
    // Keeps the loops below from passing with hardly anything to fail.
    ASSERT_GE(writes, 4);
    ASSERT_GE(flushes, 3);
    const test::DirSnapshot before = Snapshot(dir_.path());
    for (FileCall call : {FileCall::Write, FileCall::Flush}) {
        for (int nth = 1; nth <= (call == FileCall::Write ? writes : flushes); ++nth) {
            SCOPED_TRACE(std::string(call == FileCall::Write ? "write " : "flush ") + std::to_string(nth));
            // A new wrapper each time, so that its count of calls starts again and nth means the
            // nth of this post.
            FaultyFileSystem faulty(posix_);
            faulty.Fail(call, "fsx_dat", nth, ENOSPC);
            try {
                AppendJamMessage(faulty, Area(), Message("All", "third\r"));
                ADD_FAILURE() << "the failure went unreported";
            } catch (const DosError& error) {
                EXPECT_EQ(error.code(), kDiskWriteFailure);
            }
            // The base is not set up anew between rounds, so each post also starts from what the
            // failures before it left behind.
            EXPECT_EQ(Snapshot(dir_.path()), before);
        }
    }
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "third\r")), 3u);
    EXPECT_EQ(ReadJamBase(posix_, Area()).messages.size(), 3u);
}

// The first post makes the base; one that fails there leaves no half
// header that would spoil the base for good.
TEST_F(JamBaseTest, AFailedFirstPostLeavesNoHalfBase) {
    FaultyFileSystem faulty(posix_);
    faulty.Fail(FileCall::Write, "fsx_dat.jhr", 1, ENOSPC);
    EXPECT_THROW(AppendJamMessage(faulty, Area(), Message("All", "first\r")), DosError);
    // The header file stays but is empty, and the next post takes an empty file for a new base and
    // starts at number 1.
    EXPECT_EQ(fs::file_size(File("jhr")), 0u);
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "first\r")), 1u);
    EXPECT_EQ(ReadJamBase(posix_, Area()).messages.size(), 1u);
}

// A writer killed at any moment leaves only whole messages to read, and a
// base the next post goes on with.
TEST_F(JamBaseTest, AKilledWriterLeavesOnlyWholeMessages) {
    constexpr int kKills = 100;
    uint32_t seed = 12345;
    for (int round = 0; round < kKills; ++round) {
        const pid_t writer = fork();
        if (writer == 0) {
            PosixFileSystem posix;
            // The child never leaves this loop, so it cannot run on into the parent's part of the
            // test. Every round goes on with the same base.
            for (int k = 0;; ++k) AppendJamMessage(posix, Area(), Message("All", "message " + std::to_string(k) + "\r"));
        }
        // The unsigned arithmetic wraps, and the fixed seed gives the same waits in each run: from
        // 500 to 20499 microseconds, to hit the writer at different points of its work.
        seed = seed * 1103515245 + 12345;
        std::this_thread::sleep_for(std::chrono::microseconds(500 + seed % 20000));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        const JamReading reading = ReadJamBase(posix_, Area());
        // A message cut off by the kill must not even count as damaged: as far as a reader can
        // tell, it was never there.
        ASSERT_EQ(reading.skipped, 0u) << "round " << round;
        for (const JamMessage& m : reading.messages) {
            ASSERT_TRUE(m.text.starts_with("message ") && m.text.ends_with("\r")) << "round " << round << ": " << m.text;
            // The first line end is also the last byte, so no text has run into the next one.
            ASSERT_EQ(m.text.find('\r'), m.text.size() - 1) << "round " << round;
        }
    }
    // A limit that cut both readings to the same length would hide the new message, so both get
    // one far above what the writers can have posted.
    const size_t before = ReadJamBase(posix_, Area(), JamReadLimits{1000000}).messages.size();
    const uint32_t number = AppendJamMessage(posix_, Area(), Message("All", "after\r"));
    const JamReading after = ReadJamBase(posix_, Area(), JamReadLimits{1000000});
    EXPECT_GT(before, static_cast<size_t>(kKills));  // the writers got on between the kills
    EXPECT_EQ(after.messages.size(), before + 1);
    EXPECT_EQ(after.messages.back().number, number);
    EXPECT_EQ(after.messages.back().text, "after\r");
}

TEST_F(JamBaseTest, WritesOverATornIndexRecordOfAKilledWriter) {
    ASSERT_EQ(AppendJamMessage(posix_, Area(), Message("All", "first\r")), 1u);
    std::string index = ReadFile(File("jdx"));
    // One record of 8 bytes and three stray ones make 11. The next record has to go to offset 8,
    // for a file of 16 bytes; appended at the end it would be out of step.
    WriteFile(File("jdx"), index + std::string("\x01\x02\x03", 3));
    EXPECT_EQ(AppendJamMessage(posix_, Area(), Message("All", "second\r")), 2u);
    EXPECT_EQ(ReadFile(File("jdx")).size(), 16u);
    const JamReading reading = ReadJamBase(posix_, Area());
    ASSERT_EQ(reading.messages.size(), 2u);
    EXPECT_EQ(reading.messages[1].text, "second\r");
    EXPECT_EQ(reading.skipped, 0u);
}

TEST_F(JamBaseTest, RefusesToPostIntoWhatIsNotAJamBase) {
    // Longer than the 1024 bytes of a base header, so it is the contents that are refused and not
    // a short file.
    WriteFile(File("jhr"), std::string(2000, 'x'));
    const test::DirSnapshot before = Snapshot(dir_.path());
    try {
        AppendJamMessage(posix_, Area(), Message("All", "x\r"));
        ADD_FAILURE();
    } catch (const MessageBaseError& error) {
        EXPECT_EQ(error.exitCode(), kExitMessageBaseDamaged);
    }
    // The three files it needs are made; nothing is written into them.
    for (const auto& [name, bytes] : Snapshot(dir_.path()))
        if (name != "fsx_dat.jhr") {
            EXPECT_EQ(bytes, "") << name;
        }
    EXPECT_EQ(ReadFile(File("jhr")), before.at("fsx_dat.jhr"));
    // Where posting throws, reading reports the trouble in problem.
    EXPECT_FALSE(ReadJamBase(posix_, Area()).problem.empty());
}

// A base of three messages, one of them spoilt in some way: that one is
// skipped and counted, the others read.
TEST_F(JamBaseTest, SkipsAndCountsADamagedMessage) {
    struct Damage {
        const char* name;
        void (*spoil)(std::string& headers, std::string& index, std::string& texts);
    };
    // Each entry spoils the second message. Its index record starts at byte 8, so the offset of
    // its header is at byte 12; the number added to that offset picks the field in the header.
    const Damage damages[] = {
        {"index points past the headers", [](std::string&, std::string& index, std::string&) { PutU32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(index.data()), index.size()), 12, 99999); }},
        {"index points into the base header", [](std::string&, std::string& index, std::string&) { PutU32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(index.data()), index.size()), 12, 10); }},
        {"header without its signature", [](std::string& headers, std::string& index, std::string&) { headers[GetU32(Bytes(index), 12)] = 'X'; }},
        {"subfields longer than the file", [](std::string& headers, std::string& index, std::string&) {
             PutU32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(headers.data()), headers.size()), GetU32(Bytes(index), 12) + 8, 0x7FFFFFF0);
         }},
        {"a subfield running past the others", [](std::string& headers, std::string& index, std::string&) {
             // The first subfield follows the 76 bytes of the fixed header, with its length 4
             // bytes in. The three subfields take 44 bytes together, so 500 runs past them.
             PutU32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(headers.data()), headers.size()), GetU32(Bytes(index), 12) + 76 + 4, 500);
         }},
        {"text past the end of the texts", [](std::string& headers, std::string& index, std::string&) {
             // The length of the text is at 64, as PinTheirBytes has it. The three texts are 14
             // bytes in all.
             PutU32(std::span<uint8_t>(reinterpret_cast<uint8_t*>(headers.data()), headers.size()), GetU32(Bytes(index), 12) + 64, 4000);
         }},
        {"revision 2", [](std::string& headers, std::string& index, std::string&) { headers[GetU32(Bytes(index), 12) + 4] = 2; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A directory for each kind of damage, so that no entry sees what the one before it
        // spoilt.
        TempDir dir;
        const std::string area = (dir / "fsx_dat").string();
        for (const char* text : {"one\r", "two\r", "three\r"}) AppendJamMessage(posix_, area, Message("All", text));
        std::string headers = ReadFile(dir / "fsx_dat.jhr"), index = ReadFile(dir / "fsx_dat.jdx"), texts = ReadFile(dir / "fsx_dat.jdt");
        damage.spoil(headers, index, texts);
        WriteFile(dir / "fsx_dat.jhr", headers);
        WriteFile(dir / "fsx_dat.jdx", index);
        WriteFile(dir / "fsx_dat.jdt", texts);
        const JamReading reading = ReadJamBase(posix_, area);
        EXPECT_EQ(reading.skipped, 1u);
        ASSERT_EQ(reading.messages.size(), 2u);
        EXPECT_EQ(reading.messages[0].text, "one\r");
        EXPECT_EQ(reading.messages[1].text, "three\r");
        // The number comes from the place in the index, so the message after the gap keeps its 3.
        EXPECT_EQ(reading.messages[1].number, 3u);
    }
}

TEST_F(JamBaseTest, LeavesOutDeletedMessagesAndEmptyIndexRecords) {
    for (const char* text : {"one\r", "two\r", "three\r"}) AppendJamMessage(posix_, Area(), Message("All", text));
    std::string headers = ReadFile(File("jhr")), index = ReadFile(File("jdx"));
    auto h = std::span<uint8_t>(reinterpret_cast<uint8_t*>(headers.data()), headers.size());
    // Replaces the whole attribute of the first message, whose header offset is at byte 4 of the
    // index.
    PutU32(h, GetU32(Bytes(index), 4) + jam::MessageHeader::kAttributeAt, jam::kMsgDeleted);
    // From byte 16 on is the third record; all FF marks it as empty. Neither this nor a deleted
    // message is damage, so skipped stays 0.
    std::fill(index.begin() + 16, index.end(), '\xFF');
    WriteFile(File("jhr"), headers);
    WriteFile(File("jdx"), index);
    const JamReading reading = ReadJamBase(posix_, Area());
    EXPECT_EQ(reading.skipped, 0u);
    ASSERT_EQ(reading.messages.size(), 1u);
    EXPECT_EQ(reading.messages[0].text, "two\r");
}

// Each file cut at every length: never more than the messages there were,
// never a message that was not written whole.
TEST_F(JamBaseTest, ReadsEveryCutOfEveryFileCleanly) {
    const char* texts[] = {"one\r", "two two\r", "three three three\r"};
    for (const char* text : texts) AppendJamMessage(posix_, Area(), Message("All", text, "1:2/3 0000000a"));
    for (const char* extension : {"jhr", "jdt", "jdx"}) {
        const std::string whole = ReadFile(File(extension));
        // Runs from the empty file up to and including the whole one.
        for (size_t length = 0; length <= whole.size(); ++length) {
            WriteFile(File(extension), whole.substr(0, length));
            const JamReading reading = ReadJamBase(posix_, Area());
            ASSERT_LE(reading.messages.size() + reading.skipped, 3u) << extension << " cut at " << length;
            for (const JamMessage& m : reading.messages)
                ASSERT_EQ(m.text, texts[m.number - 1]) << extension << " cut at " << length;
        }
        // Put back before the next file is cut, so that only one file is short at a time.
        WriteFile(File(extension), whole);
    }
}

// Message numbers end at ffffffff: a base numbered from just below it
// holds no message past it, and one numbered from 0 is no JAM base.
TEST_F(JamBaseTest, SkipsRecordsPastTheLastMessageNumber) {
    for (const char* text : {"one\r", "two\r", "three\r"}) AppendJamMessage(posix_, Area(), Message("All", text));
    std::string headers = ReadFile(File("jhr"));
    auto h = std::span<uint8_t>(reinterpret_cast<uint8_t*>(headers.data()), headers.size());
    // The three records would be fffffffe, ffffffff and, wrapped round, 0: two are read and the
    // third is skipped. A further post finds no number left and throws.
    PutU32(h, jam::BaseHeader::kBaseMessageNumberAt, 0xFFFFFFFE);
    WriteFile(File("jhr"), headers);
    JamReading reading = ReadJamBase(posix_, Area());
    ASSERT_EQ(reading.messages.size(), 2u);
    EXPECT_EQ(reading.messages[1].number, 0xFFFFFFFFu);
    EXPECT_EQ(reading.skipped, 1u);
    EXPECT_THROW(AppendJamMessage(posix_, Area(), Message("All", "four\r")), MessageBaseError);

    // h still looks into headers, which has not been resized since, so this changes the string
    // written below.
    PutU32(h, jam::BaseHeader::kBaseMessageNumberAt, 0);
    WriteFile(File("jhr"), headers);
    reading = ReadJamBase(posix_, Area());
    EXPECT_FALSE(reading.problem.empty());
    EXPECT_TRUE(reading.messages.empty());
}

TEST_F(JamBaseTest, ReadsOnlyTheNewestAndWithinItsBudget) {
    for (int k = 1; k <= 20; ++k) AppendJamMessage(posix_, Area(), Message("All", std::to_string(k) + "\r"));
    JamReadLimits limits;
    limits.newest = 5;
    JamReading reading = ReadJamBase(posix_, Area(), limits);
    ASSERT_EQ(reading.messages.size(), 5u);
    EXPECT_EQ(reading.messages.front().number, 16u);
    EXPECT_EQ(reading.messages.back().text, "20\r");
    limits.newest = 20;
    // The limit is for each text and not for their sum: "1\r" to "9\r" are 2 bytes each and all
    // nine are read, while the eleven from "10\r" to "20\r" are skipped.
    limits.maxTextBytes = 2;  // "10\r" and longer are too long
    reading = ReadJamBase(posix_, Area(), limits);
    EXPECT_EQ(reading.messages.size(), 9u);
    EXPECT_EQ(reading.skipped, 11u);
}

}  // namespace
}  // namespace vd
