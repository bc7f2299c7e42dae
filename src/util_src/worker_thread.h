#pragma once
// One background thread that runs batches of jobs for one owner thread. The frame driver's pattern:
//
//   worker.wait();                        // the previous batch is done; rethrows a job's exception
//   worker.push_task([&] { update(); });  // jobs run one after another, in this order
//   worker.push_task([&] { build_render_data(); });
//   worker.start_batch();
//   draw_previous_frame();                // main thread, while the worker computes
//
// The owner touches the job list only between `wait` and `start_batch`. A job's exception ends its
// batch (later jobs are dropped unrun), is logged on the worker and is rethrown, once, by the owner's
// next `wait`; the worker itself keeps running.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace util {

class worker_thread {
public:
    // One job: a move-only `void()` callable whose captures live inline (at most 48 bytes), so
    // starting a batch allocates nothing once the job list has grown to the frame's job count.
    // A larger capture is a compile error rather than a hidden heap allocation: capture a pointer or
    // a `std::unique_ptr` to the big state instead. An empty or moved-from job throws
    // `std::bad_function_call` when called.
    class task_t {
    public:
        static constexpr std::size_t capture_capacity = 48;

        task_t() noexcept = default;

        template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, task_t> &&
                 std::is_invocable_v<std::remove_cvref_t<F>&>)
            task_t(F&& f) {  // NOLINT(google-explicit-constructor): push_task takes lambdas directly
            using Fn = std::remove_cvref_t<F>;
            static_assert(sizeof(Fn) <= capture_capacity,
                          "worker_thread job captures more than 48 bytes: capture a pointer to the state");
            static_assert(alignof(Fn) <= alignof(std::max_align_t), "worker_thread job is over-aligned");
            static_assert(std::is_nothrow_move_constructible_v<Fn>,
                          "worker_thread job must be nothrow move constructible");
            ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(f));
            invoke_ = [](void* self) { (*static_cast<Fn*>(self))(); };
            manage_ = [](operation op, void* self, void* target) noexcept {
                Fn* const fn = static_cast<Fn*>(self);
                if (op == operation::move_to)
                    ::new (target) Fn(std::move(*fn));
                fn->~Fn();
            };
        }

        task_t(task_t&& other) noexcept { take(other); }
        task_t& operator=(task_t&& other) noexcept {
            if (this != &other) {
                reset();
                take(other);
            }
            return *this;
        }
        task_t(task_t const&) = delete;
        task_t& operator=(task_t const&) = delete;
        ~task_t() { reset(); }

        void operator()() { invoke_(storage_); }
        explicit operator bool() const noexcept { return manage_ != nullptr; }

    private:
        // move_to: move-construct into `target`, then destroy `self`; destroy: destroy `self`.
        enum class operation { move_to, destroy };
        using invoke_fn = void (*)(void* self);
        using manage_fn = void (*)(operation op, void* self, void* target) noexcept;

        [[noreturn]] static void invoke_empty(void*) { throw std::bad_function_call(); }

        void reset() noexcept {
            if (manage_)
                manage_(operation::destroy, storage_, nullptr);
            invoke_ = &invoke_empty;
            manage_ = nullptr;
        }
        void take(task_t& other) noexcept {
            if (other.manage_)
                other.manage_(operation::move_to, other.storage_, storage_);
            invoke_ = std::exchange(other.invoke_, &invoke_empty);
            manage_ = std::exchange(other.manage_, nullptr);
        }

        alignas(std::max_align_t) unsigned char storage_[capture_capacity];
        invoke_fn invoke_ = &invoke_empty;
        manage_fn manage_ = nullptr;  // null: no callable stored
    };

    struct worker_thread_impl;

    // Starts the thread; throws std::system_error when it cannot be created.
    worker_thread();
    // Waits for the running batch, runs the jobs pushed but not started, joins the thread. A job
    // exception still stored is logged here, never thrown.
    ~worker_thread();
    worker_thread(worker_thread const&) = delete;
    worker_thread& operator=(worker_thread const&) = delete;

    // Owner thread, only while no batch runs (after `wait`).
    void push_task(task_t task);
    // Owner thread: hands the pushed jobs to the worker.
    void start_batch();
    // Owner thread: returns when the running batch (if any) has finished, then rethrows the exception
    // of a failed batch once.
    void wait();

    // How long the idle worker sleeps between looks at its flags, given the duration of the last batch
    // (from `start_batch` to its end): about one 60 Hz frame after a short batch, 1 ms after a batch
    // longer than 8 ms so that a heavy frame's next batch starts with little delay.
    static std::chrono::nanoseconds poll_interval(std::chrono::nanoseconds last_batch);

private:
    std::shared_ptr<worker_thread_impl> impl_;
};

}  // namespace util
