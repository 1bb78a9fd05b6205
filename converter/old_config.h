#pragma once

#include <cstdint>

#include "common/config_record.h"
#include "common/text_file.h"

namespace vd {

// The 0.31 text configuration, one value a line in record order:
//   lines 1-5   the five directories (first 60 characters kept)
//   line 6      MaxCallers
//   lines 7-18  colour slots 1 to 12
// Numbers follow the shared number rule; a bad or missing number is 0 and
// only its low 8 bits are kept. Missing lines read as empty.
ConfigRecord ReadOldConfig(TextReader& text);

// The low 8 bits of a number, two's complement: 300 gives 44, -1 gives 255.
uint8_t LowByte(int32_t value);

}  // namespace vd
