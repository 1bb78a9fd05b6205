/*
 * Builds boards that take part in the network, fills their JAM bases and reads back what was
 * posted there. A test's settings pass through NetworkIni into VARDO.INI when a NetworkBoard is
 * constructed; the test then writes the logs, runs the program and has PostedMessages decode the
 * base. Base reads and writes here use the real file system, so tests see the files the program
 * itself works on.
 */
#include "tests/generator/network/network_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "interbbs/jam_records.h"
#include "interbbs/last_call_message.h"
#include "platform/file_system.h"
#include "tests/generator/history/history_test_support.h"
#include "tests/generator/web_pages.h"

namespace vd::test {

void Toss(const std::string& area, const std::vector<ForeignMessage>& messages) {
    PosixFileSystem posix;
    for (const ForeignMessage& m : messages) AppendJamMessage(posix, area, AsJam(m));
}

int64_t ClockSeconds(int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
    // Whole days become seconds and the time of day is added, with no zone applied: 2 January
    // 1970, 01:01 gives 86400 + 3600 + 60 = 90060.
    return date.time_since_epoch().count() * 86400 + hour * 3600 + minute * 60;
}

std::string NetworkIni(const TakingPart& p) {
    std::string ini =
        "[board]\n"
        "name = The Cellar BBS\n"
        "address = cellar.example:2323\n"
        "system = Ezycom 1.48/Linux\n"
        "[interbbs]\n"
        "area = " + p.area + "\n"
        "address = " + p.address + "\n"
        "post = " + (p.post ? "yes" : "no") + "\n"
        "read = " + (p.read ? "yes" : "no") + "\n"
        "show = " + std::to_string(p.show) + "\n";
    if (!p.echotoss.empty()) ini += "echotoss = " + p.echotoss + "\n";
    // Last, because the added text may open another section, which would take over any key written
    // after it.
    return ini + p.more;
}

std::vector<PostedMessage> PostedMessages(const std::string& area) {
    PosixFileSystem posix;
    const JamReading base = ReadJamBase(posix, area);
    EXPECT_EQ(base.skipped, 0u) << area;
    EXPECT_EQ(base.problem, "") << area;
    std::vector<PostedMessage> posted;
    for (const JamMessage& m : base.messages) {
        PostedMessage p;
        // A subfield the message lacks reads as an empty string.
        auto field = [&](uint16_t id) { return m.Field(id) ? *m.Field(id) : std::string(); };
        p.from = field(jam::kFieldSenderName);
        p.to = field(jam::kFieldReceiverName);
        p.subject = field(jam::kFieldSubject);
        p.msgId = field(jam::kFieldMsgId);
        p.pid = field(jam::kFieldPid);
        for (const JamSubfield& f : m.subfields)
            if (f.id == jam::kFieldFtsKludge) p.kludges.push_back(f.data);
        p.text = m.text;
        p.dateWritten = m.header.dateWritten;
        p.attribute = m.header.attribute;
        std::vector<std::string> lines;
        for (size_t at = 0; at < m.text.size();) {
            // Without a further CR the line runs to the end of the text; a closing CR adds no
            // empty line.
            const size_t end = std::min(m.text.find('\r', at), m.text.size());
            lines.push_back(m.text.substr(at, end - at));
            at = end + 1;
        }
        auto begin = std::find(lines.begin(), lines.end(), ">>> BEGIN");
        // The distance is checked first: with no BEGIN line it is 0, and begin[8] is not touched.
        // Otherwise the seven lines stay empty, which Aliases shows as "?".
        if (lines.end() - begin >= 9 && begin[8] == ">>> END")
            for (int k = 1; k <= 7; ++k) p.lines.push_back(Rot47(begin[k]));
        posted.push_back(std::move(p));
    }
    return posted;
}

TakingPart NetworkBoard::Posting() {
    TakingPart part;
    part.area = "msgs/fsx_dat";
    part.post = true;
    part.read = false;
    part.echotoss = "echotoss.log";
    return part;
}

NetworkBoard::NetworkBoard(const TakingPart& part)
    : bbs_(std::make_unique<BbsFixture>(FixtureText("three"))), area_(part.area) {
    std::filesystem::create_directories(*bbs_ / "msgs");
    WriteFile(*bbs_ / "VARDO.INI", NetworkIni(part));
}

void NetworkBoard::Logs(const std::vector<CallLogRecord>& yesterday, const std::vector<CallLogRecord>& today,
                        std::time_t yesterdayWritten, std::time_t todayWritten) const {
    // Zero stands for the default time, so a log cannot be dated at the epoch itself.
    WriteLog(*bbs_ / "ezy/YESTER.BBS", yesterday, yesterdayWritten ? yesterdayWritten : UtcTime(2024, 6, 3, 23, 0));
    WriteLog(*bbs_ / "ezy/TODAY.BBS", today, todayWritten ? todayWritten : UtcTime(2024, 6, 4, 12, 0));
}

RunOptions NetworkBoard::Options(const std::vector<std::string>& args, const char* zone) const {
    RunOptions options;
    options.cwd = bbs_->root();
    options.args = args;
    options.env["TZ"] = zone;
    return options;
}

RunResult NetworkBoard::Run(const std::vector<std::string>& args, const char* zone) const {
    RunOptions options;
    options.env["TZ"] = zone;
    return bbs_->RunVardo(args, options);
}

std::vector<std::string> NetworkBoard::Aliases() const {
    std::vector<std::string> aliases;
    for (const PostedMessage& m : Posted()) aliases.push_back(m.lines.empty() ? "?" : m.lines[0]);
    return aliases;
}

}  // namespace vd::test
