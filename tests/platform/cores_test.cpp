// The cores a run can keep busy.
#include "platform/cores.h"

#include <gtest/gtest.h>

#include <vector>

namespace vd {
namespace {

TEST(CoresToSpare, TheCoresAllowedThatTheLoadLeavesIdle) {
    struct Row {
        Cores cores;
        int spare;
    };
    const std::vector<Row> rows = {
        {{8, 15, 0.2}, 8},    // an idle machine: every core the process may use
        {{2, 15, 7.0}, 2},    // other work goes to the cores it is not tied to
        {{8, 15, 7.4}, 8},
        {{8, 15, 9.6}, 5},    // five idle cores, whatever the process may use
        {{15, 15, 14.6}, 1},  // a machine busy to the last core
        {{2, 2, 6.0}, 1},     // overloaded: one reader, no more
        {{1, 15, 0.0}, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CoresToSpare(row.cores), row.spare)
            << row.cores.allowed << " allowed, " << row.cores.online << " online, load " << row.cores.load;
}

TEST(CoresNow, AsksTheSystem) {
    const Cores cores = CoresNow();
    EXPECT_GE(cores.allowed, 1);
    EXPECT_GE(cores.online, cores.allowed);
    EXPECT_GE(cores.load, 0.0);
}

}  // namespace
}  // namespace vd
