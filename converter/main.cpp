#include <iostream>

#include "converter.h"
#include "program_guard.h"

int main() {
    return vd::GuardedMain([] { return vd::RunConverter(std::cout); });
}
