#include "missing.glsl"
#include include_screen.glsl
#include "
#include
#include "include_two.glsl
