#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/test_support.h"

namespace vd::test {

// A second account on this machine, as the BBS's own account: made with
// useradd (a name of its own for each run of a test program, as other test
// programs may run at the same time) the first time a test asks for it,
// and removed with userdel when the program ends. Needs root.
struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;

    RunAs Identity() const { return RunAs{uid, gid}; }
};

// Why the account cannot be had here (not root, no useradd), or empty.
std::string WhyNoSecondAccount();
const Account& SecondAccount();

// Runs step in a child process as the account (its group, no others);
// true when the step returned true.
bool AsAccount(const Account& account, const std::function<bool()>& step);

// Gives the directory and everything below it to the account.
void GiveTo(const std::filesystem::path& dir, const Account& account);

}  // namespace vd::test
