#include "low_src/low.h"
