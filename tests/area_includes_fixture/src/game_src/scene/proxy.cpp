#include "game_src/scene/proxy.h"
