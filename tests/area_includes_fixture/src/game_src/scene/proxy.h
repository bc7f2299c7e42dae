#pragma once
#include <vector>

#include "low_src/low.h"
