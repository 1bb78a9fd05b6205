#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vd {

// A FidoNet-technology address, zone:net/node[.point][@domain].
struct FtnAddress {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;
    std::string domain;

    // "21:4/107", with ".point" only when it is not 0 and without the
    // domain, as MSGID and the origin line write it.
    std::string ToString() const;
};

// The address as written (zone and net from 1, node and point from 0, each
// at most 65535; a domain of letters, digits, '-' and '_'), or nothing.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

}  // namespace vd
