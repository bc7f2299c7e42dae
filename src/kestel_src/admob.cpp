/*
 * Provides the one-time initialisation guard and a mock whose readiness depends only on its clock.
 */
#include "kestel_src/admob.h"

#include <utility>

#include "kestel_src/detail/admob_mocked.h"
#include "util_src/exception.h"

namespace kestel::ns_admob {

void iadmob_handler::init(env& e) {
    KESTEL_ASSERT(!is_init_);
    initialize(e);
    // Set last, so if initialize throws, init may be called again.
    is_init_ = true;
}

admob_handler_mocked::admob_handler_mocked(steady_now_fn now)
    : now_(now ? std::move(now) : steady_now_fn([] { return std::chrono::steady_clock::now(); })) {}

void admob_handler_mocked::request_ad() { last_request_ = now_(); }

void admob_handler_mocked::show_ad() {
    last_request_ = now_();
    ++shown_;
}

// The comparison is strict: exactly five seconds after a request is not yet ready.
bool admob_handler_mocked::is_ad_ready() const { return now_() - last_request_ > std::chrono::seconds(5); }

std::shared_ptr<iadmob_handler> make_admob_mock(steady_now_fn now) {
    return std::make_shared<admob_handler_mocked>(std::move(now));
}

}  // namespace kestel::ns_admob
