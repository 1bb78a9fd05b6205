#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "call_stats.h"
#include "caller_table.h"
#include "colour_codes.h"
#include "console.h"
#include "host_file.h"
#include "host_release.h"

namespace vd {

// One run of the bulletin generator: everything it knows lives here, so a
// run starts from a clean state.
class Generator {
public:
    explicit Generator(Console& console) : console_(console) {}

    // The whole run; returns the exit code. Failed file operations throw
    // DosError.
    int Run(const std::vector<std::string>& args);

private:
    void LoadConfiguration();
    void ReadUserBase();
    void ReadCallLogs();
    int16_t ReadCallLog(HostFile file, const CallLogDecision& decision);
    void WriteBulletin(std::string_view kind);

    Console& console_;
    bool useAliases_ = false;
    bool quickMode_ = false;
    std::optional<HostRelease> statedRelease_;    // --host-release
    std::optional<HostRelease> userBaseRelease_;  // what the user base's sizes said, when it has users
    std::string nameModeMessage_ = "\xFE Using real names";

    std::string ezycomPath_, asciiPath_, ansiPath_, avatarPath_, userbasePath_;
    int maxCallers_ = 0;
    std::array<uint8_t, ColourCodes::kSlots> colours_{};
    ColourCodes colourCodes_;

    CallerTable callers_;
    CallStats stats_;
};

}  // namespace vd
