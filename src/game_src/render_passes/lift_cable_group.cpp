/*
 * Draws two kinds of lines in the world: lift cables and the coloured segments of the characters.
 * The cables come from one shared vertex buffer, of which the render data lists the ranges to
 * draw, first as ribbons and then as thin lines. The character segments have no vertex buffer:
 * their points and colours go into uniform arrays, and the vertex stream carries just an index
 * into them. LineChunks cuts those points into pieces that fit. The cable group restores the
 * requested render state, while the character group leaves its changes in place.
 */
#include "game_src/render_passes/lift_cable_group.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/lift_renderer.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

constexpr std::string_view kCableProgram = "LiftCableFixed";

// Tells whether at least one list has an entry; it does not look at the counts inside.
bool AnyRange(ns_framedata::lift_cable_ranges_t const& lists) {
    return std::any_of(lists.begin(), lists.end(), [](auto const& list) { return !list.empty(); });
}

}  // namespace

// 250 points in chunks of 120 give (0, 120), (120, 120) and (240, 10). No points give no chunks.
std::vector<std::pair<std::size_t, std::size_t>> LineChunks(std::size_t points, std::size_t chunk) {
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    // A step of 0 would never advance the loop below.
    if (chunk == 0)
        return chunks;
    for (std::size_t first = 0; first < points; first += chunk)
        chunks.emplace_back(first, std::min(chunk, points - first));
    return chunks;
}

void DrawLiftCablesGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data =
        GameItemRenderer<ns_framedata::LiftRenderData>::RenderDataIn(frame, EGameItemBaseType::Lift);
    if (data == nullptr || !AnyRange(data->pass_ranges) || !data->cable_buffer ||
        !data->cable_buffer->uploaded() || input.context.render_loop_data == nullptr)
        return;
    // Read once: the offset pulls the ribbons in front of the sheaves they rest on.
    static math::Vec2<float> const offset =
        misc::live_file::get_vec2("general.lift_cables_camera_offset", {});
    // Like the offset, kept from the first call that gets this far, so later changes to the
    // setting have no effect until a restart.
    static math::Vec4<float> const colour = misc::live_file::get_vec4("renderer.lift.cable_color", {});
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    // The d keeps depth writes on, so that things drawn later are hidden behind a cable correctly.
    r.mask = "rgbad";
    r.blend = false;
    // A ribbon is flat and can be seen from either side.
    r.cull = false;
    r.depth_test = true;
    // GL applies this offset to filled polygons and not to lines. The ribbons are shifted in depth
    // while the line strips further down keep their true depth.
    r.polygon_offset_fill = true;
    r.polygon_offset_factor = offset.x;
    r.polygon_offset_units = offset.y;
    gls.mark_out_of_sync();

    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName(kCableProgram, frame.gfx_quality_[0]));
    use.SetCamera(frame.camera_);
    use.SetViewMatrices(frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1]);
    use.SetFloat("uTime", input.shading.time);
    use.EnableAttribute("aVertex", *data->cable_buffer, 0);
    use.DisableUnusedAttributes();
    use.SetIdentityModel();
    use.SetVec4("uColor", colour);
    // One draw per range, so that the strip does not run on from the end of one cable to the start
    // of the next.
    for (auto const& list : data->view_ranges)
        for (auto const& [first, count] : list)
            if (count > 0)
                gl::DrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(first), static_cast<GLsizei>(count),
                               false);
    // A ribbon seen edge-on or from afar is thinner than a pixel and breaks into dots; the same points
    // drawn as a line keep every cable at least a pixel wide. Up close the line hides inside its ribbon.
    glLineWidth(1.0f);
    // A line needs two points, hence the stricter test than for the ribbons.
    for (auto const& list : data->view_ranges)
        for (auto const& [first, count] : list)
            if (count > 1)
                gl::DrawArrays(GL_LINE_STRIP, static_cast<GLint>(first), static_cast<GLsizei>(count), false);
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

// The blend and depth requests come before the early returns and are not undone, so they hold for
// later passes even when no line is drawn.
void DrawCharacterLinesGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    r.blend = true;
    r.depth_test = true;
    gls.mark_out_of_sync();
    auto const* data = GameItemRenderer<ns_framedata::CharacterRenderData>::RenderDataIn(
        frame, EGameItemBaseType::Character);
    if (data == nullptr || data->outline_colours.empty() || input.context.render_loop_data == nullptr)
        return;
    // The line pass's own index buffer when the render loop made one, else its float index stream
    // (0, 1, ..., 119): the same numbers.
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    gl::GLVBOHolder const& indices =
        loop.line_indices.vertex_count() > 0 ? loop.line_indices : loop.vertex_index_stream_float;
    // A count of 0 would be a chunk size of 0 below.
    if (!indices.uploaded() || indices.vertex_count() == 0)
        return;
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::LineShaderProgramName(frame.gfx_quality_[0]));
    use.SetCamera(frame.camera_);
    use.SetIdentityModel();
    // The one vertex attribute is the index of a point; the shader fetches position and colour
    // from the uniform arrays with it. A draw can therefore not have more points than this buffer
    // has indices.
    use.EnableAttribute("aVertexIdxf", indices, 0);
    use.DisableUnusedAttributes();
    glLineWidth(1.0f);
    // The shorter list decides, so neither array is read past its end.
    std::size_t const points = std::min(data->outline_points.size(), data->outline_colours.size());
    static std::uint64_t const vertices_hash = gl::name_hash("uVertices");
    static std::uint64_t const colours_hash = gl::name_hash("uColors");
    // GL_LINES takes points in pairs, so the index count has to be even or a segment would be torn
    // between two chunks. With 120 indices a chunk holds 60 segments.
    for (auto const& [first, count] : LineChunks(points, indices.vertex_count())) {
        auto const n = static_cast<GLsizei>(count);
        use.SetVec3ArrayByHash(vertices_hash, n, data->outline_points.data() + first);
        use.SetVec4ArrayByHash(colours_hash, n, data->outline_colours.data() + first);
        // Starts at 0 each time, because the chunk's points were just copied to the front of the
        // uniform arrays.
        gl::DrawArraysInstanced(GL_LINES, 0, n, 1, false);
    }
}

}  // namespace game
