#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vd::terminal {

// The PC characters in the character set of the user's locale, and the
// locale's input bytes as UTF-8 for the key decoder. UTF-8 passes through;
// any other set goes through iconv. A CP437 character the set lacks is
// shown as one plain ASCII character (- | + for lines, # for blocks and the
// square, . for the small dot, letters without their accents), so that a
// cell always takes exactly one column.
class LocaleCharset {
public:
    // codeset as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
    // "ANSI_X3.4-1968"); an unknown set is treated as plain ASCII.
    explicit LocaleCharset(std::string codeset);
    ~LocaleCharset();
    LocaleCharset(const LocaleCharset&) = delete;
    LocaleCharset& operator=(const LocaleCharset&) = delete;

    const std::string& Codeset() const { return codeset_; }
    bool Utf8() const { return utf8_; }

    // The bytes that show one CP437 character.
    const std::string& Encode(uint8_t cp437) const { return table_[cp437]; }
    std::string EncodeText(std::string_view cp437) const;
    // A program message written in UTF-8, in the locale's set.
    std::string EncodeUtf8(std::string_view utf8) const;

    // Converts the complete characters at the start of input to UTF-8 and
    // removes them from it; an incomplete one stays for the next call.
    // A byte that is no character of the set becomes U+FFFD, which the PC
    // lacks too. With complete, no more bytes follow and an incomplete
    // tail is such a byte too.
    void DecodeInput(std::string& input, std::string& utf8, bool complete = false);

private:
    std::string codeset_;
    bool utf8_ = false;
    std::array<std::string, 256> table_;
    void* toUtf8_;  // iconv_t, (iconv_t)-1 when not needed or not available
};

// The stand-in for a CP437 character that a character set lacks; 0 when
// there is no sensible one.
char AsciiStandIn(uint8_t cp437);

}  // namespace vd::terminal
