#pragma once
// Proof that the frame driver's worker is idle. While the worker runs its jobs it owns the session
// (the immortal data with its event history), the local preferences and the saved game; the main
// thread may touch them only after waiting for it, and the only way to wait is
// DieOrSki::WaitForWorker, which returns one of these:
//
//   game::WorkerIdle const idle = globals.die_or_ski_->WaitForWorker();
//   globals.Events(idle).PushEmpty(EEvent::PopupClosed, now);
//
// Nothing else can make one (private constructor, the frame driver is its only friend), and it can
// be neither copied nor moved, so it cannot be kept in a member and outlive the wait: hold it in a
// local for as long as the code runs without starting the worker's next jobs, and pass it by
// `const&`. Main thread only.

namespace game {

class DieOrSki;

class WorkerIdle {
public:
    WorkerIdle(WorkerIdle const&) = delete;
    WorkerIdle& operator=(WorkerIdle const&) = delete;
    WorkerIdle(WorkerIdle&&) = delete;
    WorkerIdle& operator=(WorkerIdle&&) = delete;
    ~WorkerIdle() = default;

private:
    friend class DieOrSki;
    WorkerIdle() = default;
};

}  // namespace game
