#include "common/config_record.h"

#include <gtest/gtest.h>

#include <string>

namespace vd {
namespace {

// The directories in record order, which is also the order of the old text
// configuration's lines and of the editor's fields: each under its name, at
// its offset of the byte map, and nowhere else.
TEST(ConfigDirectories, EachInRecordOrderAtItsOwnOffset) {
    struct Case {
        std::string_view name;
        size_t offset;
        ConfigRecord::Path ConfigRecord::*field;
    };
    const Case cases[] = {
        {"ezycom", 0, &ConfigRecord::EzycomPath},  {"ascii", 61, &ConfigRecord::AsciiPath},
        {"ansi", 122, &ConfigRecord::AnsiPath},    {"avatar", 183, &ConfigRecord::AvatarPath},
        {"userbase", 244, &ConfigRecord::UserbasePath},
    };
    ASSERT_EQ(kConfigDirectories.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const ConfigDirectory& row = kConfigDirectories[k];
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.at, c.offset);
        EXPECT_TRUE(row.field == c.field);

        const std::string text = "D:\\" + std::string(c.name);
        ConfigRecord record;
        record.*c.field = ConfigRecord::Path(text);
        const ConfigRecord::Bytes bytes = record.Encode();
        EXPECT_EQ(bytes[c.offset], text.size());
        EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(c.offset) + 1,
                              bytes.begin() + static_cast<long>(c.offset + 1 + text.size())),
                  text);
        for (const Case& other : cases) {
            if (other.offset == c.offset) continue;
            EXPECT_EQ(bytes[other.offset], 0) << "length byte of " << other.name;
        }

        EXPECT_EQ(ConfigRecord::Decode(bytes), record);
    }
}

}  // namespace
}  // namespace vd
