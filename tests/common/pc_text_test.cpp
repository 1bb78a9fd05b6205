// A UTF-8 text in the PC character set as near as it goes, and what was
// replaced on the way.
#include <gtest/gtest.h>
#include <locale.h>

#include "common/pc_text.h"
#include "platform/cp437.h"

namespace vd {
namespace {

struct Case {
    std::string utf8;
    std::string shown;                      // UTF-8 of the CP437 text
    std::vector<std::string> replacedNames;  // CharacterName of each replacement
};

// A character is named once, where it first appears: two euro signs give two EUR but one name. One
// replaced by nothing, such as U+200B, is named too, and a byte that is no UTF-8 becomes a
// question mark and is named by its value.
TEST(NearestPcText, KeepsThePcCharactersAndReplacesTheRestOnce) {
    const Case cases[] = {
        {"Caf\u00e9 \u00bd \u2593 \u03a9", "Caf\u00e9 \u00bd \u2593 \u03a9", {}},
        {"A \u2013 B \u2014 C", "A - B -- C", {"\"\u2013\" (U+2013)", "\"\u2014\" (U+2014)"}},
        {"10 \u20ac, 20 \u20ac", "10 EUR, 20 EUR", {"\"\u20ac\" (U+20AC)"}},
        {"\u0141\u00f3d\u017a", "L\u00f3dz", {"\"\u0141\" (U+0141)", "\"\u017a\" (U+017A)"}},
        {"\u201cQuoted\u201d", "\"Quoted\"", {"\"\u201c\" (U+201C)", "\"\u201d\" (U+201D)"}},
        {"\u0414\u043e\u043c", "Dom", {"\"\u0414\" (U+0414)", "\"\u043e\" (U+043E)", "\"\u043c\" (U+043C)"}},
        {"Snow \u2603", "Snow ?", {"\"\u2603\" (U+2603)"}},
        {"\U0001F600!", "?!", {"\"\U0001F600\" (U+1F600)"}},
        {"Zero\u200bWidth", "ZeroWidth", {"\"\u200b\" (U+200B)"}},
        {"Caf\xE9!", "Caf?!", {"the byte \\xe9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const PcText text = NearestPcText(c.utf8);
        EXPECT_EQ(Cp437ToUtf8(text.cp437), c.shown);
        std::vector<std::string> names;
        for (const PcReplacement& r : text.replaced) names.push_back(CharacterName(r));
        EXPECT_EQ(names, c.replacedNames);
    }
}

// The locale of the process never changes what a bulletin shows.
TEST(NearestPcText, IsTheSameInAnyLocale) {
    const std::string text = "\u0141\u00f3d\u017a \u2013 \u0414\u043e\u043c \u20ac";
    const std::string inC = NearestPcText(text).cp437;
    for (const char* name : {"C.UTF-8", "de_DE.ISO-8859-1", "POSIX"}) {
        locale_t other = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
        // newlocale gives 0 for a locale the machine does not have, which is then passed over.
        if (other == static_cast<locale_t>(0)) continue;
        // uselocale changes this thread alone and returns the locale to put back, which has to
        // happen before other is freed. An EXPECT in between lets a failure still reach both
        // calls.
        const locale_t before = uselocale(other);
        EXPECT_EQ(NearestPcText(text).cp437, inC) << name;
        uselocale(before);
        freelocale(other);
    }
    // Equal results could all be wrong alike, so the text itself is compared too.
    EXPECT_EQ(Cp437ToUtf8(inC), "L\u00f3dz - Dom EUR");
}

TEST(NearestPcText, EndsWhereItIsToldAndNamesOnlyWhatItShows) {
    // The limit counts bytes of the CP437 text: ab and EUR make 5, so 4 leaves abEU. The euro sign
    // is still named with its full replacement, the characters past the limit are not.
    const PcText cut = NearestPcText("ab\u20ac\u2013\u2603", 4);
    EXPECT_EQ(cut.cp437, "abEU");
    ASSERT_EQ(cut.replaced.size(), 1u);
    EXPECT_EQ(cut.replaced[0].shown, "EUR");
    EXPECT_EQ(NearestPcText("abc", 2).cp437, "ab");
}

}  // namespace
}  // namespace vd
