#pragma once
// The general handler "multiplayer", last in the update order: the game side of local-network play.
// While the play mode is multiplayer it finds the device's own address, keeps a room for the current
// mountain in the session's multiplayer record, and every update collects the room's joins, leaves and
// time-outs, reads the other players' names and frames, sends the local player's frame and name,
// applies the challenge reports, drops silent members of a shared challenge and moves the shown remote
// riders. A short status text ("Waiting for players...", a join, a leave) is drawn over the game.
//
//   off -> probing (no address: probe every 5 s, "Network error" at most every 5 s)
//       -> running (record created) -> off (mode left: the record is dropped, the room is left)
//
// Worker thread only; the room's network threads reach it only through the room's queues, which the
// update empties.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct ImplHandlerMultiplayer;
class SceneParticipants;

struct multiplayer_renderdata_t {};

class Handler_Multiplayer final : public GeneralHandler<multiplayer_renderdata_t> {
public:
    // The local player is "unknown" until a name is set.
    Handler_Multiplayer();
    ~Handler_Multiplayer() override;

    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;
    bool impl_wants_render(FrameInfo const&) const override { return true; }

    // Stores `name` as the local player's name, and the name the other players are sent: `name` without
    // its trailing blanks ("unknown" when nothing is left), followed by one blank unless `bare`.
    void set_local_player_name(std::string const& name, bool bare = false);
    std::string const& local_player_name() const;
    std::string const& broadcast_name() const;

protected:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, multiplayer_renderdata_t&) override;

private:
    std::shared_ptr<ImplHandlerMultiplayer> impl_;
};

// "iPad" below a width-to-height ratio of 1.55, else "iPhone", followed by the uid modulo 9973 (a zero
// dimension counts as 1).
std::string DefaultPlayerName(int width, int height, std::uint32_t uid);

// The status line while no join, leave or time-out text shows: its key (untranslated; empty for no
// line) and the names or the count that fill the key's "{}" in order.
struct multiplayer_status_t {
    std::string_view key;
    std::vector<std::u32string> args;
};
// Chosen by the first rule that holds: nothing while a popup is open; without a shared challenge,
// "Waiting for players..." while alone and nobody runs a challenge of their own, else who is still busy
// with one; in a shared challenge, from the local player's place in it (starting or riding alone, the
// last one in, or waiting for the members still running); "Waiting for players..." while alone and
// outside it. `countdown`: the shared challenge's start countdown is showing.
multiplayer_status_t MultiplayerStatus(SceneParticipants const& participants, bool popup_open, bool countdown);

// The pframe goes out every update once somebody else is in the room; alone, on frames 16, 336, ...
bool SendPlayerFrameNow(std::size_t clients, std::uint64_t frame);
// The username goes out on frames 27, 219, 411, ... (and whenever a client joins).
bool SendUsernameNow(std::uint64_t frame);

}  // namespace game
