#pragma once

// The callers of the made-up boards (the simulated month, the made-up
// history): people from around the Baltic and the North Sea and further,
// with the letters of the PC character set their names need. The first
// eight are the board's old callers.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/bbs_records.h"

namespace vd {

struct BoardCaller {
    const char* name;  // UTF-8
    const char* alias;
    const char* location;
    int32_t baud;  // 0: the sysop at the console
    int weight;    // how often, against the others
};

inline constexpr std::array<BoardCaller, 20> kBoardCallers = {{
    {"Harald Lindqvist", "Halvdan", "Uppsala, Sweden", 14400, 6},
    {"Margit Åsheim", "Nordlys", "Ålesund, Norway", 2400, 4},
    {"Peter van Dijk", "Dijkgraaf", "Zwolle, Netherlands", 9600, 3},
    {"Sysop", "The Boss", "Console", 0, 5},
    {"Françoise Müller", "Fanfan", "Besançon, France", 28800, 4},
    {"Jürgen Weiß", "Schneekönig", "Göttingen, Germany", 14400, 3},
    {"Tom Brennan", "Captain Zero", "Cork, Ireland", 2400, 2},
    {"Ines Carvalho", "Gaivota", "Porto, Portugal", 19200, 2},
    {"Sam O'Neill", "Packet Rat", "Halifax, Canada", 1200, 3},
    {"Mirjam Halonen", "Revontuli", "Oulu, Finland", 57600, 2},
    {"Alexandra Konstantinopoulou", "Alex K.", "Alexandroupoli, Greece", 33600, 2},
    {"Ola Nordmann", "Fjellrev", "Tromsø, Norway", 9600, 2},
    {"Zofia Wójcik", "Zosia", "Kraków, Poland", 14400, 1},
    {"Björn Ångström", "Nordvind", "Umeå, Sweden", 33600, 2},
    {"Luca Bianchi", "Lupo", "Torino, Italy", 28800, 1},
    {"Eva Novák", "Evička", "Brno, Czechia", 2400, 1},
    {"Dana Scully", "Starbuck", "Bristol, England", 14400, 1},
    {"Kalle Anka", "Donald", "Ankeborg, Sweden", 1200, 1},
    {"René Lévesque", "Le Castor", "Québec, Canada", 19200, 1},
    {"Noor de Vries", "Tulp", "Utrecht, Netherlands", 57600, 1},
}};
inline constexpr size_t kOldBoardCallers = 8;

// The caller a draw from 0 up to the sum of the weights of the callers
// that have joined stands for, each taking as many numbers as its weight.
size_t CallerOfDraw(int draw);

// A call of a caller on a node, from the minute of its log-on to that of
// its log-off on the local clock (wrapped at midnight: -5 is 23:55), with
// its activities.
CallLogRecord CallOfCaller(const BoardCaller& caller, uint8_t node, int logonMinute, int logoffMinute, uint8_t activity);

}  // namespace vd
