/*
 * Passes score reports and saved-game transfers on to the Game Center service, and gives a neutral
 * answer when there is no service, it is not initialised or nobody is signed in. Each method
 * fetches the service anew through service() and checks it before use. The proxy keeps no sign-in
 * state of its own, so a sign-in or sign-out takes effect at the next call.
 */
#include "game_src/cloud_service/csp_proxy.h"

#include <utility>

#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "util_src/log.h"

namespace game {

CSPProxy::CSPProxy() = default;

CSPProxy::CSPProxy(std::shared_ptr<kestel::kestel_ios_gamecenter> service) : service_(std::move(service)) {}

std::shared_ptr<kestel::kestel_ios_gamecenter> CSPProxy::service() const {
    // A service given at construction wins over the env's. The pointer is returned by value, so
    // the caller's copy keeps the object alive until its call is done.
    if (service_)
        return service_;
    return kestel::env::exists() ? kestel::env::the().gamecenter() : nullptr;
}

bool CSPProxy::signed_in() const {
    auto const gc = service();
    return gc && gc->is_init() && gc->is_signedin();
}

std::string CSPProxy::player_name() const {
    auto const gc = service();
    return gc && gc->is_init() && gc->is_signedin() ? gc->get_player_name() : std::string();
}

void CSPProxy::publish_to_leaderboard(std::string const& leaderboard_id, kestel::leaderboard_score_t const& score) const {
    auto const gc = service();
    if (gc && gc->is_init() && gc->is_signedin())
        gc->publish_to_leaderboard(leaderboard_id, score);
}

std::vector<std::vector<unsigned char>> CSPProxy::load_snapshot_blocking(
    std::string const& name, std::function<void(kestel::ECloudService_LoadSnapshotResult)> const& on_finish,
    std::int64_t timeout_ms) const {
    std::vector<std::vector<unsigned char>> copies;
    auto const gc = service();
    if (!gc || !gc->is_init() || !gc->is_signedin()) {
        LOG_W << "not signed in";
        // Called directly, before this method returns. It must hold a callable, since an empty
        // std::function throws std::bad_function_call.
        on_finish(kestel::ECloudService_LoadSnapshotResult::NotSignedIn);
        return copies;
    }
    gc->load_snapshot_blocking(name, timeout_ms, copies, on_finish);
    return copies;
}

bool CSPProxy::save_snapshot_blocking(std::string const& name, std::vector<unsigned char> const& bytes,
                                      std::function<void(kestel::ECloudService_SaveSnapshotResult)> const& on_finish,
                                      std::int64_t timeout_ms) const {
    auto const gc = service();
    if (!gc || !gc->is_init() || !gc->is_signedin()) {
        LOG_W << "not signed in";
        on_finish(kestel::ECloudService_SaveSnapshotResult::NotSignedIn);
        return false;
    }
    return gc->save_snapshot_blocking(bytes, name, timeout_ms, on_finish);
}

}  // namespace game
