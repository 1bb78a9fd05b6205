#pragma once

#include <filesystem>
#include <string>

namespace vd {

// A file named the DOS way (as the configuration stores it) and where it
// lives on this host.
struct DosPath {
    std::string dosName;          // as given, CP437 bytes
    std::filesystem::path host;   // the host path it names, as spelled
};

}  // namespace vd
