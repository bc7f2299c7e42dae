#pragma once
// Whether a remote client's player frame is newer than the last one applied, judged by the session
// time its sender wrote into it. Frames arrive late, twice or not at all, and a datagram may carry any
// time at all, so a time must be finite and not negative, and it may run ahead of the last applied one
// only by as far as the local clock ran since then, plus a margin: one far-future time cannot make
// every later frame of that client look old. A lead beyond that is taken when the next frame bears it
// out (the sender's clock moved on while this game stood still). A time far behind the last applied
// one is the client's session starting again under the same uid (its clock starts from zero), not a
// late datagram: it is applied, and the rider is shown afresh.
//
//   switch (game::JudgeSenderTime(frame.clock, message.sender_time, now)) { ... }
//
// Worker thread only; one clock per remote client, in its ParticipantFrame.

#include <cstdint>
#include <optional>

namespace game {

enum class ESenderTime : std::uint8_t {
    Newer,        // apply it
    Restarted,    // apply it as the first frame of a new session of that client
    Old,          // not newer than the last applied frame: ignore it
    Invalid,      // not finite, negative or beyond any session: refuse it
    TooFarAhead,  // further ahead than the local clock allows: refuse it unless the next one agrees
};

struct sender_clock_t {
    bool heard = false;
    float sent = 0.0f;      // the sender time of the last applied frame
    float received = 0.0f;  // the local session time it was applied at
    struct lead_t {
        float sent = 0.0f;
        float received = 0.0f;
    };
    std::optional<lead_t> lead;  // the last frame refused as too far ahead
};

// How far a sender's clock may lead the local one between two frames, and how far back a time must
// lie to mean a new session rather than a late datagram (seconds).
inline constexpr float kSenderLeadMargin = 2.0f;
inline constexpr float kSenderRestartGap = 3.0f;

// Judges `sent`, received at local session time `now`, and takes it into `clock` unless it is refused.
ESenderTime JudgeSenderTime(sender_clock_t& clock, float sent, float now);

}  // namespace game
