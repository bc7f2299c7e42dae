#include "math_src/camera_math.h"

#include "math_src/detail/mat4_inverse.h"

namespace math {

namespace {

// Normalised unless the length is exactly 0: LookAt keeps degenerate inputs as they are.
Vec3<float> normalize_nonzero(Vec3<float> const& v) {
    float const len = length(v);
    return len == 0.0f ? v : v / len;
}

}  // namespace

Mat4 LookAt(Vec3<float> const& eye, Vec3<float> const& target, Vec3<float> const& up) {
    Vec3<float> const f = normalize_nonzero(target - eye);
    Vec3<float> const s = normalize_nonzero(cross(f, up));
    Vec3<float> const u = cross(s, f);
    Mat4 const rotation{{s.x, s.y, s.z, 0.0f,     //
                         u.x, u.y, u.z, 0.0f,     //
                         -f.x, -f.y, -f.z, 0.0f,  //
                         0.0f, 0.0f, 0.0f, 1.0f}};
    Mat4 translation = mat4_identity();
    translation.m[3] = -eye.x;
    translation.m[7] = -eye.y;
    translation.m[11] = -eye.z;
    return mat4_transpose(mat4_mul(rotation, translation));
}

bool UnProject(Mat4 const& model, Mat4 const& projection, std::array<int, 4> const& viewport, float& obj_x,
               float& obj_y, float& obj_z, float win_x, float win_y, float win_z) {
    // In memory order model x projection is, read column-major, projection * model.
    Mat4 inv;
    if (detail::invert_by_cofactors(mat4_mul(model, projection), inv) == 0.0f)
        return false;

    float const x = 2.0f * (win_x - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]) - 1.0f;
    float const y = 2.0f * (win_y - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]) - 1.0f;
    float const z = 2.0f * win_z - 1.0f;

    // The inverse applied to the column (x, y, z, 1) in OpenGL's layout: a sum of memory rows.
    auto const& b = inv.m;
    float out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = x * b[i] + y * b[4 + i] + z * b[8 + i] + b[12 + i];
    if (out[3] == 0.0f)
        return false;
    obj_x = out[0] / out[3];
    obj_y = out[1] / out[3];
    obj_z = out[2] / out[3];
    return true;
}

}  // namespace math
