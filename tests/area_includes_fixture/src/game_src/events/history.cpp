#include "game_src/events/history.h"
