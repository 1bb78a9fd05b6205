#pragma once

#include <cstdint>

namespace vd {

// The numbers of the bulletins' statistics block, in the order shown.
struct CallStats {
    int16_t TodayCalls = 0;
    int16_t YesterdayCalls = 0;
    int32_t TotalCalls = 0;
    int32_t MessagesPosted = 0;
    int32_t Uploads = 0;
    int32_t Downloads = 0;
    int32_t UploadsKB = 0;
    int32_t DownloadsKB = 0;
};

}  // namespace vd
