// The ground programs' shared parts: the vertex stage of every ground kind (world positions, no
// model matrix), value noise for the kinds' two-colour variation, and the player's ski marks.
//
// The ski-mark texture holds one byte per cell over the ski-mark rectangle: 255 untouched snow,
// lower values deeper marks.

// Smooth value noise in [0, 1] over the plane, one feature per unit.
float zuv_hash12(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float zuv_value_noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(zuv_hash12(i), zuv_hash12(i + vec2(1.0, 0.0)), u.x),
               mix(zuv_hash12(i + vec2(0.0, 1.0)), zuv_hash12(i + vec2(1.0, 1.0)), u.x), u.y);
}

// Two octaves at the given scale (features per metre), in [0, 1].
float zuv_ground_noise(vec2 world, float scale)
{
    return 0.65 * zuv_value_noise(world * scale) + 0.35 * zuv_value_noise(world * scale * 3.7 + 17.0);
}

#ifdef ZUV_GROUND_SKIMARKS
uniform sampler2D uSkiMarksTexture;
uniform vec4 uSkiMarksRectOpt;  // mark uv = world xy * xy - zw
uniform vec2 uSkiMarksOffset;   // metres the snow moved under the marks

// 0 for untouched snow, up to 1 in the deepest mark.
float zuv_ski_mark(vec2 world)
{
    vec2 uv = (world - uSkiMarksOffset) * uSkiMarksRectOpt.xy - uSkiMarksRectOpt.zw;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
        return 0.0;
    return 1.0 - texture(uSkiMarksTexture, uv).r;
}
#endif
