#pragma once
// The multiplayer update's shared-challenge steps, after the frames are read and sent:
//   1. join: a local player who is no member of the room's active shared challenge is brought into
//      it, one step an update (clear a crash, close a popup, close the menu, the telescope or a
//      replay), and once it roams freely the proposal (Participant) and the countdown popup are
//      raised and it becomes a member;
//   2. silent members: the first running member not heard of for more than 10 s quits;
//   3. the last one: otherwise, a lone runner among members that all quit is finished with its
//      running value 40 s after the last of them quit;
//   4. the end: when the active challenge closed in this update, a run still ridden here is
//      finished, the placements are counted and, for a member, the results popup opens;
//   5. the results popup closed while the rider lies crashed: the rider is put back (Restart).
//
//   game::DriveSharedChallenge(info, mutator, room, last_active);   // every update, worker thread
//
// The choices are pure functions of small records, each with its own test.

#include <cstdint>
#include <optional>

namespace game {

class SceneParticipants;
class MultiplayerSession;
struct SessionInfo;
struct SessionMutator;

// The first of the join step's cases that holds, for a local player outside the active challenge.
enum class EJoinStep : std::uint8_t {
    None,            // crashed for at most 0.25 s, a popup closed less than 0.25 s ago, or busy otherwise
    ClearCrash,      // CrashCleared
    ClosePopup,      // PopupClosed
    CloseMenu,       // MenuClosed
    CloseTelescope,  // TelescopeOff
    EndReplay,       // ReplayEnded
    Join,            // the proposal, the countdown popup and the membership
};

struct join_situation_t {
    std::optional<float> crashed_for;         // seconds since the crash, while it lasts
    bool popup_open = false;
    std::optional<float> popup_closed_since;  // seconds since the newest PopupClosed
    bool menu_open = false;
    bool telescope = false;
    bool replay = false;
    bool free_roaming = false;
};

EJoinStep ChooseJoinStep(join_situation_t const& s);

// Steps 2 and 3 on the participants at `now` (session seconds): at most one membership ended.
void EndSilentOrLastMember(SceneParticipants& p, float now);

// All five steps. `last_active` is the active challenge seen at the end of the previous update;
// it is brought up to date.
void DriveSharedChallenge(SessionInfo const& info, SessionMutator& mutator, MultiplayerSession& room,
                          std::optional<std::uint64_t>& last_active);

}  // namespace game
