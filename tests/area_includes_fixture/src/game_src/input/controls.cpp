#include "game_src/input/controls.h"
