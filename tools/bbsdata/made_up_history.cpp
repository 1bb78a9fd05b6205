#include "tools/bbsdata/made_up_history.h"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

#include "tools/bbsdata/board_callers.h"

namespace vd {

namespace {

using std::chrono::days;

constexpr int kMinutesPerDay = 24 * 60;
constexpr uint8_t kNewUser = 0x01;

// How many log-ons each hour of the day gets, against the others: few at
// night, a peak in the evening.
constexpr std::array<int, 24> kHourWeights = {3, 2, 1, 1, 1, 1, 1, 2, 3, 4, 4, 4,
                                              5, 4, 4, 5, 6, 8, 11, 14, 18, 20, 15, 7};

}  // namespace

std::vector<MadeUpDay> MadeUpHistory(std::chrono::sys_days first, std::chrono::sys_days last, uint32_t seed) {
    std::mt19937 random(seed);
    // The generator's own numbers, not a distribution's: the same on every
    // standard library.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    int hourTotal = 0;
    for (int weight : kHourWeights) hourTotal += weight;

    const int span = static_cast<int>((last - first).count()) + 1;
    // The old callers from the start, the others each from a day of its
    // own, some close together, some far apart.
    std::vector<int> joins(kBoardCallers.size() - kOldBoardCallers);
    for (int& day : joins) day = below(span);
    std::sort(joins.begin(), joins.end());
    std::vector<bool> called(kBoardCallers.size(), false);
    std::vector<MadeUpDay> history;
    for (int d = 0; d < span; ++d) {
        const std::chrono::sys_days day = first + days{d};
        const size_t joined =
            kOldBoardCallers + static_cast<size_t>(std::upper_bound(joins.begin(), joins.end(), d) - joins.begin());
        int totalWeight = 0;
        for (size_t k = 0; k < joined; ++k) totalWeight += kBoardCallers[k].weight;
        const unsigned weekday = std::chrono::weekday{day}.c_encoding();
        const int count = 6 + 8 * d / std::max(1, span) + (weekday == 0 || weekday == 6 ? 4 : 0) + below(7);

        std::vector<std::pair<int, int>> times;  // log-on minute, length
        for (int c = 0; c < count; ++c) {
            int pick = below(hourTotal), hour = 0;
            while (pick >= kHourWeights[static_cast<size_t>(hour)]) pick -= kHourWeights[static_cast<size_t>(hour++)];
            const int logon = hour * 60 + below(60);
            times.push_back({logon, std::min(3 + below(68), kMinutesPerDay - 1 - logon)});
        }
        std::sort(times.begin(), times.end(), [](auto& a, auto& b) { return a.first + a.second < b.first + b.second; });

        MadeUpDay& made = history.emplace_back(MadeUpDay{day, {}});
        for (const auto& [logon, length] : times) {
            const size_t who = CallerOfDraw(below(totalWeight));
            const BoardCaller& caller = kBoardCallers[who];
            const auto node = static_cast<uint8_t>(caller.baud == 0 ? 4 : 1 + below(3));
            CallLogRecord record = CallOfCaller(caller, node, logon, logon + length, static_cast<uint8_t>(random() & 0xFE));
            if (!called[who] && who >= kOldBoardCallers) record.Activity |= kNewUser;
            called[who] = true;
            made.calls.push_back(record);
        }
    }
    return history;
}

}  // namespace vd
