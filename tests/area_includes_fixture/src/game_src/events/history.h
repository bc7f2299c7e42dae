#pragma once
// In the records library with the input folder.
#include "game_src/input/controls.h"
// Fault: a record includes a header beside the handlers.
#include "game_src/handlers/trick_record.h"
// Fault: the records library does not link the scene library.
#include "game_src/scene/proxy.h"
