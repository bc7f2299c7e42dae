// Spin, flip and roll in the air: three rates that accelerate toward the input, stay under their
// limits and decay when the input is let go. The spin turns the heading; flip and roll advance two
// angles that the posture draws. Rotation is counted in pending amounts and reported in 45-degree
// steps as game events.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"

namespace game {
namespace {

constexpr float kDt = 0.003f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kStep = 0.7853982f;  // 45 degrees
constexpr float kHalfStep = 0.3926991f;
// Over a sub-step of 0.003 s this is 15 rad/s2; the 0.024 below is 8 rad/s2.
constexpr float kSpinDecay = 0.045f;  // rad/s per sub-step
constexpr float kAxisDecay = 0.024f;

// Stops at zero instead of crossing it, so a decaying rate cannot flip its sign.
float TowardZero(float v, float d) {
    return v > 0.0f ? std::max(v - d, 0.0f) : std::min(v + d, 0.0f);
}

// Accelerates toward the input, caps at the limit, and decays beyond the input's share of it.
float DriveRate(float rate, float input, float accel, float limit, float share, float decay) {
    // With input 0.5, acceleration 8 and limit 4, a rate of 3 first gains 0.012, then loses 0.024
    // because it is above the share of 2. A partial input thus brings a fast rotation down to its
    // own level. At full input the share equals the limit and the decay never applies.
    rate = std::clamp(rate + input * accel * kDt, -limit, limit);
    if (rate > share * limit || rate < -share * limit)
        rate = TowardZero(rate, decay);
    return rate;
}

// Eases an angle to the nearest full turn on the ground: 1 rad shrinks to 0, while 4 rad grows on
// to 2 pi and is then read as 0, so a landing past the half turn completes the flip instead of
// unwinding it.
float RelaxAngle(float a) {
    constexpr float k = 0.015f;
    if (a > kPi)
        a = std::min(a + k, 2.0f * kPi);
    else if (a > 0.0f)
        a = std::max(a - k, 0.0f);
    else if (a > -kPi)
        a = std::min(a + k, 0.0f);
    else
        a = std::max(a - k, -2.0f * kPi);
    return std::fabs(a) >= 2.0f * kPi ? 0.0f : a;
}

}  // namespace

void UpdateAirRotationRates(PlayerMotion& m, control_record_t const& c) {
    float const z = m.position_.z;
    float const h = m.surface_.height;
    bool const grounded = IsGrounded(m);
    bool const combined = IsCombinedRotation(c, z, h);
    if (!combined) {
        // The ground stops the spin at once, whereas the flip and roll rates are merely left
        // unchanged there.
        if (grounded) {
            m.spin_rate_ = 0.0f;
        } else {
            float const i = SpinInput(c, z, h);
            if (i == 0.0f) {
                m.spin_rate_ = TowardZero(m.spin_rate_, kSpinDecay);
            } else {
                // Starting from rest gives a product of 0 and so takes the stronger 15, as does
                // steering against the present spin.
                float const accel = m.spin_rate_ * i > 0.0f ? 10.0f : 15.0f;
                m.spin_rate_ = DriveRate(m.spin_rate_, i, accel, EffectiveLimit(m.spin_limit_), std::fabs(i),
                                         kSpinDecay);
            }
        }
    }
    if (!grounded) {
        float const u = FlipInput(c, m);
        m.flip_rate_ = u == 0.0f ? TowardZero(m.flip_rate_, kAxisDecay)
                                 : DriveRate(m.flip_rate_, u, 8.0f, EffectiveLimit(m.flip_limit_), std::fabs(u),
                                             kAxisDecay);
        if (!combined) {
            float const r = RollInput(c, m);
            m.roll_rate_ = r == 0.0f ? TowardZero(m.roll_rate_, kAxisDecay)
                                     : DriveRate(m.roll_rate_, r, 8.0f, EffectiveLimit(m.roll_limit_),
                                                 std::fabs(r), kAxisDecay);
        }
    }
    // Roll and spin share one limit here, the spin getting half of it, which matches the combined
    // events below: 45 degrees of roll go with 22.5 of spin. The mean of both inputs sets the
    // share above which the rates decay.
    if (combined) {
        float const limit = EffectiveLimit(m.combo_limit_);
        float const s = SpinInput(c, z, h);
        float const r = RollInput(c, m);
        float const share = (std::fabs(s) + std::fabs(r)) / 2.0f;
        m.roll_rate_ = DriveRate(m.roll_rate_, r, 8.0f, limit, share, kAxisDecay);
        m.spin_rate_ = DriveRate(m.spin_rate_, s, 10.0f, limit / 2.0f, share, kSpinDecay);
    }
}

void TurnHeadingBySpin(PlayerMotion& m) {
    // The pending spin counts the same signed angle that the heading is turned by, hence the minus
    // in both places.
    m.spin_pending_ -= m.spin_rate_ * kDt;
    math::Vec3<float> const axis = NormalizeOrDefault(m.up_, {0.0f, 0.0f, 1.0f});
    SetPlayerForward(m, NormalizeOrDefault(RotateAboutAxis(FacingDirection(m), axis, -m.spin_rate_ * kDt)), 1.0f);
}

void UpdateFlipRollAndPress(PlayerMotion& m, control_record_t const& c) {
    if (IsGrounded(m)) {
        m.flip_angle_ = RelaxAngle(m.flip_angle_);
        m.roll_angle_ = RelaxAngle(m.roll_angle_);
        return;
    }
    m.flip_pending_ += m.flip_rate_ * kDt;
    // fmod keeps the sign, so the angle stays strictly between minus and plus one turn; the
    // pending amount is not wrapped, as the events count it down.
    m.flip_angle_ = std::fmod(m.flip_angle_ + m.flip_rate_ * kDt, 2.0f * kPi);
    m.roll_pending_ += m.roll_rate_ * kDt;
    m.roll_angle_ = std::fmod(m.roll_angle_ + m.roll_rate_ * kDt, 2.0f * kPi);
    if (IsSpinPress(c, m.position_.z, m.surface_.height)) {
        control_slot_t const& nose = c[EControl::SpinPressNose];
        // The nose slot wins when both are held; the tail counts negative. At full input the press
        // goes from 0 to 1 in 167 sub-steps, about half a second, and the flip angle moves by the
        // same steps so that the body tips with it.
        float const i = nose.value > 0.0f ? nose.value : -c[EControl::SpinPressTail].value;
        m.press_ = std::clamp(m.press_ + 0.006f * i, -1.0f, 1.0f);
        m.flip_angle_ = std::clamp(m.flip_angle_ + 0.006f * i, -1.0f, 1.0f);
    } else if (m.press_ > 0.15f) {
        m.press_ -= 0.006f;
        m.flip_angle_ -= 0.006f;
    } else if (m.press_ < -0.15f) {
        m.press_ += 0.006f;
        m.flip_angle_ += 0.006f;
    } else {
        m.press_ = 0.0f;
    }
}

// Turns pending rotation into events, taking off what was reported and carrying the remainder to
// the next call. Each axis reports at most one single-axis step per call, so a larger backlog
// drains over several calls.
void PushTrickRotationEvents(PlayerMotion& m, PlayerStepContext& ctx, control_record_t const& c) {
    float& x = m.roll_pending_;
    float& y = m.spin_pending_;
    float& f = m.flip_pending_;
    bool const pressing = IsSpinPress(c, m.position_.z, m.surface_.height);
    // Combined means the roll is within 90 degrees of twice the spin; it is judged before the
    // amounts are reduced. Roll 0.9 and spin 0.4 differ by 0.1, so they push RollPosSpinPos, leave
    // about 0.115 and 0.007, and skip the single-axis spin and roll events.
    bool const combined = x != 0.0f && y != 0.0f && std::fabs(std::fabs(x) - 2.0f * std::fabs(y)) <= 1.5707964f;
    auto const push = [&](EEvent type) { ctx.Push(type, m.position_); };
    if (x >= kStep && y >= kHalfStep) {
        push(EEvent::RollPosSpinPos);
        x -= kStep;
        y -= kHalfStep;
    } else if (x <= -kStep && y <= -kHalfStep) {
        push(EEvent::RollNegSpinNeg);
        x += kStep;
        y += kHalfStep;
    } else if (x >= kStep && y <= -kHalfStep) {
        push(EEvent::RollPosSpinNeg);
        x -= kStep;
        y += kHalfStep;
    } else if (x <= -kStep && y >= kHalfStep) {
        push(EEvent::RollNegSpinPos);
        x += kStep;
        y -= kHalfStep;
    }
    if (!combined) {
        if (y >= kStep) {
            push(EEvent::SpinPos);
            y -= kStep;
        } else if (y <= -kStep) {
            push(EEvent::SpinNeg);
            y += kStep;
        }
        if (!pressing) {
            if (x >= kStep) {
                push(EEvent::RollPos);
                x -= kStep;
            } else if (x <= -kStep) {
                push(EEvent::RollNeg);
                x += kStep;
            }
        }
    }
    // During a press the flip amount stays pending, since tipping the board is not to be reported
    // as a flip.
    if (!pressing) {
        if (f >= kStep) {
            push(EEvent::FlipPos);
            f -= kStep;
        } else if (f <= -kStep) {
            push(EEvent::FlipNeg);
            f += kStep;
        }
    }
}

}  // namespace game
