#pragma once
// The general handler "challenge_handler": runs the challenges of the current mountain from the
// moment the rider crosses a start line until the run is finished, aborted or failed, and the
// countdown of a duel in a local-network room.
//
// It keeps almost no state: whether a challenge runs, which gate was passed last and when the run
// began are read back from the event history (ChallengeStarted, ChallengeStep, ChallengeResult,
// ChallengeEnded), and every effect leaves as an event, a sound or a timed text:
//   - start: crossing gate 0 of a challenge towards the course pushes ChallengeStarted and a
//     ChallengeStep naming gate 0 (in a room, a duel proposal instead, which a 3 s countdown turns
//     into the start);
//   - each update of a run: abort (ChallengeEnded with a reason: 0 out of time, 1 cancelled,
//     2 off course, 3 failed), else finish (ChallengeResult), else the gates passed or missed
//     (ChallengeStep) and the distance ticks of a distance run (ChallengeDistanceTick);
//   - a duel that ended without a finish tells the room and shows "Surrendered" for a moment.
// A challenge index that arrives in an event (from this game or a peer) is checked against the
// scene's challenge list before it indexes anything; a run naming no challenge is ended quietly.
//
// Worker thread: impl_update in the game update; the countdown screen of a duel in the render-data
// job. Its render data is an empty record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

struct ChallengeInfo;

// Nothing: the countdown screen draws from the session.
struct challengehandler_renderdata_t {};

// Reasons of an aborted run (ChallengeEnded).
enum class EChallengeAbort : std::uint8_t { OutOfTime = 0, Cancelled = 1, OffCourse = 2, Failed = 3 };

// The text shown for an abort.
std::u32string ChallengeAbortText(EChallengeAbort reason, ChallengeInfo const& challenge);

// The surrender notice's alpha `age` seconds after a duel ended: in over 0.4 s, out by 1 s.
float SurrenderNoticeFade(float age);

// Whether a timed run's play time since `start_time` is over the challenge's limit: only for the
// kinds with a time (2 to 6) and never while the rider is in the air or on a rail.
bool IsChallengeTimeUp(SessionInfo const& info, ChallengeInfo const& challenge, float start_time);

// Where a duel rider starts and how fast it goes.
struct duel_start_pose_t {
    math::Vec2<float> position;
    math::Vec2<float> direction{0.0f, 1.0f};
    math::Vec3<float> velocity;
};
// The slot of the participant at `position_in_room` among `participants` on the first two lines of
// the start area: the riders stand side by side between them, spread by the run id, facing from the
// first line to the second and pushed off along the slope between them (the lines' pole heights are
// the terrain's) at the challenge's start speed.
duel_start_pose_t DuelStartPose(ChallengeInfo const& challenge, std::size_t participants, std::size_t position_in_room,
                                std::uint64_t run_id);

class ChallengeHandler final : public GeneralHandler<challengehandler_renderdata_t> {
public:
    ChallengeHandler();
    ~ChallengeHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

private:
    // The duel's countdown screen (duel_countdown.h).
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, challengehandler_renderdata_t&) override;

    struct ImplChallengeHandler;
    std::unique_ptr<ImplChallengeHandler> impl_;
};

}  // namespace game
