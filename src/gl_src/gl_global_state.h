#pragma once
// The one process-wide mirror of the OpenGL ES context: what is bound, which render state is in
// force, the cached pixel-store and line-width settings. Everything that binds or changes GL state
// goes through it, so a redundant GL call is never issued. It also carries the GL task list, the
// program cache and the hardware limits.
//
// Render state is double-buffered: callers write the requested block and clear the in-sync flag;
// right before a draw or a clear, apply_render_state sends only what differs from the applied
// block.
//
//   auto& gs = gl::GLGlobalState::instance();
//   gl::RenderState const saved = gs.requested();
//   gs.requested().mask = "rgba";
//   gs.mark_out_of_sync();
//   gs.apply_render_state();  // glColorMask only if it changed
//   ...
//   gs.requested() = saved;
//   gs.mark_out_of_sync();
//
// Lifecycle: not constructed -> construct (loading sequence, GL thread) -> teardown (quit) or
// program exit. All GL-mirroring fields belong to the GL thread; only the task list is shared.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <boost/container/static_vector.hpp>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_program_cache.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_types.h"
#include "math_src/vec.h"

namespace gl {

// One block of render state. The defaults are sentinels: a field at its default in both blocks is
// never sent to GL, and an empty optional leaves that capability untouched.
struct RenderState {
    // 'r', 'g', 'b', 'a' enable writes to that colour channel, 'd' depth writes; other letters are
    // ignored. At most 7 letters (callers write "rgba", "rgbad", "rgb", "d"), so no allocation.
    std::string mask;
    float clear_depth = -1.0f;
    float depth_range_near = -1.0f;
    float depth_range_far = -1.0f;
    std::int32_t viewport_width = -1;  // pixels
    std::int32_t viewport_height = -1;
    std::int32_t viewport_x = -1;
    std::int32_t viewport_y = -1;
    GLenum depth_func = 0;  // 0 stands for GL's initial GL_LESS
    GLenum blend_src = 0;
    GLenum blend_dst = 0;
    float polygon_offset_factor = -1.0f;
    float polygon_offset_units = -1.0f;
    std::optional<bool> cull_front_faces;  // true GL_FRONT, false GL_BACK
    std::optional<bool> blend;
    std::optional<bool> cull;
    std::optional<bool> depth_test;
    std::optional<bool> polygon_offset_fill;

    friend bool operator==(RenderState const&, RenderState const&) = default;
};

struct TextureSampling {
    std::optional<GLenum> filter;  // none: trilinear with mipmaps, else linear
    std::optional<GLenum> wrap;    // callers always give one; GL_CLAMP_TO_EDGE by default
    bool depth_compare = false;    // GL_COMPARE_REF_TO_TEXTURE with GL_LEQUAL

    friend bool operator==(TextureSampling const&, TextureSampling const&) = default;
};

struct texture_unit_t {
    bool occupied = false;
    GLuint texture = 0;
    std::int32_t generation = 0;
    GLenum target = 0;       // GL_TEXTURE_2D when occupied
    std::int32_t stamp = 0;  // use-counter value of the last bind; least recent is evicted first
    TextureSampling sampling;
};

// Which texture each texture unit holds, with its sampling, so that a texture drawn every frame
// keeps its unit and costs no GL call. GL thread only.
class TextureUnitStateHolder {
public:
    static constexpr std::int64_t kMaxUnits = 128;

    // maxunits must exceed 8 ("maxunits > 8"); units beyond 128 are not used.
    explicit TextureUnitStateHolder(std::int64_t maxunits);

    // The unit that holds (texture, generation) with the requested sampling, binding it on the
    // least recently used unit (the lowest free one first) when no unit holds it. Only sampling
    // that differs is sent. The unit may be left active in GL without the active-unit cache
    // knowing what callers need: callers make it active through make_active when that matters.
    std::int32_t bind(GLuint texture, std::int32_t generation, bool has_mipmaps, TextureSampling const& sampling);
    // Unbinds (texture, generation) from every unit holding it.
    void unbind(GLuint texture, std::int32_t generation);
    // glActiveTexture only when the cached active unit differs.
    void make_active(std::int32_t unit);
    // Empties every unit, binding texture 0 on each (a fresh context's state).
    void unbind_all();
    // Forgets every record and the active unit without any GL call (the context is gone).
    void forget_all();

