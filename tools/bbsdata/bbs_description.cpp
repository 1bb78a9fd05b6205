/*
 * Converts between a plain-text description of a bulletin board's data files and the bytes of
 * those files. ParseDescription walks the text line by line, keeps the current section and release
 * as state, and passes rows through Tokenize to the encoder for that section. Call and user rows
 * append records at once, while the single SYSINFO.BBS and VARDO.CFG records are collected and put
 * in front when the text ends. ParseJamBases reads the same text on its own and takes only the
 * [JAM name] sections. DescribeFile goes the other way, writing the notation that Tokenize
 * accepts.
 */
#include "tools/bbsdata/bbs_description.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "common/bbs_records.h"
#include "common/config_record.h"
#include "common/host_release.h"
#include "common/le_bytes.h"
#include "platform/cp437.h"

namespace vd {

namespace {

// The position of a letter is its bit number, lowest bit first, so N is bit 0 and P is bit 7.
// Activity and ActivityText both index this string, and reordering it would change the meaning of
// existing descriptions.
constexpr std::string_view kActivityLetters = "NUDRSOCP";

using Fields = std::vector<std::pair<std::string, std::string>>;  // key, value (CP437 for texts)

struct Cursor {
    const std::string& source;
    int line;
    [[noreturn]] void Fail(const std::string& message) const {
        throw DescriptionError(source + ":" + std::to_string(line) + ": " + message);
    }
};

// UTF-8 of the description as CP437; a character the PC cannot show is an
// error, not a silent "?" in the files.
std::string ToCp437(std::string_view utf8, const Cursor& at, const std::string& key) {
    std::string cp437 = Utf8ToCp437(utf8);
    // An unmappable character turns into an extra question mark, so the two counts differ.
    // Question marks the author really typed appear on both sides and pass.
    if (std::count(cp437.begin(), cp437.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        at.Fail(key + ": a character that code page 437 does not have (write its byte as \\xNN)");
    return cp437;
}

// key=value tokens; a value is a bare word or a quoted text with escapes.
Fields Tokenize(std::string_view text, const Cursor& at) {
    Fields fields;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        // A # starts a comment only where a token would begin. Inside a bare word or a quoted text
        // it is an ordinary character, so name=a#b keeps it.
        if (text[i] == '#') break;
        size_t eq = text.find('=', i);
        size_t space = text.find_first_of(" \t", i);
        // A blank before the next = means the token at i has none of its own, as in "foo node=1",
        // where the = belongs to the later key.
        if (eq == std::string_view::npos || (space != std::string_view::npos && space < eq))
            at.Fail("expected key=value at \"" + std::string(text.substr(i, 20)) + "\"");
        std::string key(text.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            // Ordinary characters gather here as UTF-8 and are converted in runs. Each escape
            // first flushes the run, so the order is kept and a raw byte never passes through the
            // UTF-8 conversion: "A\xFFB" becomes A, then the byte FF, then B.
            std::string utf8;
            ++i;
            while (true) {
                if (i >= text.size()) at.Fail("unterminated text for " + key);
                char c = text[i++];
                if (c == '"') break;
                if (c != '\\') {
                    utf8 += c;
                    continue;
                }
                if (i >= text.size()) at.Fail("lone backslash in text for " + key);
                char e = text[i++];
                if (e == '"' || e == '\\') {
                    value += ToCp437(utf8, at, key);
                    utf8.clear();
                    value += e;
                } else if (e == 'x' && i + 2 <= text.size()) {
                    unsigned byte = 0;
                    auto [p, ec] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
                    // from_chars may stop after a single digit, so the end pointer is checked too.
                    // "\x4g" fails here, while an x with fewer than two characters left on the
                    // line is reported as an unknown escape.
                    if (ec != std::errc() || p != text.data() + i + 2) at.Fail("bad \\x escape in text for " + key);
                    value += ToCp437(utf8, at, key);
                    utf8.clear();
                    value += static_cast<char>(byte);
                    i += 2;
                } else {
                    at.Fail(std::string("unknown escape \\") + e + " in text for " + key);
                }
            }
            value += ToCp437(utf8, at, key);
        } else {
            // Searching from i itself lets a value be empty: in "name= alias=x" the word has
            // length 0 and the next round goes on with alias.
            size_t end = text.find_first_of(" \t", i);
            std::string_view word = text.substr(i, end == std::string_view::npos ? text.size() - i : end - i);
            value = ToCp437(word, at, key);
            i += word.size();
        }
        fields.emplace_back(key, value);
    }
    return fields;
}

// Reads a decimal or 0x number with an optional minus in front and checks it against low..high,
// both included. The sign is taken off before the prefix is looked at, so -0x10 gives -16. The
// callers cast the result to a narrower type and rely on this range check to make that lossless.
int64_t Number(const std::string& key, const std::string& value, int64_t low, int64_t high, const Cursor& at) {
    std::string_view v = value;
    bool negative = !v.empty() && v[0] == '-';
    if (negative) v.remove_prefix(1);
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    int64_t n = 0;
    // from_chars takes a sign of its own; one is enough.
    bool signAgain = !v.empty() && v[0] == '-';
    // The end pointer must reach the end of the value, otherwise "12abc" would pass as 12. A bare
    // "0x" also ends here, because the prefix is only removed when something follows it.
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (v.empty() || signAgain || ec != std::errc() || p != v.data() + v.size()) at.Fail(key + ": not a number: " + value);
    if (negative) n = -n;
    if (n < low || n > high) at.Fail(key + ": " + value + " is out of range " + std::to_string(low) + ".." + std::to_string(high));
    return n;
}

// Takes either the eight-place letter form or a number from 0 to 255. In the letter form each
// place holds its own letter or a dash: "N-D-----" sets bits 0 and 2 and gives 5. No digit occurs
// in the letter set, so an eight-character number cannot be mistaken for it.
uint8_t Activity(const std::string& value, const Cursor& at) {
    if (value.size() == 8 && value.find_first_not_of("NUDRSOCP-") == std::string::npos) {
        uint8_t flags = 0;
        for (size_t bit = 0; bit < 8; ++bit) {
            if (value[bit] == kActivityLetters[bit]) flags = static_cast<uint8_t>(flags | (1u << bit));
            else if (value[bit] != '-') at.Fail("activity: letter " + std::string(1, value[bit]) + " out of place");
        }
        return flags;
    }
    return static_cast<uint8_t>(Number("activity", value, 0, 255, at));
}

// Writes a text field with an optional length byte of its own.
void PutText(std::span<uint8_t> field, const std::string& text, int lengthByte, const Cursor& at, const std::string& key) {
    // The span covers the length byte as well, so a 36-byte field holds 35 characters. The bytes
    // after the text are not touched; callers pass a zeroed record so that they end up as zeros.
    size_t capacity = field.size() - 1;
    if (text.size() > capacity) at.Fail(key + ": longer than the field's " + std::to_string(capacity) + " characters");
    // A negative lengthByte means none was stated and the text's own length is used: "Bob" is
    // stored as 3, B, o, b. A stated length is written as it is, even when it disagrees with the
    // text, which is how a damaged field is reproduced.
    field[0] = static_cast<uint8_t>(lengthByte >= 0 ? lengthByte : static_cast<int>(text.size()));
    std::copy(text.begin(), text.end(), field.begin() + 1);
}

// Builds one call record of the size and offsets that the release's layout gives. Fields that are
// not mentioned stay zero, and a key given twice keeps its last value.
std::string CallRecord(const Fields& fields, const Cursor& at, HostRelease release) {
    const CallLogLayout& layout = CallLogRecord::Layout(release);
    // Decides the width of baud, 32 bits signed against 16 bits unsigned, and whether spare bytes
    // are accepted at all.
    const bool wide = release != HostRelease::V1_02;
    std::vector<uint8_t> r(layout.size, 0);
    // The texts and their stated lengths wait until all keys are read, because name= and namelen=
    // may come in either order and PutText needs both at once.
    std::string name, alias, location;
    int nameLen = -1, aliasLen = -1, locationLen = -1;
    for (const auto& [key, value] : fields) {
        if (key == "node") r[CallLogRecord::kNodeAt] = static_cast<uint8_t>(Number(key, value, 0, 255, at));
        else if (key == "name") name = value;
        else if (key == "alias") alias = value;
        else if (key == "location") location = value;
        else if (key == "namelen") nameLen = static_cast<int>(Number(key, value, 0, 255, at));
        else if (key == "aliaslen") aliasLen = static_cast<int>(Number(key, value, 0, 255, at));
        else if (key == "locationlen") locationLen = static_cast<int>(Number(key, value, 0, 255, at));
        else if (key == "baud" && wide) PutI32(r, CallLogRecord::kBaudAt, static_cast<int32_t>(Number(key, value, INT32_MIN, INT32_MAX, at)));
        else if (key == "baud") PutU16(r, CallLogRecord::kBaudAt, static_cast<uint16_t>(Number(key, value, 0, 65535, at)));
        else if (key == "logon") PutU16(r, layout.logonAt, static_cast<uint16_t>(Number(key, value, 0, 65535, at)));
        else if (key == "logoff") PutU16(r, layout.logoffAt, static_cast<uint16_t>(Number(key, value, 0, 65535, at)));
        else if (key == "activity") r[layout.activityAt] = Activity(value, at);
        else if (key == "spare" && wide) {
            // Checked before the copy, which writes as many bytes as the value has and would
            // otherwise run past the spare area.
            if (value.size() > CallLogRecord::kSpareSize148) at.Fail("spare: longer than the record's 20 spare bytes");
            std::copy(value.begin(), value.end(), r.begin() + CallLogRecord::kSpareAt148);
        } else if (key == "spare") at.Fail("spare: only the calls of release 1.48 have spare bytes");
        else at.Fail("unknown field " + key + " for a call");
    }
    std::span<uint8_t> bytes(r);
    PutText(bytes.subspan(CallLogRecord::kNameAt, 36), name, nameLen, at, "name");
    PutText(bytes.subspan(CallLogRecord::kAliasAt, 36), alias, aliasLen, at, "alias");
    PutText(bytes.subspan(CallLogRecord::kLocationAt, 26), location, locationLen, at, "location");
    return std::string(r.begin(), r.end());
}

// Appends one record to users and one to usersExt for every row, so that the same index in both
// files means the same user. Nothing is appended until the whole row has been accepted.
void UserRecords(const Fields& fields, const Cursor& at, HostRelease release, std::string& users, std::string& usersExt) {
    std::vector<uint8_t> user(UserRecord::kSize, 0);
    UserExtRecord ext;
    for (const auto& [key, value] : fields) {
        if (key == "username") PutText(std::span<uint8_t>(user).subspan(UserRecord::kNameAt, 36), value, -1, at, key);
        else if (key == "flags") user[UserRecord::kFlagsAt] = static_cast<uint8_t>(Number(key, value, 0, 255, at));
        else if (key == "messages") ext.MessagesPosted = static_cast<uint16_t>(Number(key, value, 0, 65535, at));
        else if (key == "uploads") ext.Uploads = static_cast<uint16_t>(Number(key, value, 0, 65535, at));
        else if (key == "downloads") ext.Downloads = static_cast<uint16_t>(Number(key, value, 0, 65535, at));
        else if (key == "uploadkb") ext.UploadsKB = static_cast<int32_t>(Number(key, value, INT32_MIN, INT32_MAX, at));
        else if (key == "downloadkb") ext.DownloadsKB = static_cast<int32_t>(Number(key, value, INT32_MIN, INT32_MAX, at));
        else at.Fail("unknown field " + key + " for a user");
    }
    // The extension record's size depends on the release, so rows read under different releases
    // would give records of different sizes in one file.
    std::vector<uint8_t> extBytes(UserExtRecord::Size(release), 0);
    ext.EncodeInto(extBytes);
    users.append(user.begin(), user.end());
    usersExt.append(extBytes.begin(), extBytes.end());
}

// A directory's length byte of its own (a damaged record), by offset.
using PathLengths = std::map<size_t, uint8_t>;

// Rows add to one shared ConfigRecord, so the fields may be spread over any number of lines. A key
// is tried as a directory name, then as a directory name with "len" behind it, then as one of the
// fixed keys.
void ConfigFields(const Fields& fields, const Cursor& at, ConfigRecord& config, PathLengths& lengths) {
    for (const auto& [key, value] : fields) {
        auto directory = std::find_if(kConfigDirectories.begin(), kConfigDirectories.end(),
                                      [&name = key](const ConfigDirectory& d) { return name == d.name; });
        auto lengthOf = std::find_if(kConfigDirectories.begin(), kConfigDirectories.end(),
                                     [&name = key](const ConfigDirectory& d) { return name == std::string(d.name) + "len"; });
        if (directory != kConfigDirectories.end()) {
            if (value.size() > ConfigRecord::Path::kCapacity) at.Fail(key + ": longer than 60 characters");
            config.*directory->field = ConfigRecord::Path(value);
        } else if (lengthOf != kConfigDirectories.end()) {
            // Kept aside by the offset of the length byte, since the bytes do not exist until
            // ParseDescription encodes the record at the end.
            lengths[lengthOf->at] = static_cast<uint8_t>(Number(key, value, 0, 255, at));
        } else if (key == "maxcallers") {
            config.MaxCallers = static_cast<uint8_t>(Number(key, value, 0, 255, at));
        } else if (key == "colours") {
            std::vector<std::string> parts;
            std::stringstream list(value);
            for (std::string part; std::getline(list, part, ',');) parts.push_back(part);
            // The count is checked before the loop indexes config.Colours. An empty part between
            // two commas still counts as a part and then fails in Number.
            if (parts.size() != ConfigRecord::kSlots) at.Fail("colours: twelve numbers expected, separated by commas");
            for (size_t k = 0; k < parts.size(); ++k)
                config.Colours[k] = static_cast<uint8_t>(Number("colours", parts[k], 0, 255, at));
        } else {
            at.Fail("unknown field " + key + " for VARDO.CFG");
        }
    }
}

}  // namespace

// Returns the contents of each described file by name. Configuration and system values are
// gathered over the whole text, since their rows may come in pieces, and are only encoded after
// the loop.
BbsFiles ParseDescription(const std::string& text, const std::string& sourceName) {
    BbsFiles files;
    std::string section;
    ConfigRecord config;
    PathLengths pathLengths;
    bool haveConfig = false;
    int32_t totalCalls = 0;
    bool haveSysInfo = false;
    size_t extMissingBytes = 0;
    // Applies to the rows that follow, so a release line has to stand before the records it is
    // meant for. Without one, records take the 1.02 layout.
    HostRelease release = HostRelease::V1_02;

    std::istringstream in(text);
    Cursor at{sourceName, 0};
    for (std::string line; std::getline(in, line);) {
        ++at.line;
        // Descriptions saved with CR LF line ends would otherwise carry the CR into the last value
        // of the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line.compare(first, 8, "release ") == 0) {
            std::string value = line.substr(first + 8);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            auto stated = ParseHostRelease(value);
            if (!stated) at.Fail("release " + value + ": not a release of the host (1.02, or 1.10 to 1.48)");
            release = *stated;
            continue;
        }
        if (line[first] == '[') {
            size_t close = line.find(']', first);
            if (close == std::string::npos) at.Fail("section name without ]");
            section = line.substr(first + 1, close - first - 1);
            if (section.starts_with("JAM ")) continue;  // ParseJamBases reads them
            static const std::vector<std::string> known = {"TODAY.BBS", "YESTER.BBS", "USERS.BBS", "SYSINFO.BBS", "VARDO.CFG"};
            if (std::find(known.begin(), known.end(), section) == known.end()) at.Fail("unknown file [" + section + "]");
            // Merely indexing creates the entry, so a section without rows still yields a file,
            // empty for the call and user files. Naming a section again continues its file instead
            // of starting over.
            files[section];
            if (section == "USERS.BBS") files["USERSEXT.BBS"];
            continue;
        }
        if (section.empty()) at.Fail("a [FILE] section must come first");
        if (section.starts_with("JAM ")) continue;
        Fields fields = Tokenize(line, at);
        // Counts as padding only when it is alone on its line; beside other keys it is rejected as
        // an unknown field. It appends up to 1048576 zero bytes at this point of the file.
        if (fields.size() == 1 && fields[0].first == "trailing") {
            files[section].append(static_cast<size_t>(Number("trailing", fields[0].second, 0, 1 << 20, at)), '\0');
        } else if (section == "TODAY.BBS" || section == "YESTER.BBS") {
            files[section] += CallRecord(fields, at, release);
        } else if (section == "USERS.BBS") {
            // The number is in records and is turned into bytes with the size of the current
            // release. The bytes are only cut off after the loop, because every user row, earlier
            // or later, adds an extension record.
            if (fields.size() == 1 && fields[0].first == "usersext-missing")
                extMissingBytes += static_cast<size_t>(Number("usersext-missing", fields[0].second, 0, 1 << 20, at)) *
                                   UserExtRecord::Size(release);
            else UserRecords(fields, at, release, files["USERS.BBS"], files["USERSEXT.BBS"]);
        } else if (section == "SYSINFO.BBS") {
            for (const auto& [key, value] : fields) {
                if (key != "totalcalls") at.Fail("unknown field " + key + " for SYSINFO.BBS");
                totalCalls = static_cast<int32_t>(Number(key, value, INT32_MIN, INT32_MAX, at));
            }
            haveSysInfo = true;
        } else {
            ConfigFields(fields, at, config, pathLengths);
            haveConfig = true;
        }
    }
    // The section header alone is enough to get a record, with a total of 0.
    if (files.count("SYSINFO.BBS") || haveSysInfo) {
        std::vector<uint8_t> record(SysInfoRecord::kSize, 0);
        PutI32(record, SysInfoRecord::kTotalCallsAt, totalCalls);
        // Inserted at the front because trailing= rows have already appended their zeros to this
        // entry; the record has to come before them.
        files["SYSINFO.BBS"].insert(0, std::string(record.begin(), record.end()));
    }
    if (files.count("VARDO.CFG") || haveConfig) {
        auto bytes = config.Encode();
        // Done after encoding so that the stated lengths replace the ones Encode wrote. Before it
        // they would be lost.
        for (const auto& [offset, length] : pathLengths) bytes[offset] = length;
        files["VARDO.CFG"].insert(0, std::string(bytes.begin(), bytes.end()));
    }
    // Cuts the missing records off the end: three user rows and usersext-missing=1 leave two
    // extension records. The min keeps the unsigned subtraction from wrapping when more is stated
    // missing than was written.
    if (auto ext = files.find("USERSEXT.BBS"); ext != files.end())
        ext->second.resize(ext->second.size() - std::min(ext->second.size(), extMissingBytes));
    return files;
}

namespace {

// "2024-06-04 19:04" as seconds of that clock, or nothing.
std::optional<int64_t> ClockTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char tail = 0;
    // The extra %c catches anything behind the minutes: a correct text converts exactly five
    // items, and one with a tail converts six and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour, &minute, &tail) != 5) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
    // ok() refuses dates the calendar does not have, such as 31 April, which the number formats
    // alone would accept.
    if (!date.ok() || hour > 23 || minute > 59) return std::nullopt;
    // No zone is applied. For 2024-06-04 19:04 this is 19878 days * 86400 + 68640 = 1717527840.
    return std::chrono::sys_days{date}.time_since_epoch().count() * 86400 + hour * 3600 + minute * 60;
}

// "1000", "-0500" as minutes east of UTC.
int ZoneMinutes(const std::string& tzutc, const Cursor& at) {
    const bool west = !tzutc.empty() && tzutc[0] == '-';
    const std::string digits = west ? tzutc.substr(1) : tzutc;
    // Exactly four digits after an optional minus, so that the two substr calls below split hours
    // from minutes. A leading plus is refused.
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        at.Fail("tzutc: " + tzutc + " is not HHMM, as 1000 or -0500");
    // -0500 gives 5 * 60 + 0 and is returned as -300; 0530 gives 330.
    const int minutes = std::stoi(digits.substr(0, 2)) * 60 + std::stoi(digits.substr(2));
    return west ? -minutes : minutes;
}

std::string TwoDigits(int n) {
    char text[8];
    // The remainder shortens a year to its last two digits, 2024 to "24"; months, days, hours and
    // minutes come through unchanged.
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

// Builds one message from a row, in the first or second text form. Either way of stating the time
// ends in clock, the sending board's local time in seconds; the instant in UTC is clock - zone *
// 60. now is taken as UTC seconds.
ForeignMessage JamMessageLine(const Fields& fields, const Cursor& at, int64_t now) {
    std::map<std::string, std::string> f;
    static const std::vector<std::string> known = {"form",    "alias",   "board",  "location", "city", "country", "system",
                                                   "address", "written", "ago",    "tzutc",    "msgid", "from",   "subject"};
    for (const auto& [key, value] : fields) {
        if (std::find(known.begin(), known.end(), key) == known.end()) at.Fail("unknown field " + key + " for a message");
        // Indexing the map later with a key that was not given adds an empty text. That suits the
        // optional texts, but a count() test only tells whether a key was stated if it runs before
        // such an access.
        f[key] = value;
    }
    const int form = f.count("form") ? static_cast<int>(Number("form", f["form"], 1, 2, at)) : 1;
    const int zone = f.count("tzutc") ? ZoneMinutes(f["tzutc"], at) : 0;
    // The sending board's clock, and the call's instant.
    int64_t clock = 0;
    // written wins when both are given, and ago is then not even checked.
    if (f.count("written")) {
        const std::optional<int64_t> written = ClockTime(f["written"]);
        if (!written) at.Fail("written: " + f["written"] + " is not a time YYYY-MM-DD HH:MM");
        clock = *written;
    } else if (f.count("ago")) {
        // now is cut to the whole minute, since the first form shows no seconds. With now=1000000,
        // ago=5 and tzutc=1000 this is 999960 - 300 + 36000 = 1035660. The limit is 525600
        // minutes, which is 365 days.
        clock = now / 60 * 60 - Number("ago", f["ago"], 0, 60 * 24 * 365, at) * 60 + zone * 60;
    } else {
        at.Fail("a message needs written= or ago=");
    }
    ForeignMessage m;
    m.written = clock;
    if (f.count("tzutc")) m.tzutc = f["tzutc"];
    m.msgId = f["msgid"];
    if (form == 1) {
        using namespace std::chrono;
        // The clock is already local, so the sys_seconds type only serves to split it into date
        // and time; no zone conversion may be added here. floor rounds down, which keeps the time
        // of day positive for dates before 1970 too.
        const sys_seconds t{seconds{clock}};
        const year_month_day date{floor<days>(t)};
        const hh_mm_ss<seconds> time{t - floor<days>(t)};
        const int hour = static_cast<int>(time.hours().count());
        // Hours are put on a twelve-hour clock: 0 becomes 12 am, 12 stays 12 pm and 13 becomes 01
        // pm.
        m.text = FirstFormText({f["alias"], f["board"],
                                TwoDigits(static_cast<int>(static_cast<unsigned>(date.month()))) + "/" +
                                    TwoDigits(static_cast<int>(static_cast<unsigned>(date.day()))) + "/" +
                                    TwoDigits(static_cast<int>(date.year())),
                                TwoDigits(hour % 12 == 0 ? 12 : hour % 12) + ":" + TwoDigits(static_cast<int>(time.minutes().count())) +
                                    (hour < 12 ? "am" : "pm"),
                                f["location"], f["system"], f["address"]});
    } else {
        m.from = "IBBSLastCall";
        m.subject = "IBBSLastCall-Data";
        // This form carries the instant, not the local clock, so the zone is taken off again; in
        // the example above 1035660 - 36000 = 999660.
        m.text = SecondFormText({std::to_string(clock - zone * 60) + "|" + f["alias"] + "|" + f["city"] + "|" + f["country"] +
                                 "||logon|" + f["board"] + "|" + f["address"] + "|" + f["system"]});
    }
    // Comes after the form's own values so that a stated sender or subject replaces them. In the
    // first form, these keys are the only thing here that sets either.
    if (f.count("from")) m.from = f["from"];
    if (f.count("subject")) m.subject = f["subject"];
    return m;
}

}  // namespace

// Goes through the whole text again but passes over rows outside [JAM name] sections, which are
// ParseDescription's. Line numbers are counted over the full text, so errors point to the same
// lines in both. A repeated name starts another entry instead of extending the first.
std::vector<JamBaseDescription> ParseJamBases(const std::string& text, const std::string& sourceName, int64_t now) {
    std::vector<JamBaseDescription> bases;
    std::istringstream in(text);
    Cursor at{sourceName, 0};
    bool inBase = false;
    for (std::string line; std::getline(in, line);) {
        ++at.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line[first] == '[') {
            const std::string section = line.substr(first + 1, line.find(']', first) - first - 1);
            inBase = section.starts_with("JAM ");
            if (!inBase) continue;
            std::string name = section.substr(4);
            // Blanks, slashes and backslashes are refused, so the name stays a single component
            // without a directory part.
            if (name.empty() || name.find_first_of("/\\ ") != std::string::npos)
                at.Fail("[JAM NAME]: a base's name without blanks or slashes");
            bases.push_back({name, {}});
            continue;
        }
        // inBase is only true after a base has been pushed, so back() always has an element here.
        if (inBase) bases.back().messages.push_back(JamMessageLine(Tokenize(line, at), at, now));
    }
    return bases;
}

