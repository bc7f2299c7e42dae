#pragma once
#include "low_src/low.h"
