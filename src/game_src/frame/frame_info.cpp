/*
 * Logs each frame info's construction; the destructor is defaulted out of line.
 */
#include "game_src/frame/frame_info.h"

#include "util_src/log.h"

namespace game {

FrameInfo::FrameInfo() { LOG_I << "Constructed Frameinfo"; }

FrameInfo::~FrameInfo() = default;

}  // namespace game
