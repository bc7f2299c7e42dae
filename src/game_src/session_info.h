#pragma once

namespace game {

// The read-only view of the session for one update. It grows with the features that read it;
// nothing reads it yet.
struct SessionInfo {};

}  // namespace game
