#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "call_filters.h"
#include "call_stats.h"
#include "caller_table.h"
#include "colour_codes.h"
#include "console.h"
#include "long_options.h"

namespace vd {

// One run of the bulletin generator: everything it knows lives here, so a
// run starts from a clean state.
class Generator {
public:
    // errors: where a wrong long option is reported.
    explicit Generator(Console& console, std::ostream& errors = std::cerr) : console_(console), errors_(errors) {}

    // The whole run; returns the exit code. Failed file operations throw
    // DosError.
    int Run(const std::vector<std::string>& args);

private:
    void LoadConfiguration();
    void ReadUserBase();
    void ReadExcludedUsers();
    int16_t ReadCallLog(const char* fileName, CallDay day);
    void WriteBulletin(std::string_view kind);
    void WriteModernOutputs();

    Console& console_;
    std::ostream& errors_;
    bool useAliases_ = false;
    bool quickMode_ = false;
    std::string nameModeMessage_ = "\xFE Using real names";

    std::string ezycomPath_, asciiPath_, ansiPath_, avatarPath_, userbasePath_;
    int maxCallers_ = 0;
    std::array<uint8_t, ColourCodes::kSlots> colours_{};
    ColourCodes colourCodes_;

    LongOptions options_;
    std::string title_;  // the bulletins' title text, 43 characters
    ListedCalls listed_;
    CallerTable callers_;
    CallStats stats_;
};

}  // namespace vd