    auto const& units() const { return units_; }
    std::optional<std::int32_t> active_unit() const { return active_unit_; }
    std::int32_t use_counter() const { return use_counter_; }

private:
    void send_filter(std::optional<GLenum> filter, bool has_mipmaps);
    void send_compare(bool depth_compare);
    void send_wrap(std::optional<GLenum> wrap);

    boost::container::static_vector<texture_unit_t, kMaxUnits> units_;
    std::optional<std::int32_t> active_unit_;
    std::int32_t use_counter_ = 1000;
};

// Per attribute location: the vertex-pointer set-up the draw helpers (gl_shader_use.h) last
// issued there, so that binding the same stream of the same buffer again costs no GL call.
struct vertex_attrib_record_t {
    bool set = false;      // a set-up was issued since the last reset
    bool enabled = false;  // the attribute array is enabled in GL
    std::uint64_t stream_index = 0;  // index into the buffer's layout
    std::uint32_t vertex_count = 0;  // of the buffer
    std::int32_t generation = 0;     // of the buffer (GLVBOHolder::generation)
    bool normalized = false;         // integer components mapped to [0, 1] or [-1, 1]
};

// A scissor box in pixels of the bound framebuffer, from its bottom-left corner.
struct scissor_box_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(scissor_box_t const&, scissor_box_t const&) = default;
};

// Bytes of one component of a pixel of this GL type (GL_FLOAT 4, GL_SHORT 2, GL_UNSIGNED_BYTE 1, ...);
// 1 for types this table does not know.
std::int32_t bytes_per_component(GLenum type);

class GLGlobalState {
    struct construct_key_t {};

public:
    static constexpr std::size_t kMaxVertexAttribs = 40;
    // Nothing is known to be bound.
    static constexpr std::pair<GLenum, GLuint> kUnknownBuffer{~GLenum{0}, ~GLuint{0}};
    // No holder has this identity (holders' start at 1000), and it is not the screen's 0.
    static constexpr std::int32_t kUnknownFramebuffer = -1;

    // The object; it must be constructed. Any thread may read; GL-mirroring fields are the GL
    // thread's.
    static GLGlobalState& instance();
    // The object, or null when it is not constructed. Any thread.
    static GLGlobalState* instance_if_constructed();
    static bool is_constructed() { return instance_if_constructed() != nullptr; }
    // Builds the object with the limits read by GLHardwareInfo::MakeGL just before, then init_gl.
    // Must not be constructed already. GL thread, context current. The object is destroyed at
    // program exit unless teardown destroyed it first.
    static GLGlobalState& construct(GLHardwareInfo const& limits);
    // The same, reading the limits itself.
    static GLGlobalState& construct();
    // Orderly end of the context (the game's quit callback, after the worker has finished): runs
    // the queued deletions, destroys the object and sets detail::context_lost. Does nothing when
    // the object is not constructed. GL thread.
    static void teardown();
    // Drops everything without a GL call (the game's reset callback: the context is gone):
    // program cache, queued tasks unrun, texture-unit records, then reset. Does nothing when the
    // object is not constructed. GL thread.
    static void discard_all();

    GLGlobalState(construct_key_t, GLHardwareInfo const& limits);

    // The limits the object was built with; empty when it was built without them.
    std::optional<GLHardwareInfo> const& hardware_limits() const { return hardware_limits_; }
    GLGlobalState(GLGlobalState const&) = delete;
    GLGlobalState& operator=(GLGlobalState const&) = delete;
    // Logs, forgets everything and sets detail::state_destroyed; queued tasks are dropped unrun.
    // Makes no GL call.
    ~GLGlobalState();

