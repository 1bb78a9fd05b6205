#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "generator.h"
#include "program_guard.h"

int main(int argc, char** argv) {
    return vd::GuardedMain([&] {
        vd::Console console(std::cout, isatty(STDOUT_FILENO) != 0);
        vd::Generator generator(console);
        return generator.Run(std::vector<std::string>(argv + 1, argv + argc));
    });
}
