/*
 * Draws the sky sphere in two steps that share the borrowed pointers in Impl. impl_load_gl puts
 * the mesh and the cloud texture into the shared stores and remembers where those stores are;
 * impl_render looks both up by name on each drawn frame and returns without drawing when either is
 * absent. Loading therefore has to come first, and a draw before it does nothing. The draw edits
 * the shared GL state request and puts the earlier one back before it returns.
 */
#include "game_src/general_handlers/background_sphere_handler.h"

#include <cmath>
#include <string>

#include "game_src/frame/frame_info.h"
#include "game_src/loading/game_texture_loader.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/sorted_names.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"

namespace game {
namespace {

constexpr char const* kMeshGroup = "vnf";
constexpr char const* kSphere = "basic_meshes_uv_sphere";
constexpr char const* kCloudMap = "backdrop2_r";
constexpr float kFov = 30.0f;  // degrees, vertical

// Tests the squared length first, so a vector too short to have a direction gives the fallback
// instead of a division by nearly zero.
math::Vec3<float> Normalised(math::Vec3<float> v, math::Vec3<float> fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

}  // namespace

struct Handler_BackgroundSphere::Impl {
    // Borrowed from the globals, which outlive every handler; set by impl_load_gl.
    gfx::MeshMap const* meshes = nullptr;
    gfx::TexturePool const* textures = nullptr;
};

math::Camera BackgroundSphereCamera(math::Camera const& main, math::Vec2<float> render_size) {
    math::Vec2<float> const aspect =
        render_size.x > 0.0f && render_size.y > 0.0f ? render_size : math::Vec2<float>{1.0f, 1.0f};
    // An eye that sits on its own target has no direction; the sky then looks along +y.
    math::Vec3<float> const view = Normalised(main.target - main.eye, {0.0f, 1.0f, 0.0f});
    math::Camera camera;
    // With the eye at the origin the unit view vector is also the point looked at, so it serves as
    // the target. Moving the main camera without turning it leaves the sky unchanged.
    camera.SetPerspective(aspect, main.near_far, {0.0f, 0.0f, 0.0f}, view, main.up, kFov);
    return camera;
}

template class GeneralHandler<bkg_dummy_t>;

Handler_BackgroundSphere::Handler_BackgroundSphere()
    : GeneralHandler("background_sphere"), impl_(std::make_unique<Impl>()) {}

Handler_BackgroundSphere::~Handler_BackgroundSphere() = default;

void Handler_BackgroundSphere::impl_load_gl(IGeneralHandler_LoadParams& params) {
    try {
        params.mesh_caches.GetOrInsert(kMeshGroup).GetOrCreate(kSphere, [] {
            return gfx::LoadObjNew(std::string(kSphere) + ".obj", 0, 0.0f);
        });
        // Set only once the mesh is there: if the first load throws, the pointer stays null and
        // impl_render returns at its first test.
        impl_->meshes = &params.mesh_caches;
    } catch (std::exception const& e) {
        LOG_W << "Background sphere: no sphere mesh, the sky is not drawn:" << e.what();
    }
    // Outside the try block, so an exception from the texture goes to the caller, unlike one from
    // the sphere.
    gl::GLTextureHolder texture = LoadTextureByFirstnameGL(kCloudMap);
    gfx::TexturePool::InsertOrAssign(params.texture_pool, kCloudMap, texture);
    impl_->textures = &params.texture_pool;
}

void Handler_BackgroundSphere::impl_render(FrameInfo const& frame) {
    if (frame.render_switches_.background_on != 1 || impl_->meshes == nullptr || impl_->textures == nullptr)
        return;
    // The binary search relies on names() being sorted, and the index it finds is used in
    // buffers(), which must keep the same order.
    auto const [group_index, group_found] = gl::BinarySearchByName(impl_->meshes->names(), kMeshGroup);
    if (!group_found)
        return;
    gfx::MultiObjVBO const& group = impl_->meshes->buffers()[group_index];
    gfx::SubObjVBO const* sphere = group.Find(kSphere);
    auto const [texture_index, texture_found] = gl::BinarySearchByName(impl_->textures->names(), kCloudMap);
    if (sphere == nullptr || sphere->strip_count == 0 || !group.uploaded() || !texture_found)
        return;

    // Static, so the value is read once, by the first draw that gets this far, and kept from then
    // on.
    static math::Vec2<float> const polygon_offset = misc::live_file::get_vec2("background.polygon_offset", {});
    auto& gls = gl::GLGlobalState::instance();
    // A copy, not a reference: the edits below go to the live request, and this keeps what the
    // handler found.
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    r.blend = false;
    // The eye is inside the sphere, so its triangles are seen from within; without culling their
    // winding does not matter.
    r.cull = false;
    r.depth_test = true;
    r.polygon_offset_fill = true;
    r.polygon_offset_factor = polygon_offset.x;
    r.polygon_offset_units = polygon_offset.y;
    r.mask = "rgba";
    gls.mark_out_of_sync();

    math::Camera const& main = frame.camera_;
    math::Vec2<float> const size = frame.target_sizes_.render_f;
    math::Camera const camera = BackgroundSphereCamera(main, size);
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("BackgroundSphere", frame.gfx_quality_[0]));
    use.EnableAttribute("aVertex", group.gl_strip_buffer(), 0);
    use.DisableUnusedAttributes();
    use.SetCamera(camera).SetIdentityModel();
    use.SetFloat("uFarPlane", main.near_far.y);
    use.SetFloat("uTime", frame.time_);
    use.SetVec2("uScreenSize", size);
    // A side of 0 gives an inverse of 0, which keeps infinity out of the shader.
    use.SetVec2("uScreenSizeInverse", {size.x > 0.0f ? 1.0f / size.x : 0.0f, size.y > 0.0f ? 1.0f / size.y : 0.0f});
    use.SetSampler("uTexture0", impl_->textures->textures()[texture_index], GL_REPEAT);
    gfx::SetLightUniforms(frame.light_, use);
    gl::DrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(sphere->strip_first),
                   static_cast<GLsizei>(sphere->strip_count), false);
    // Nothing returns between the copy and this line, so later draws get the request as it was.
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
