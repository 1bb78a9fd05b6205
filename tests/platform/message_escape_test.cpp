#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.h"

namespace vd {
namespace {

// What a message shows of a name: printable text and whole UTF-8
// characters as they are, every control character and stray byte as an
// escape that a terminal prints instead of obeying.
TEST(EscapeControls, ShowsControlCharactersAndStrayBytesAsEscapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"C:\\EZY\\TXT", "C:\\EZY\\TXT"},
        {"/srv/bbs/ezy", "/srv/bbs/ezy"},
        {"\x1b[2J", "\\x1b[2J"},
        {"a\tb\r\nc\x07", "a\\x09b\\x0d\\x0ac\\x07"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"Gr\xc3\xbc\xc3\x9f \xe2\x96\xa0 \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f \xe2\x96\xa0 \xf0\x9f\x98\x80"},
        {"csi\xc2\x9b" "31m", "csi\\u009b31m"},      // U+009B, the 8-bit CSI, in UTF-8
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},            // U+00A0 is no control
        {"raw\x9b" "31m", "raw\\x9b31m"},             // a lone 8-bit control byte
        {"cut\xe2\x96", "cut\\xe2\\x96"},              // a character cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong form of "/"
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vd
