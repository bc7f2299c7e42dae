// Screen placement shared by the 2D programs. Screen positions are fractions of the target, x to
// the right and y downwards from the top-left corner, as the 2D layers give them.
vec4 zuv_screen_to_clip(vec2 screen)
{
    return vec4(screen.x * 2.0 - 1.0, 1.0 - screen.y * 2.0, 0.0, 1.0);
}