    // Prepares for a fresh or re-created context: empties every texture unit, runs the queued GL
    // tasks, then reset. GL thread.
    void init_gl();
    // Forgets every cached binding and state, so the next use issues its GL call. No GL call.
    void reset();
    // Makes GL match the requested block, sending only what differs from the applied one.
    // GL thread.
    void apply_render_state();
    // The block the next draw needs. Call mark_out_of_sync after writing it.
    RenderState& requested() { return requested_; }
    void mark_out_of_sync() { in_sync_ = false; }
    // GL_PACK_ALIGNMENT and GL_UNPACK_ALIGNMENT for rows of `channels` components of `type`;
    // alignments other than 1, 2, 4 and 8 leave GL as it is. GL thread.
    void set_pixel_store_alignment(GLenum type, std::int32_t channels);
    void bind_pixel_unpack_buffer(GLuint name);
    // Writes `size` bytes at the start of the bound pixel-unpack buffer (glBufferSubData). GL thread.
    void write_bound_pixel_unpack_buffer(void const* bytes, std::size_t size);
    void set_line_width(float width);
    // glBindBuffer only when the cached (target, name) differs. GL thread.
    void bind_buffer(GLenum target, GLuint name);
    // glClearColor only when the colour (r, g, b, a in [0, 1]) differs from the one last sent.
    // GL thread.
    void set_clear_colour(math::Vec4<float> const& rgba);
    // Limits clears and draws to the box; an empty optional lifts the limit. The scissor test and
    // the box are each sent only when they differ from what was last sent. GL thread.
    void set_scissor(std::optional<scissor_box_t> const& box);
    // Clears the chosen buffers of the bound framebuffer under the requested render state (masks,
    // viewport and clear depth; the scissor box when one is set). Nothing chosen, no GL call.
    // GL thread.
    void clear(bool colour, bool depth);

    bool alive_ = false;  // set by init_gl, cleared by the destructor
    TextureUnitStateHolder texture_units_{10};
    // Identity of the last pushed GLFBOHolder; 0 = the screen, kUnknownFramebuffer = unknown.
    std::int32_t bound_framebuffer_ = 0;
    std::int32_t current_program_ = 0;    // identity of the current program; 0 = none
    std::pair<GLenum, GLuint> bound_buffer_{0, 0};
    // The program of the latest draw-time binding; nothing restores an earlier one.
    GLShaderHolder* current_program_holder_ = nullptr;
    boost::container::static_vector<vertex_attrib_record_t, kMaxVertexAttribs> vertex_attribs_;
    std::optional<float> line_width_;
    std::optional<math::Vec4<float>> clear_colour_;
    std::optional<bool> scissor_test_;          // empty: unknown
    std::optional<scissor_box_t> scissor_box_;  // empty: unknown
    RenderState applied_;    // what the context has
    RenderState requested_;  // what the next draw needs
    bool in_sync_ = false;   // requested equals applied; cleared by whoever writes requested_
    std::optional<std::int32_t> pixel_store_alignment_;
    std::optional<GLuint> pixel_unpack_buffer_;
    GLProgramCache program_cache_;
    GLTaskList tasks_;
    std::optional<GLHardwareInfo> hardware_limits_;
    bool compiler_released_ = false;  // glReleaseShaderCompiler was called; cleared by the next compile
};

// Puts the requested render state back as it was when the scope ends, also when it ends by a throw;
// the next draw then sends what differs.
class RequestedStateGuard {
public:
    explicit RequestedStateGuard(GLGlobalState& gls) : gls_(gls), saved_(gls.requested()) {}
    ~RequestedStateGuard() {
        gls_.requested() = saved_;
        gls_.mark_out_of_sync();
    }
    RequestedStateGuard(RequestedStateGuard const&) = delete;
    RequestedStateGuard& operator=(RequestedStateGuard const&) = delete;

private:
    GLGlobalState& gls_;
    RenderState saved_;
};

}  // namespace gl