namespace {

// Writes CP437 bytes as a quoted text that Tokenize turns back into the same bytes. c is unsigned,
// so bytes from 128 up are not taken for control characters and go out as UTF-8.
std::string Quote(const std::string& cp437) {
    std::string out = "\"";
    for (unsigned char c : cp437) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += Cp437ToUtf8(std::string(1, static_cast<char>(c)));
        }
    }
    return out + "\"";
}

// The counterpart of Activity: 5 gives "N-D-----". All eight places are always written, because
// Activity tells the letter form by its length.
std::string ActivityText(uint8_t flags) {
    std::string text;
    for (size_t bit = 0; bit < 8; ++bit) text += (flags >> bit) & 1 ? kActivityLetters[bit] : '-';
    return text;
}

// A view into s, not a copy, so it is valid only while s exists and is unchanged. The range is not
// checked here; callers make sure that at + n lies within s.
std::span<const uint8_t> Bytes(const std::string& s, size_t at, size_t n) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()) + at, n);
}

// A text field as its text, plus its length byte when that does not match
// the text: damaged (above the capacity), or followed by leftovers that are
// not zero (an older, longer text). Those leftovers belong to the text then,
// so that the description gives back the same bytes; trailing zeros do not.
std::string TextField(const std::string& key, std::span<const uint8_t> field) {
    size_t capacity = field.size() - 1;
    // A length above the capacity cannot be used to cut the text, so the search starts from
    // nothing and takes the text up to the last byte that is not zero.
    size_t end = field[0] <= capacity ? field[0] : 0;
    for (size_t k = end; k < capacity; ++k)
        if (field[1 + k] != 0) end = k + 1;
    std::string text(reinterpret_cast<const char*>(field.data()) + 1, end);
    std::string out = key + "=" + Quote(text);
    // With length 3 and the bytes B, o, b, 0, x the text grows to five characters, and namelen=3
    // is added to restore the length byte. When the length already matches, PutText derives it
    // from the text.
    if (field[0] != end) out += " " + key + "len=" + std::to_string(field[0]);
    return out;
}

