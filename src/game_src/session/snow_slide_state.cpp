/*
 * Converts a trigger's report to and from 16 bytes and looks up recorded trigger ids.
 */
#include "game_src/session/snow_slide_state.h"

#include <algorithm>
#include <cstring>

namespace game {

// Linear search; false while no ids are recorded.
bool SnowSlideState::HasFired(std::uint32_t trigger_id) const {
    return std::find(ids.begin(), ids.end(), trigger_id) != ids.end();
}

std::array<std::uint8_t, 16> PackSnowSlideReport(snow_slide_report_t const& report) {
    std::array<std::uint8_t, 16> bytes{};
    // The fields sit at offsets 0, 4, 8 and 12 in the machine's byte order. UnpackSnowSlideReport
    // reads the same offsets, so change both together.
    std::memcpy(bytes.data(), &report.speed, 4);
    std::memcpy(bytes.data() + 4, &report.heading, 4);
    std::memcpy(bytes.data() + 8, &report.amount, 4);
    std::memcpy(bytes.data() + 12, &report.id, 4);
    return bytes;
}

snow_slide_report_t UnpackSnowSlideReport(std::array<std::uint8_t, 16> const& bytes) {
    snow_slide_report_t report;
    std::memcpy(&report.speed, bytes.data(), 4);
    std::memcpy(&report.heading, bytes.data() + 4, 4);
    std::memcpy(&report.amount, bytes.data() + 8, 4);
    std::memcpy(&report.id, bytes.data() + 12, 4);
    return report;
}

}  // namespace game
