#pragma once

// Helpers of the tests of the web page, the terminal page and the JSON:
// the Python readers next to them, the plain bulletin cut into rows and
// cells, and the logs' times.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bbs_fixture.h"

namespace vd::test {

inline constexpr const char* kPython = "/usr/bin/python3";

// Why a reader written in Python cannot run here (naming what is missing),
// or empty when it can. module: one it needs beside the standard library.
std::string PythonMissing(const std::string& module = "");

// tests/generator/<script> run on file.
RunResult RunScript(const std::string& script, const std::filesystem::path& file);

std::vector<std::string> SplitLines(const std::string& text, std::string_view end);

// The plain bulletin's rows in UTF-8, without the form feed that starts
// it and the Ctrl-A that ends it.
std::vector<std::string> AsciiRows(const Bytes& asc);

// The caller lines of the plain bulletin cut into the seven cells a page
// shows (name, location, node, baud, activities, log-on, log-off),
// without the blank fill, in UTF-8 and joined by tabs.
std::vector<std::string> AsciiCallers(const Bytes& asc);

// What the callers page lists of each call, as page_table.py prints it (a
// CALLER line, and a MARK line after a call that rolls up several): the
// plain bulletin's cells, but the name and the location whole as the JSON
// of the same run gives them (json_flat.py's lines), and none of the
// columns the JSON leaves out (--web-hide).
std::vector<std::string> PageCallers(const Bytes& asc, const std::vector<std::string>& jsonLines);

// Central European time, summer time included, by the rule (no time zone
// database needed): +01:00 in winter, +02:00 in summer.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

void SetModified(const std::filesystem::path& file, std::time_t time);
// Sets when the BBS last wrote its two logs.
void SetLogTimes(const BbsFixture& bbs, std::time_t yesterday, std::time_t today);

// 2024-06-04 12:00 UTC and the like, as a time_t.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second = 0);

// A BBS of three callers whose names and places mean something to HTML or
// hold CP437 letters.
extern const char* const kWebBbs;
// The same with callers whose texts hold control bytes, CP437 lines and
// the widest names and places there are, and baud rates a modem never gives.
std::string HostileBbs();

}  // namespace vd::test
