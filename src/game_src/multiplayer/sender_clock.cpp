/*
 * Sorts a remote frame's sender time into a verdict and keeps the pair of sender and local time
 * that the next call measures against. A refusal leaves that pair as it was.
 */
#include "game_src/multiplayer/sender_clock.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kLongestSession = 1.0e7f;  // seconds; far more than any session runs

// Whether `sent` at `now` follows `from_sent` at `from_received` at a pace the local clock allows.
bool WithinLead(float from_sent, float from_received, float sent, float now) {
    return sent - from_sent <= std::max(now - from_received, 0.0f) + kSenderLeadMargin;
}

}  // namespace

ESenderTime JudgeSenderTime(sender_clock_t& clock, float sent, float now) {
    if (!std::isfinite(sent) || sent < 0.0f || sent > kLongestSession)
        return ESenderTime::Invalid;
    ESenderTime verdict = ESenderTime::Newer;
    // With 100 last applied, 97 is Old, and so is 100 again, but 96.9 counts as a restart.
    if (clock.heard && sent <= clock.sent) {
        if (clock.sent - sent <= kSenderRestartGap)
            return ESenderTime::Old;
        verdict = ESenderTime::Restarted;
    } else if (clock.heard && !WithinLead(clock.sent, clock.received, sent, now)) {
        // With 10 applied at local 100, a 50 at 101 is refused and remembered; 50.1 at 101.1 then
        // fits that lead and passes as Newer.
        bool const borne_out =
            clock.lead && sent > clock.lead->sent && WithinLead(clock.lead->sent, clock.lead->received, sent, now);
        if (!borne_out) {
            clock.lead = sender_clock_t::lead_t{.sent = sent, .received = now};
            return ESenderTime::TooFarAhead;
        }
    }
    clock.heard = true;
    clock.sent = sent;
    clock.received = now;
    clock.lead.reset();
    return verdict;
}

}  // namespace game
