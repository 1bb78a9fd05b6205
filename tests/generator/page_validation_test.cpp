// Every page the other tests had vardo write (--html and --html-terminal,
// kept by BbsFixture in VARDO_PAGES_DIR) read by the Nu HTML Checker, its
// style sheets included: no error and no warning. CTest runs this after
// every test that writes pages (the written_pages fixture). The checker is
// npm's vnu-jar on Debian's Java, both installed by
// scripts/install-deps.sh test; one page made wrong on purpose is checked
// in the same run and must show its errors.
//
// Where the checker is missing the test is skipped, unless
// VARDO_BROWSER_REQUIRED or VARDO_PACKAGE_REQUIRED (make test sets them)
// says that everything make test installs is there: then it fails, and
// so it does when no page was kept at all, as the keeping would then be
// broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJava = "/usr/bin/java";
const fs::path kChecker = fs::path(VD_CHECKERS_DIR) / "vnu-jar/build/dist/vnu.jar";

bool Required() {
    return std::getenv("VARDO_BROWSER_REQUIRED") != nullptr || std::getenv("VARDO_PACKAGE_REQUIRED") != nullptr;
}

// Two errors (an attribute HTML does not have, a property CSS does not
// have) and a warning (an attribute HTML no longer has).
const char* kFaultyPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Faulty</title>"
    "<style>p{colr:red}</style></head><body><p align=\"middle\" onlick=\"x\">Faulty</p></body></html>\n";

// The checker's messages (its GNU format: "file:PATH":LINE.COLUMN...: KIND:
// TEXT), by the page they are about.
std::map<fs::path, std::vector<std::string>> Messages(const std::string& output) {
    std::map<fs::path, std::vector<std::string>> messages;
    size_t at = 0;
    for (size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = output.substr(at, end - at);
        const std::string start = "\"file:";
        size_t close = line.find("\":");
        if (!line.starts_with(start) || close == std::string::npos) {
            if (!line.empty()) messages[""].push_back(line);
            continue;
        }
        messages[fs::path(line.substr(start.size(), close - start.size()))].push_back(line.substr(close + 2));
    }
    return messages;
}

TEST(NuHtmlChecker, FindsNoErrorInAnyPageTheTestsWrote) {
    for (const fs::path& needed : {fs::path(kJava), kChecker}) {
        if (fs::exists(needed)) continue;
        std::string why = needed.string() + " is missing (scripts/install-deps.sh test installs it)";
        if (Required()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    const char* kept = std::getenv("VARDO_PAGES_DIR");
    ASSERT_NE(kept, nullptr) << "VARDO_PAGES_DIR is not set: run this test through CTest";
    std::vector<fs::path> pages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kept, ec))
        if (entry.path().extension() == ".html") pages.push_back(fs::canonical(entry.path()));
    std::sort(pages.begin(), pages.end());
    std::cout << pages.size() << " pages written by the tests\n";
    if (pages.empty()) {
        if (Required()) FAIL() << "no page was kept in " << kept << ", although the tests write many";
        GTEST_SKIP() << "no test wrote a page in this run";
    }

    TempDir dir;
    WriteFile(dir / "faulty.html", kFaultyPage);
    const fs::path faulty = fs::canonical(dir / "faulty.html");
    RunOptions options;
    options.args = {"-jar", kChecker.string(), "--format", "gnu", "--stdout", faulty.string()};
    for (const fs::path& page : pages) options.args.push_back(page.string());
    RunResult checked = test::Run(kJava, options);
    std::map<fs::path, std::vector<std::string>> messages = Messages(checked.out);

    EXPECT_EQ(checked.err, "");
    const std::vector<std::string>& wrong = messages[faulty];
    auto errors = std::count_if(wrong.begin(), wrong.end(), [](const std::string& m) { return m.find(": error: ") != std::string::npos; });
    EXPECT_EQ(errors, 2) << checked.out;
    EXPECT_EQ(wrong.size(), 3u) << checked.out;
    // Nothing about any other page, nor about none.
    for (const auto& [page, said] : messages) {
        if (page == faulty) continue;
        std::string all;
        for (const std::string& message : said) all += message + "\n";
        ADD_FAILURE() << (page.empty() ? std::string("about no page") : page.string()) << ":\n" << all;
    }
}

}  // namespace
}  // namespace vd::test
