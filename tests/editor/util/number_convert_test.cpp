#include "editor/util/number_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vd {
namespace {

TEST(LongToStr, Table) {
    struct Case {
        int32_t n;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {200, "200"},
        {std::numeric_limits<int32_t>::max(), "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(LongToStr(c.n), c.expected);
    }
}

struct RealCase {
    Real r;
    uint8_t decimals;
    std::string_view expected;
};

TEST(RealToStr, Table) {
    const RealCase cases[] = {
        {200, 0, "200"},
        {2.5, 0, "3"},              // half rounds away from zero
        {1.25, 1, "1.3"},
        {-0.5, 0, "-1"},
        {-0.4, 0, "-0"},            // the sign stays on a value rounded to zero
        {-2.5, 0, "-3"},
        {-1.25, 1, "-1.3"},
        {0.5, 0, "1"},
        {0.4, 0, "0"},
        {2.5, 255, "2.5"},
        {100, 255, "100"},          // trailing zeros, then the point, go
        {0, 255, "0"},
        {1.0 / 3, 255, "0.33333333333"},
        {2.0 / 3, 255, "0.66666666667"},
        {0.1 + 0.2, 255, "0.3"},
        {1e-5, 255, "0.00001"},
        {-1e-12, 255, "-0"},
        {0, 0, "0"},
        {0, 2, "0.00"},
        {-0.0, 0, "0"},             // negative zero is no negative value
        {12.5, 11, "12.50000000000"},
        {1.5, 12, "1.50000000000"}, // at most 11 decimals
        {1.5, 254, "1.50000000000"},
        {3.14159, 2, "3.14"},
        {0.15, 1, "0.2"},           // rounds the decimal that was typed, not its binary neighbour
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {0.05, 1, "0.1"},
        {0.0499, 1, "0.0"},
        {5e-12, 11, "0.00000000001"},
        {4.9e-12, 11, "0.00000000000"},
        // At most 12 significant digits; further positions show 0.
        {123456789012345.0, 0, "123456789012000"},
        {123456789012567.0, 0, "123456789013000"},
        {1234567890123.5, 2, "1234567890120.00"},
        {999999999999.5, 0, "1000000000000"},
        {123456.7890123456, 11, "123456.78901200000"},
        {9.999999999999, 11, "10.00000000000"},
        {1e20, 0, "100000000000000000000"},  // longer than 20 characters: not cut
        {-1234.5678, 3, "-1234.568"},
        {std::numeric_limits<Real>::quiet_NaN(), 2, "NaN"},
        {std::numeric_limits<Real>::infinity(), 2, "Inf"},
        {-std::numeric_limits<Real>::infinity(), 2, "-Inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " with " << int{c.decimals} << " decimals");
        EXPECT_EQ(RealToStr(c.r, c.decimals), c.expected);
    }
}

TEST(RealToStr, HugeValuesAreCutToAShortString) {
    const std::string text = RealToStr(1e300, 11);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 13), "1000000000000");
    EXPECT_EQ(RealToStr(1e300, 255), text);  // no decimals left to strip after the cut
    EXPECT_EQ(RealToStr(-std::numeric_limits<Real>::max(), 0).size(), 255u);
    EXPECT_EQ(RealToStr(std::numeric_limits<Real>::denorm_min(), 255), "0");
}

// A lowest-bits-first generator, so the sampled values are the same on
// every run.
struct Lcg {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    }
};

// Any text of at most 12 significant digits and d decimals comes back the
// same from RealToStr with d decimals, and without its trailing zeros with 255.
TEST(RealToStr, TypedDecimalsComeBackUnchanged) {
    Lcg random{42};
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(random.Next() % 12);
        const int digits = 1 + static_cast<int>(random.Next() % 12);
        std::string all;
        for (int k = 0; k < digits; ++k) all += static_cast<char>('0' + random.Next() % 10);
        if (all.size() <= static_cast<size_t>(decimals)) all.insert(0, decimals + 1 - all.size(), '0');
        all.erase(0, std::min(all.find_first_not_of('0'), all.size() - decimals - 1));
        std::string text = all;
        if (decimals > 0) text.insert(text.size() - decimals, 1, '.');
        const bool negative = random.Next() % 2 == 0 && text.find_first_not_of("0.") != std::string::npos;
        if (negative) text.insert(0, 1, '-');
        SCOPED_TRACE(testing::Message() << text << " with " << decimals << " decimals");

        const Real value = StrToReal(text);
        ASSERT_EQ(RealToStr(value, static_cast<uint8_t>(decimals)), text);
        std::string trimmed = text;
        if (decimals > 0) {
            trimmed.erase(trimmed.find_last_not_of('0') + 1);
            if (trimmed.back() == '.') trimmed.pop_back();
        }
        ASSERT_EQ(RealToStr(value, 255), trimmed);
    }
}