// What follows the one record that is described.
void AfterRecord(std::ostringstream& out, const std::string& contents, size_t recordSize) {
    // The comparison also guards the unsigned subtraction: a file no longer than the record writes
    // nothing.
    if (contents.size() > recordSize)
        out << "# " << contents.size() - recordSize << " bytes after the record (written back as zeros)\n"
            << "trailing=" << contents.size() - recordSize << "\n";
}

void Trailing(std::ostringstream& out, const std::string& contents, size_t recordSize) {
    if (size_t rest = contents.size() % recordSize)
        out << "# the file ends with " << rest << " bytes of an incomplete record (written back as zeros)\n"
            << "trailing=" << rest << "\n";
}

}  // namespace

// Writes the section for one file; usersExt is only used for USERS.BBS. The output does not name
// the release, and ParseDescription starts from 1.02, so a description made for another release
// needs a release line in front of it.
std::string DescribeFile(const std::string& fileName, const std::string& contents, const std::string& usersExt,
                         HostRelease release) {
    std::ostringstream out;
    out << "[" << fileName << "]\n";
    if (fileName == "TODAY.BBS" || fileName == "YESTER.BBS") {
        const CallLogLayout& layout = CallLogRecord::Layout(release);
        // Stops before a record that is not complete; Trailing accounts for those bytes after the
        // loop.
        for (size_t at = 0; at + layout.size <= contents.size(); at += layout.size) {
            auto r = Bytes(contents, at, layout.size);
            CallLogRecord call = CallLogRecord::Decode(r, layout);
            out << "node=" << int{call.Node} << " " << TextField("name", r.subspan(CallLogRecord::kNameAt, 36))
                << " " << TextField("alias", r.subspan(CallLogRecord::kAliasAt, 36)) << " "
                << TextField("location", r.subspan(CallLogRecord::kLocationAt, 26)) << " baud=" << call.Baud
                << " logon=" << call.LogonTime << " logoff=" << call.LogoffTime << " activity=" << ActivityText(call.Activity);
            if (release != HostRelease::V1_02) {
                // Only what is not zero, so a plain record shows no spare= at all.
                auto spare = r.subspan(CallLogRecord::kSpareAt148, CallLogRecord::kSpareSize148);
                // Only zeros at the end are dropped, since CallRecord fills the rest of the area
                // with zeros anyway. Zeros between other bytes stay and come out as \x00.
                size_t used = spare.size();
                while (used > 0 && spare[used - 1] == 0) --used;
                if (used > 0) out << " spare=" << Quote(std::string(reinterpret_cast<const char*>(spare.data()), used));
            }
            out << "\n";
        }
        Trailing(out, contents, layout.size);
    } else if (fileName == "USERS.BBS") {
        const size_t extSize = UserExtRecord::Size(release);
        size_t users = contents.size() / UserRecord::kSize;
        size_t exts = usersExt.size() / extSize;
        for (size_t i = 0; i < users; ++i) {
            auto name = Bytes(contents, i * UserRecord::kSize, UserRecord::kSize).subspan(UserRecord::kNameAt, 36);
            if (name[0] != 0) out << TextField("username", name) << " ";
            // std::hex stays in force on the stream, so it is switched back before the counters,
            // which are meant to be decimal.
            out << "flags=0x" << std::hex << int{Bytes(contents, i * UserRecord::kSize, UserRecord::kSize)[UserRecord::kFlagsAt]}
                << std::dec;
            // Users beyond the end of the extension file get no counters. The parser adds an
            // extension record for them all the same, and the usersext-missing line below makes it
            // drop those again.
            if (i < exts) {
                UserExtRecord e = UserExtRecord::Decode(Bytes(usersExt, i * extSize, extSize));
                out << " messages=" << e.MessagesPosted << " uploads=" << e.Uploads << " downloads=" << e.Downloads
                    << " uploadkb=" << e.UploadsKB << " downloadkb=" << e.DownloadsKB;
            }
            out << "\n";
        }
        if (exts < users) out << "usersext-missing=" << users - exts << "\n";
        Trailing(out, contents, UserRecord::kSize);
    } else if (fileName == "SYSINFO.BBS") {
        // Only the first four bytes are read, so a file shorter than the full record is still
        // described.
        if (contents.size() < 4) throw DescriptionError(fileName + ": shorter than its first field");
        out << "totalcalls=" << GetI32(Bytes(contents, 0, 4), SysInfoRecord::kTotalCallsAt) << "\n";
        AfterRecord(out, contents, SysInfoRecord::kSize);
    } else if (fileName == "VARDO.CFG") {
        if (contents.size() < ConfigRecord::kSize) throw DescriptionError(fileName + ": shorter than 318 bytes");
        // The fields are taken from the raw bytes and not from a decoded ConfigRecord, so
        // TextField sees a damaged length byte and leftovers as they are in the file.
        ConfigRecord::Bytes bytes{};
        std::copy_n(contents.begin(), bytes.size(), bytes.begin());
        auto b = std::span<const uint8_t>(bytes);
        // One directory to a line, and a length that does not match follows as the name with "len"
        // behind it, the key that ConfigFields looks for.
        for (const ConfigDirectory& d : kConfigDirectories)
            out << TextField(std::string(d.name), b.subspan(d.at, ConfigRecord::Path::kDiskSize)) << "\n";
        out << "maxcallers=" << int{bytes[ConfigRecord::kMaxCallersAt]} << "\ncolours=";
        for (size_t k = 0; k < ConfigRecord::kSlots; ++k) out << (k ? "," : "") << int{bytes[ConfigRecord::kColoursAt + k]};
        out << "\n";
        AfterRecord(out, contents, ConfigRecord::kSize);
    } else {
        throw DescriptionError(fileName + ": not a file this tool knows (TODAY.BBS, YESTER.BBS, USERS.BBS, SYSINFO.BBS, VARDO.CFG)");
    }
    return out.str();
}

}  // namespace vd
