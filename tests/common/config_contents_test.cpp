// Telling the record of this release from the 0.31 text configuration that
// release kept under the same name: the one test vardo, vdconfig and vdconv
// share, on the file's first bytes.
#include "common/config_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/config_record.h"

namespace vd {
namespace {

std::string Record(const ConfigRecord& record) {
    const ConfigRecord::Bytes bytes = record.Encode();
    return std::string(bytes.begin(), bytes.end());
}

std::string Text(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

const std::vector<std::string> kOldLines = {"C:\\EZY", "C:\\EZY\\TXT", "C:\\EZY\\TXT", "C:\\EZY\\TXT", "C:\\EZY\\USERBASE",
                                            "10", "15", "15", "1", "11", "1", "15", "15", "9", "7", "8", "15", "1"};

TEST(ConfigContents, RecordOrOldTextOrShort) {
    ConfigRecord full = ConfigRecord::Defaults();
    full.EzycomPath = ConfigRecord::Path(std::string(60, 'E'));
    full.MaxCallers = 13;                                    // CR
    full.Colours = {10, 13, 26, 0, 1, 2, 3, 4, 5, 6, 7, 8};  // LF, CR, Ctrl-Z outside the texts
    std::string junkAfterText = Record(ConfigRecord::Defaults());
    junkAfterText.replace(1 + 6, 61 - 7, 61 - 7, '\r');  // after "C:\EZY": not significant
    std::string tooLong = Record(ConfigRecord::Defaults());
    tooLong[ConfigRecord::kAnsiPathAt] = 61;
    std::string lineEndInText = Record(ConfigRecord::Defaults());
    lineEndInText[ConfigRecord::kUserbasePathAt + 3] = '\n';
    std::string ctrlZInText = Record(ConfigRecord::Defaults());
    ctrlZInText[ConfigRecord::kAsciiPathAt + 1] = '\x1A';
    std::string crInText = Record(ConfigRecord::Defaults());  // a crafted or damaged name, no line end
    crInText[ConfigRecord::kEzycomPathAt + 4] = '\r';
    std::string longText = Text(kOldLines);
    longText.replace(0, 6, "C:\\" + std::string(300, 'B'));  // a 0.31 file longer than a record
    std::string slashFirst = Text(kOldLines);
    slashFirst.replace(0, 6, "/srv/bbs/ezy");  // "/" is 47, a possible length byte
    ConfigRecord lineEnds = ConfigRecord::Defaults();  // crafted, or the DOS converter's from LF line ends
    lineEnds.EzycomPath = ConfigRecord::Path("C:\\EZY\r\n");
    lineEnds.AvatarPath = ConfigRecord::Path("C:\\EZY\nTXT\x1A");
    // The crafted records above with blanks for their NULs, as a text could hold them.
    auto withoutNul = [](std::string bytes) {
        std::replace(bytes.begin(), bytes.end(), '\0', ' ');
        return bytes;
    };
    std::string padded = Text(kOldLines) + "\x1A";
    padded.resize(128, '\0');  // copied in whole blocks
    std::string nulInText = longText.substr(0, ConfigRecord::kSize);
    nulInText[100] = '\0';

    const struct {
        const char* what;
        std::string head;
        ConfigContents says;
    } cases[] = {
        {"the editor's defaults", Record(ConfigRecord::Defaults()), ConfigContents::Record},
        {"line-end bytes outside the texts", Record(full), ConfigContents::Record},
        {"line ends after a directory's text", junkAfterText, ConfigContents::Record},
        {"all zero", std::string(ConfigRecord::kSize, '\0'), ConfigContents::Record},
        {"more than a record", Record(ConfigRecord::Defaults()) + "trailing", ConfigContents::Record},
        {"0.31 text, DOS line ends", Text(kOldLines), ConfigContents::OldText},
        {"0.31 text, LF line ends", Text(kOldLines, "\n"), ConfigContents::OldText},
        {"0.31 text as long as a record", longText.substr(0, ConfigRecord::kSize), ConfigContents::OldText},
        {"0.31 text starting with a slash", slashFirst, ConfigContents::OldText},
        {"0.31 text of one line without its end", "C:\\EZY", ConfigContents::OldText},
        {"0.31 text padded with NULs", padded, ConfigContents::OldText},
        // Records that fail as directories but hold NULs between their
        // texts, as no text does.
        {"a length byte above 60", tooLong, ConfigContents::Record},
        {"a line feed inside a directory's text", lineEndInText, ConfigContents::Record},
        {"a Ctrl-Z inside a directory's text", ctrlZInText, ConfigContents::Record},
        {"CR LF, LF and Ctrl-Z inside directories' texts", Record(lineEnds), ConfigContents::Record},
        {"a length byte above 60 in a cut record", tooLong.substr(0, 200), ConfigContents::Short},
        {"a line feed inside a cut record's text", lineEndInText.substr(0, 200), ConfigContents::Short},
        {"a 0.31 text with a NUL inside", nulInText, ConfigContents::Record},
        // The same without a NUL: nothing says record.
        {"a length byte above 60, no NUL", withoutNul(tooLong), ConfigContents::OldText},
        {"a line feed inside a directory's text, no NUL", withoutNul(lineEndInText), ConfigContents::OldText},
        {"a Ctrl-Z inside a directory's text, no NUL", withoutNul(ctrlZInText), ConfigContents::OldText},
        {"a length byte above 60 in a cut record, no NUL", withoutNul(tooLong.substr(0, 200)), ConfigContents::OldText},
        {"a lone CR inside a directory's text", crInText, ConfigContents::Record},
        {"0.31 text, CR alone ending its lines, from a letter", Text(kOldLines, "\r"), ConfigContents::OldText},
        {"empty", "", ConfigContents::Short},
        {"a record cut to 317 bytes", Record(ConfigRecord::Defaults()).substr(0, 317), ConfigContents::Short},
        {"a record cut inside its first text", Record(ConfigRecord::Defaults()).substr(0, 4), ConfigContents::Short},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyConfigContents(c.head), c.says) << c.what;
    ASSERT_GE(longText.size(), ConfigRecord::kSize);
}

}  // namespace
}  // namespace vd
