#include "generator/json_network.h"

#include "generator/json_text.h"

namespace vd {

namespace {

// The time as ISO 8601: with the offset where the instant is known, as a
// local date and time of the calling board's clock where it is not.
std::string Time(const NetworkCaller& caller) {
    const std::string full = IsoDateTime(caller.when);
    return caller.zoneKnown ? full : full.substr(0, full.size() - 6);
}

std::string Caller(const NetworkCaller& c) {
    std::string out = "      {\n";
    out += "        \"name\": " + JsonString(c.alias) + ",\n";
    out += "        \"board\": " + JsonString(c.board) + ",\n";
    out += "        \"location\": " + JsonString(c.location) + ",\n";
    out += "        \"system\": " + JsonString(c.system) + ",\n";
    out += "        \"address\": " + JsonString(c.address) + ",\n";
    out += "        \"time\": " + JsonString(Time(c)) + ",\n";
    out += std::string("        \"zoneKnown\": ") + (c.zoneKnown ? "true" : "false") + "\n";
    return out + "      }";
}

}  // namespace

std::string JsonNetworkMember(const NetworkReading& network) {
    if (network.failure) return "  \"network\": null";
    std::string out = "  \"network\": {\n";
    out += "    \"calls\": " + std::to_string(network.calls) + ",\n";
    out += "    \"boards\": " + std::to_string(network.boards) + ",\n";
    out += "    \"callers\": [";
    for (size_t i = 0; i < network.callers.size(); ++i) out += (i ? ",\n" : "\n") + Caller(network.callers[i]);
    out += network.callers.empty() ? "]\n" : "\n    ]\n";
    return out + "  }";
}

}  // namespace vd
