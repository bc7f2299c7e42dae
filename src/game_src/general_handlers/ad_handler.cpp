/*
 * Looks for two device makers in a lower-cased maker name when graphics are loaded, keeps the
 * answer in a private struct, and clears the session's ad start-up flag on each update.
 */
#include "game_src/general_handlers/ad_handler.h"

#include <string>

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session/session_mutator.h"
#include "util_src/string_util.h"

namespace game {

struct AdHandler::ImplAdHandler {
    bool maker_flag = false;
};

namespace {

// The device maker's name; the platform reports none.
std::string DeviceMakerName() { return {}; }

}  // namespace

template class GeneralHandler<adhandler_renderdata_t>;

AdHandler::AdHandler() : GeneralHandler("adhandler"), impl_(std::make_unique<ImplAdHandler>()) {}

// Defined here, where ImplAdHandler is complete, because the unique_ptr has to be able to delete
// it.
AdHandler::~AdHandler() = default;

void AdHandler::impl_load_gl(IGeneralHandler_LoadParams&) {
    std::string const maker = util::to_lower_inplace(DeviceMakerName());
    impl_->maker_flag = maker.find("samsung") != std::string::npos || maker.find("huawei") != std::string::npos;
}

void AdHandler::impl_update(SessionInfo const&, SessionMutator& mutator, kestel::input_state const&, inputhandled_t&) {
    mutator.ad_state.starting = false;
}

}  // namespace game
