#pragma once
// The cloud-service proxy: the game's side of Game Center for the saved game. Both transfers block
// their caller (the save queue, loading steps, synchronisation tasks) and reach the service only
// while the local player is signed in; otherwise they log "not signed in" and answer at once.
//
//   auto copies = csp.load_snapshot_blocking("zuvella_saved_game", on_result, 20000);
//
// Any thread; the service (kestel::kestel_ios_gamecenter) guards its own state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestel {
class kestel_ios_gamecenter;
enum class ECloudService_LoadSnapshotResult : std::int32_t;
enum class ECloudService_SaveSnapshotResult : std::int32_t;
struct leaderboard_score_t;
}  // namespace kestel

namespace game {

class CSPProxy {
public:
    // Over the platform's service (kestel::env::the().gamecenter()), looked up at each call; none
    // while no env exists.
    CSPProxy();
    // Over the given service (tests).
    explicit CSPProxy(std::shared_ptr<kestel::kestel_ios_gamecenter> service);

    bool signed_in() const;
    // The signed-in player's display name; empty when signed out.
    std::string player_name() const;
    // Reports the score when signed in; nothing otherwise.
    void publish_to_leaderboard(std::string const& leaderboard_id, kestel::leaderboard_score_t const& score) const;

    // Every copy of `name`; `on_finish` gets the load's result (4 when not signed in).
    std::vector<std::vector<unsigned char>> load_snapshot_blocking(
        std::string const& name, std::function<void(kestel::ECloudService_LoadSnapshotResult)> const& on_finish,
        std::int64_t timeout_ms) const;
    // True when the service confirmed the save; `on_finish` gets its result.
    bool save_snapshot_blocking(std::string const& name, std::vector<unsigned char> const& bytes,
                                std::function<void(kestel::ECloudService_SaveSnapshotResult)> const& on_finish,
                                std::int64_t timeout_ms) const;

private:
    std::shared_ptr<kestel::kestel_ios_gamecenter> service() const;

    std::shared_ptr<kestel::kestel_ios_gamecenter> service_;  // null: the env's
};

}  // namespace game
