#pragma once
// The mocked ad service behind kestel::ns_admob::make_admob_mock, visible to tests.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "kestel_src/admob.h"

namespace kestel::ns_admob {

class admob_handler_mocked final : public iadmob_handler {
public:
    explicit admob_handler_mocked(steady_now_fn now);

    void initialize(env&) override {}
    void request_ad() override;
    // Restarts the wait like a request and counts the show.
    void show_ad() override;
    // True when more than 5 s have passed since the last request or show. The last request starts
    // at the clock's epoch, so an ad is ready until the first request.
    bool is_ad_ready() const override;

    std::int32_t shown() const { return shown_; }

private:
    steady_now_fn now_;
    std::chrono::steady_clock::time_point last_request_{};
    std::atomic<std::int32_t> shown_{0};
};

}  // namespace kestel::ns_admob
