// What a killed in-place write left beside its file, finished by the next
// run: a copy no larger than any text of that file is written into it, a
// piece at a time; a larger one is no copy of ours, and is renamed aside
// and named without a byte of it read.
#include "platform/interrupted_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/host_path.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kLargest = 300 * 1024;

TEST(RecoverInterruptedWrite, ACopyLargerThanTheLargestTextIsSetAsideUnread) {
    struct Case {
        const char* name;
        int64_t copy;
        bool applied;
    };
    for (const Case& c : {Case{"as large as the largest", kLargest, true}, Case{"one byte larger", kLargest + 1, false},
                          Case{"of gigabytes, sparse", int64_t{3} << 30, false}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path target = dir / "LASTCALL.ASC";
        const fs::path copy = dir / ".vdnew-LASTCALL.ASC";
        test::WriteFile(target, "the old bulletin");
        // Bytes that differ from piece to piece, then a hole, then an end.
        std::string text;
        for (int k = 0; text.size() < 200 * 1024; ++k) text += "line " + std::to_string(k) + "\r\n";
        test::WriteFile(copy, text);
        ASSERT_EQ(truncate(copy.c_str(), static_cast<off_t>(c.copy)), 0);
        PosixFileSystem posix;
        test::FaultyFileSystem faulty(posix);

        const std::optional<SetAsideCopy> aside =
            RecoverInterruptedWrite(faulty, DosPath{"LASTCALL.ASC", target}, kLargest);
        EXPECT_FALSE(fs::exists(copy));
        if (c.applied) {
            EXPECT_FALSE(aside.has_value());
            std::string want = text;
            want.resize(static_cast<size_t>(c.copy), '\0');
            EXPECT_EQ(test::ReadFile(target), want);
            EXPECT_EQ(faulty.BytesRead(".vdnew-"), c.copy);
            continue;
        }
        ASSERT_TRUE(aside.has_value());
        EXPECT_EQ(test::ReadFile(target), "the old bulletin");
        EXPECT_EQ(faulty.BytesRead(".vdnew-"), 0) << "a byte of the copy was read";
        EXPECT_TRUE(aside->asideName.starts_with(".vdaside-LASTCALL.ASC-")) << aside->asideName;
        EXPECT_EQ(fs::file_size(dir / aside->asideName), static_cast<uintmax_t>(c.copy));
        EXPECT_EQ(aside->Message(), "\xE2\x96\xA0 " + copy.string() + " holds " + std::to_string(c.copy) +
                                        " bytes, more than any LASTCALL.ASC that is written (at most " +
                                        std::to_string(kLargest) +
                                        "), so it is no copy of ours and was not written into it; renamed to " +
                                        aside->asideName + ".");
    }
}

}  // namespace
}  // namespace vd
