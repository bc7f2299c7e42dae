#pragma once
// The advertising service the env owns. Only its mock is ever installed: it serves no
// advertisements and reports one as ready five seconds after the last request or show.
//
//   env.ad_handler()->init(env);          // once, by the loading step "Initialize Ad"
//   env.ad_handler()->request_ad();
//   if (env.ad_handler()->is_ad_ready()) env.ad_handler()->show_ad();

#include <chrono>
#include <functional>
#include <memory>

namespace kestel {

class env;

namespace ns_admob {

class iadmob_handler {
public:
    virtual ~iadmob_handler() = default;

    // Asserts "!is_init_" (util::exception on a second call), runs initialize, then marks the
    // service initialised.
    void init(env& e);
    bool is_init() const { return is_init_; }

    virtual void initialize(env& e) = 0;
    virtual void request_ad() = 0;
    virtual void show_ad() = 0;
    virtual bool is_ad_ready() const = 0;

private:
    bool is_init_ = false;
};

// The clock the mock reads; tests drive their own.
using steady_now_fn = std::function<std::chrono::steady_clock::time_point()>;

// The mock over the steady clock, or over `now` when given. Called on one thread (the main thread).
std::shared_ptr<iadmob_handler> make_admob_mock(steady_now_fn now = {});

}  // namespace ns_admob
}  // namespace kestel
