#include "game_src/scene/proxy.h"
// Fault: a test of the scene library includes a header outside it.
#include "game_src/events/history.h"
