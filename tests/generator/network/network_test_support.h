#pragma once

// What the network's tests share: the messages other boards' programs post
// to the data echo (tools/bbsdata/network_messages.h) tossed into a base,
// the VARDO.INI of a board that takes part, a board that posts, and what
// it posted read back.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bbs_records.h"
#include "interbbs/jam_base.h"
#include "tests/support/bbs_fixture.h"
#include "tools/bbsdata/network_messages.h"

namespace vd::test {

// Added to the base through our writer, as a toss adds them.
void Toss(const std::string& area, const std::vector<ForeignMessage>& messages);

// Seconds since 1970 of a date and time as if it were UTC: a sender's clock.
int64_t ClockSeconds(int year, int month, int day, int hour, int minute);

struct TakingPart {
    std::string area;        // the JAM base (without .jhr)
    std::string address = "21:4/107";
    bool post = false, read = true;
    std::string echotoss;    // empty: none
    int show = 15;
    std::string more;        // further lines, of any section
};

// VARDO.INI of the Cellar board, taking part as said.
std::string NetworkIni(const TakingPart& part);

// A message of the first form as this board posts it, read back from the
// base: the fields of its header and its seven lines decoded.
struct PostedMessage {
    std::string from, to, subject, msgId, pid;
    std::vector<std::string> kludges;  // the FTS kludge subfields: "TZUTC: 0200", "CHRS: CP437 2"
    std::vector<std::string> lines;    // the seven lines between ">>> BEGIN" and ">>> END", out of ROT47
    std::string text;
    uint32_t dateWritten = 0;
    uint32_t attribute = 0;
};

// Every message of the base, oldest first; fails the test when a message
// could not be read, or the base is damaged.
std::vector<PostedMessage> PostedMessages(const std::string& area);

// The board of the three calls, posting ([interbbs] post = yes, read =
// no, the base in msgs/, echotoss.log beside VARDO.CFG), its logs written
// by the test as the host writes them.
class NetworkBoard {
public:
    static TakingPart Posting();
    explicit NetworkBoard(const TakingPart& part = Posting());

    // 4 June 2024: yesterday's log last written at 23:00 on the 3rd,
    // today's at noon (UTC), unless said otherwise.
    void Logs(const std::vector<CallLogRecord>& yesterday, const std::vector<CallLogRecord>& today,
              std::time_t yesterdayWritten = 0, std::time_t todayWritten = 0) const;

    RunResult Run(const std::vector<std::string>& args = {}, const char* zone = "UTC") const;
    // The run's options, for a run started otherwise.
    RunOptions Options(const std::vector<std::string>& args = {}, const char* zone = "UTC") const;

    std::vector<PostedMessage> Posted() const { return PostedMessages(Area()); }
    // The first line of each posted message: whom it names.
    std::vector<std::string> Aliases() const;
    // The base as VARDO.INI names it, from the board's directory.
    std::string Area() const { return (*bbs_ / area_).string(); }
    const BbsFixture& bbs() const { return *bbs_; }
    std::filesystem::path operator/(const std::string& relative) const { return *bbs_ / relative; }

private:
    std::unique_ptr<BbsFixture> bbs_;
    std::string area_;
};

}  // namespace vd::test
