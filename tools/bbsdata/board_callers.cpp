/*
 * Picks a made-up caller by weighted draw and turns one of that caller's calls into a log record,
 * with texts converted to CP437 and minutes to HHMM numbers.
 */
#include "tools/bbsdata/board_callers.h"

#include "platform/cp437.h"

namespace vd {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

uint16_t Hhmm(int minutes) {
    // The second modulo lifts a negative remainder: -5 becomes 1435, written 2355.
    const int m = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return static_cast<uint16_t>(m / 60 * 100 + m % 60);
}

}  // namespace

// A draw of 7 loses the first weight, 6; the 1 left is below the next, 4, so index 1 is returned.
size_t CallerOfDraw(int draw) {
    size_t who = 0;
    while (draw >= kBoardCallers[who].weight) draw -= kBoardCallers[who++].weight;
    return who;
}

CallLogRecord CallOfCaller(const BoardCaller& caller, uint8_t node, int logonMinute, int logoffMinute, uint8_t activity) {
    CallLogRecord record;
    record.Node = node;
    record.Name = ShortString<35>(Utf8ToCp437(caller.name));
    record.Alias = ShortString<35>(Utf8ToCp437(caller.alias));
    record.Location = ShortString<25>(Utf8ToCp437(caller.location));
    record.Baud = caller.baud;
    record.LogonTime = Hhmm(logonMinute);
    record.LogoffTime = Hhmm(logoffMinute);
    record.Activity = activity;
    return record;
}

}  // namespace vd