TEST(StrToIntAndLong, SharedRule) {
    struct Case {
        std::string_view s;
        int32_t asLong;
        int16_t asInt;
    };
    const Case cases[] = {
        {"  12", 12, 12},
        {"12 ", 0, 0},
        {"$10", 16, 16},
        {"-5", -5, -5},
        {"abc", 0, 0},
        {"", 0, 0},
        {"70000", 70000, 4464},
        {"65535", 65535, -1},
        {"-1", -1, -1},
        {"2147483648", 0, 0},
        {"2147483647", 2147483647, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\"");
        EXPECT_EQ(StrToLong(c.s), c.asLong);
        EXPECT_EQ(StrToInt(c.s), c.asInt);
    }
}

TEST(StrToReal, Table) {
    struct Case {
        std::string_view s;
        Real expected;
    };
    const Case cases[] = {
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E+2", 100},
        {"1.5e-3", 0.0015},
        {"-1.5", -1.5},
        {"+2.5", 2.5},
        {"   2.5", 2.5},      // leading blanks
        {"007", 7},
        {"1,5", 0},
        {"1 ", 0},            // a trailing blank
        {"", 0},
        {"   ", 0},
        {".", 0},
        {"-.", 0},
        {"+.5", 0},           // only "." and "-." get their 0
        {" .5", 0},
        {"1.e3", 0},
        {"5..", 0},
        {"1..2", 0},
        {"1e", 0},
        {"e5", 0},
        {"1e+", 0},
        {"--1", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"$10", 0},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {"1e308", 1e308},
        {"1e309", 0},          // beyond the real type
        {"-1e309", 0},
        {std::string_view("1\0" "5", 3), 0},  // a NUL inside the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\"");
        EXPECT_EQ(StrToReal(c.s), c.expected);
    }
}

TEST(ParseReal, HasNoRepairsAndTellsFailureFromZero) {
    EXPECT_EQ(ParseReal("0"), Real{0});
    EXPECT_EQ(ParseReal(" -2.5e1"), Real{-25});
    EXPECT_EQ(ParseReal(".5"), std::nullopt);
    EXPECT_EQ(ParseReal("5."), std::nullopt);
    EXPECT_EQ(ParseReal(""), std::nullopt);
    EXPECT_EQ(ParseReal("x"), std::nullopt);
    EXPECT_EQ(ParseReal("1e-400"), std::nullopt);
    EXPECT_EQ(ParseReal("4.9e-324"), std::numeric_limits<Real>::denorm_min());
}

// Whatever the text, the conversions end with a finite number, and the text
// of that number is a short string.
TEST(StrToReal, AnyTextGivesAFiniteNumber) {
    const std::string_view alphabet = "0123456789.-+eE $x,";
    Lcg random{7};
    for (int i = 0; i < 20000; ++i) {
        const size_t length = random.Next() % 260;
        std::string text;
        for (size_t k = 0; k < length; ++k) text += alphabet[random.Next() % alphabet.size()];
        SCOPED_TRACE(testing::Message() << "\"" << text << "\"");
        const Real value = StrToReal(text);
        ASSERT_TRUE(std::isfinite(value));
        ASSERT_LE(RealToStr(value, static_cast<uint8_t>(random.Next() % 256)).size(), 255u);
        if (auto parsed = ParseReal(text)) {
            ASSERT_EQ(StrToReal(text), *parsed);
        }
    }
}

TEST(StrToReal, FullShortStrings) {
    const Real nines = StrToReal(std::string(255, '9'));
    EXPECT_GT(nines, 9.99e254);
    EXPECT_LT(nines, 1.0001e255);
    EXPECT_DOUBLE_EQ(StrToReal("." + std::string(254, '3')), 1.0 / 3);
    // The 0 put before a leading point must not push a bad last character
    // out of the text and so make it a number.
    EXPECT_EQ(StrToReal("." + std::string(253, '5') + "x"), 0);
    EXPECT_EQ(StrToReal("-." + std::string(252, '5') + "x"), 0);
    EXPECT_EQ(StrToReal(std::string(254, '1') + "x"), 0);
}

}  // namespace
}  // namespace vd
