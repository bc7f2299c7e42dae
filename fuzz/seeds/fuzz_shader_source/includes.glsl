#include "include_screen.glsl"
#include "include_two.glsl"
#include "include_screen.glsl"
@vert
#include "include_two.glsl"
void main() {}
@frag
void main() {}
