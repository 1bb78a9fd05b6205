#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "generator/call_filters.h"
#include "generator/call_stats.h"
#include "generator/caller_table.h"
#include "generator/colour_codes.h"
#include "generator/console.h"
#include "generator/vardo_options.h"
#include "platform/host_file.h"
#include "generator/host_release.h"

namespace vd {

// One run of the bulletin generator: everything it knows lives here, so a
// run starts from a clean state.
class Generator {
public:
    explicit Generator(Console& console, VardoOptions options = {}) : console_(console), options_(options) {}

    // The whole run; returns the exit code. args are the parameters left
    // after the long options, read as the switches. Failed file operations
    // throw DosError.
    int Run(const std::vector<std::string>& args);

private:
    void LoadConfiguration();
    void ReadUserBase();
    void ReadExcludedUsers();
    void ReadCallLogs();
    int16_t ReadCallLog(HostFile file, const CallLogDecision& decision, CallDay day);
    void WriteBulletin(std::string_view kind);
    void WriteModernOutputs();

    Console& console_;
    VardoOptions options_;  // what the long options asked for
    bool useAliases_ = false;
    bool quickMode_ = false;
    std::optional<HostRelease> statedRelease_;    // --host-release
    std::optional<HostRelease> userBaseRelease_;  // what the user base's sizes said, when it has users
    std::string nameModeMessage_ = "\xFE Using real names";

    std::string ezycomPath_, asciiPath_, ansiPath_, avatarPath_, userbasePath_;
    int maxCallers_ = 0;
    std::array<uint8_t, ColourCodes::kSlots> colours_{};
    ColourCodes colourCodes_;

    std::string title_;  // the bulletins' title text, 43 characters
    ListedCalls listed_;
    CallerTable callers_;
    CallStats stats_;
};

}  // namespace vd
