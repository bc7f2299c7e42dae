/*
 * Mirrors the GL context in CPU-side records, so that the setters can skip a call when the record
 * already matches. Texture bindings and sampling go through TextureUnitStateHolder; render state
 * gathers in requested_ until apply_render_state compares it with applied_ and sends the
 * difference. The records hold true only while the same GL state is not changed behind their back.
 * construct publishes the single object and then runs init_gl; teardown ends it with a live
 * context, while discard_all empties it without touching GL.
 */
#include "gl_src/gl_global_state.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "gl_src/gl_headers.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace gl {
namespace {

// Owns the process-wide object. A static whose destructor (the exit handler) destroys the object
// if it is still constructed; `published` lets other threads find it without touching `object`.
struct state_storage_t {
    std::unique_ptr<GLGlobalState> object;
    std::atomic<GLGlobalState*> published{nullptr};

    ~state_storage_t() { destroy(); }

    void destroy() {
        // Unpublished before it is destroyed, so instance_if_constructed already gives null while
        // ~GLGlobalState runs, and code reached from there cannot use instance(). A second call,
        // at exit after teardown, finds both pointers null.
        published.store(nullptr);
        object.reset();
    }
};

state_storage_t& storage() {
    // Built on first use, with thread-safe initialisation by the language; its destructor is the
    // exit handler.
    static state_storage_t s;
    return s;
}

struct mask_flags_t {
    bool r = false;
    bool g = false;
    bool b = false;
    bool a = false;
    bool d = false;
};

// Order and repeats do not matter: "rgbad" and "dabgr" give the same flags. Empty text gives all
// false.
mask_flags_t parse_mask(std::string_view text) {
    mask_flags_t flags;
    for (char const c : text) {
        switch (c) {
            case 'r': flags.r = true; break;
            case 'g': flags.g = true; break;
            case 'b': flags.b = true; break;
            case 'a': flags.a = true; break;
            case 'd': flags.d = true; break;
            default: break;
        }
    }
    return flags;
}

// glEnable or glDisable when the optional changed; an empty request leaves GL as it is but is
// still copied, so the applied block never claims a state nobody asked for.
void send_capability(GLenum cap, std::optional<bool> const& requested, std::optional<bool>& applied) {
    // Empty and false count as different. With applied true and an empty request, no call is made
    // but applied becomes empty, so the next request for true sends glEnable again.
    if (requested == applied) return;
    if (requested) {
        if (*requested)
            glEnable(cap);
        else
            glDisable(cap);
    }
    applied = requested;
}

}  // namespace

std::int32_t bytes_per_component(GLenum type) {
    switch (type) {
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
        case GL_HALF_FLOAT: return 2;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT: return 4;
        default: return 1;  // GL_BYTE, GL_UNSIGNED_BYTE, 5127..5130 and anything else
    }
}

TextureUnitStateHolder::TextureUnitStateHolder(std::int64_t maxunits) {
    KESTEL_ASSERT_MSG(maxunits > 8, "maxunits:" << static_cast<long long>(maxunits));
    // 32 units give 32 records, 200 give 128; the limit is applied before the narrowing cast.
    units_.resize(static_cast<std::size_t>(std::min(maxunits, kMaxUnits)));
}

std::int32_t TextureUnitStateHolder::bind(GLuint texture, std::int32_t generation, bool has_mipmaps,
                                          TextureSampling const& sampling) {
    auto const holds = [&](texture_unit_t const& u) {
        // GL can hand out a deleted name again, so the generation keeps a new texture from
        // matching an old one's record.
        return u.occupied && u.texture == texture && u.generation == generation;
    };
    auto found = std::find_if(units_.begin(), units_.end(), holds);
    if (found != units_.end()) {
        auto const unit = static_cast<std::int32_t>(found - units_.begin());
        found->stamp = ++use_counter_;
        // This return leaves the active unit as it was; the other paths end with the returned unit
        // active.
        if (found->sampling == sampling) return unit;
        // glTexParameteri acts on the texture bound to the active unit, so the switch must come
        // before the sends.
        make_active(unit);
        if (found->sampling.filter != sampling.filter) send_filter(sampling.filter, has_mipmaps);
        if (found->sampling.depth_compare != sampling.depth_compare) send_compare(sampling.depth_compare);
        if (found->sampling.wrap != sampling.wrap) send_wrap(sampling.wrap);
        found->sampling = sampling;
        return unit;
    }

    // The first free unit; with none free, the least recently used (the first one on a tie).
    auto chosen = std::find_if(units_.begin(), units_.end(), [](texture_unit_t const& u) { return !u.occupied; });
    // Stamps grow with each bind from 1001 on: with occupied units stamped 1004, 1002 and 1003,
    // the second is taken. Its old texture needs no unbinding, because the new bind replaces it.
    if (chosen == units_.end())
        chosen = std::min_element(units_.begin(), units_.end(),
                                  [](texture_unit_t const& x, texture_unit_t const& y) { return x.stamp < y.stamp; });
    auto const unit = static_cast<std::int32_t>(chosen - units_.begin());
    chosen->stamp = ++use_counter_;
    make_active(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL keeps sampling parameters in the texture, but the record here lives with the unit. A
    // texture coming back after eviction has no record, so all three parts are sent.
    send_filter(sampling.filter, has_mipmaps);
    send_compare(sampling.depth_compare);
    send_wrap(sampling.wrap);
    chosen->sampling = sampling;
    chosen->occupied = true;
    chosen->target = GL_TEXTURE_2D;
    chosen->texture = texture;
    chosen->generation = generation;
    return unit;
}

void TextureUnitStateHolder::send_filter(std::optional<GLenum> filter, bool has_mipmaps) {
    GLenum min_filter = 0;
    GLenum mag_filter = GL_LINEAR;
    // A mipmap filter on a texture without its mipmap levels makes it incomplete, so both mipmap
    // choices fall back to GL_LINEAR. The magnification filter has no mipmap variants and stays
    // GL_LINEAR except for GL_NEAREST.
    switch (filter.value_or(GL_LINEAR_MIPMAP_LINEAR)) {
        case GL_NEAREST: min_filter = mag_filter = GL_NEAREST; break;
        case GL_LINEAR: min_filter = GL_LINEAR; break;
        case GL_LINEAR_MIPMAP_NEAREST: min_filter = has_mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
        case GL_LINEAR_MIPMAP_LINEAR: min_filter = has_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
        default: return;  // a filter the game does not use: left as GL has it
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag_filter));
}

void TextureUnitStateHolder::send_compare(bool depth_compare) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, depth_compare ? GL_LEQUAL : GL_NEVER);
    // With GL_NONE the shader reads the stored depth and the compare function has no effect.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, depth_compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
}

void TextureUnitStateHolder::send_wrap(std::optional<GLenum> wrap) {
    if (!wrap) return;  // callers always give one
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(*wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(*wrap));
}

void TextureUnitStateHolder::unbind(GLuint texture, std::int32_t generation) {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        texture_unit_t& u = units_[i];
        if (!u.occupied || u.texture != texture || u.generation != generation) continue;
        // The cleared record counts as free, so the next bind that misses can take this unit
        // before evicting another.
        u = texture_unit_t{};
        make_active(static_cast<std::int32_t>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void TextureUnitStateHolder::make_active(std::int32_t unit) {
    // An empty active_unit_ equals no number, so the first call after a reset is sent even for
    // unit 0.
    if (active_unit_ == unit) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    active_unit_ = unit;
}

void TextureUnitStateHolder::unbind_all() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        units_[i] = texture_unit_t{};
        // glBindTexture affects the active unit only, so each one is selected in turn; the last
        // unit is left active.
        make_active(static_cast<std::int32_t>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void TextureUnitStateHolder::forget_all() {
    std::fill(units_.begin(), units_.end(), texture_unit_t{});
    active_unit_.reset();
    ++use_counter_;
}

GLGlobalState& GLGlobalState::instance() {
    GLGlobalState* state = instance_if_constructed();
    KESTEL_ASSERT_MSG(state != nullptr, "GLGlobalState is not constructed");
    return *state;
}

GLGlobalState* GLGlobalState::instance_if_constructed() { return storage().published.load(); }

GLGlobalState& GLGlobalState::construct(GLHardwareInfo const& limits) {
    state_storage_t& s = storage();
    KESTEL_ASSERT_MSG(s.object == nullptr, "GLGlobalState is already constructed");
    // A context with too few texture units fails "maxunits > 8" here, before anything is built,
    // rather than inside init_gl with a half-made object published.
    (void)TextureUnitStateHolder(limits.max_texture_image_units);
    // construct_key_t is private to the class, so the constructor can be public, as make_unique
    // needs, while only the class itself can name the key.
    s.object = std::make_unique<GLGlobalState>(construct_key_t{}, limits);
    s.published.store(s.object.get());
    // Published first: tasks that init_gl runs may reach the state through instance().
    s.object->init_gl();
    return *s.object;
}

GLGlobalState& GLGlobalState::construct() { return construct(GLHardwareInfo::MakeGL()); }

void GLGlobalState::teardown() {
    state_storage_t& s = storage();
    if (s.object == nullptr) return;
    // init_gl runs the queued deletions (the cleared program cache's among them) while the
    // context still exists.
    s.object->init_gl();
    s.object->reset();
    s.destroy();
    // destroy has already set state_destroyed through the destructor, so both flags are true on
    // return. The early return above leaves this one untouched.
    detail::context_lost.store(true);
}

GLGlobalState::GLGlobalState(construct_key_t, GLHardwareInfo const& limits) : hardware_limits_(limits) {}

GLGlobalState::~GLGlobalState() {
    LOG_I << "Killing GLGlobalState...";
    alive_ = false;
    reset();
    detail::state_destroyed.store(true);
    LOG_I << "Killed GLGlobalState!";
}

void GLGlobalState::init_gl() {
    alive_ = true;
    // Clearing the cache first lets tasks_.run below carry out the deletions it queues. reset
    // comes last, so records the tasks changed do not survive.
    program_cache_.clear();
    // During construct the holder still has its initial 10 units; the reset below gives it the
    // hardware's count.
    texture_units_.unbind_all();
    tasks_.run();
    reset();
}

void GLGlobalState::reset() {
    // The fallback of 10 satisfies the holder's requirement of more than 8 units; without limits
    // there are no attribute records.
    std::int64_t const units = hardware_limits_ ? hardware_limits_->max_texture_image_units : 10;
    std::int64_t const attribs = hardware_limits_ ? hardware_limits_->max_vertex_attribs : 0;
    texture_units_ = TextureUnitStateHolder(units);
    bound_framebuffer_ = 0;
    current_program_ = 0;
    current_program_holder_ = nullptr;
    // Both blocks return to the same defaults, so applying before anyone writes a request sends
    // nothing.
    applied_ = RenderState{};
    requested_ = RenderState{};
    in_sync_ = false;
    program_cache_.clear();
    // This pair equals no real binding, so the next bind_buffer is sent even for name 0.
    bound_buffer_ = kUnknownBuffer;
    line_width_.reset();
    clear_colour_.reset();
    scissor_test_.reset();
    scissor_box_.reset();
    pixel_store_alignment_.reset();
    pixel_unpack_buffer_.reset();
    // 16 attributes give 16 records and 64 give 40, the capacity of the static vector.
    vertex_attribs_.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(attribs, 0, kMaxVertexAttribs)),
                           vertex_attrib_record_t{});
}

void GLGlobalState::discard_all() {
    GLGlobalState* state = instance_if_constructed();
    if (state == nullptr) return;
    // Must precede the discard: deletions queued by clearing the cache are then dropped with the
    // rest instead of running later in a new context.
    state->program_cache_.clear();
    state->tasks_.discard();
    state->texture_units_.forget_all();
    state->reset();
}

void GLGlobalState::apply_render_state() {
    if (in_sync_) return;
    // Catches a request that was written and then put back, as RequestedStateGuard does: the flag
    // is down but nothing needs sending.
    if (requested_ == applied_) {
        in_sync_ = true;
        return;
    }
    RenderState const& want = requested_;
    RenderState& have = applied_;

    // Going from "rgbad" to "rgba" changes only the d flag, so glDepthMask(false) is the one call.
    // Texts that differ only in order send nothing.
    if (want.mask != have.mask) {
        mask_flags_t const w = parse_mask(want.mask);
        mask_flags_t const h = parse_mask(have.mask);
        // An empty applied text means GL's masks are unknown: send both.
        bool const unknown = have.mask.empty();
        if (unknown || w.r != h.r || w.g != h.g || w.b != h.b || w.a != h.a) glColorMask(w.r, w.g, w.b, w.a);
        if (unknown || w.d != h.d) glDepthMask(w.d);
        have.mask = want.mask;
    }
    if (want.blend_src != have.blend_src || want.blend_dst != have.blend_dst) {
        glBlendFunc(want.blend_src, want.blend_dst);
        have.blend_src = want.blend_src;
        have.blend_dst = want.blend_dst;
    }
    if (want.depth_func != have.depth_func) {
        glDepthFunc(want.depth_func != 0 ? want.depth_func : GL_LESS);  // 0: GL's initial function
        have.depth_func = want.depth_func;
    }
    if (want.clear_depth != have.clear_depth) {
        glClearDepthf(want.clear_depth);
        have.clear_depth = want.clear_depth;
    }
    if (want.cull_front_faces != have.cull_front_faces) {
        // An empty request makes no call but is still recorded, so a later true or false is sent
        // again. The face takes effect only while GL_CULL_FACE is enabled.
        if (want.cull_front_faces) glCullFace(*want.cull_front_faces ? GL_FRONT : GL_BACK);
        have.cull_front_faces = want.cull_front_faces;
    }
    if (want.depth_range_near != have.depth_range_near || want.depth_range_far != have.depth_range_far) {
        glDepthRangef(want.depth_range_near, want.depth_range_far);
        have.depth_range_near = want.depth_range_near;
        have.depth_range_far = want.depth_range_far;
    }
    if (want.viewport_x != have.viewport_x || want.viewport_y != have.viewport_y ||
        want.viewport_width != have.viewport_width || want.viewport_height != have.viewport_height) {
        glViewport(want.viewport_x, want.viewport_y, want.viewport_width, want.viewport_height);
        have.viewport_x = want.viewport_x;
        have.viewport_y = want.viewport_y;
        have.viewport_width = want.viewport_width;
        have.viewport_height = want.viewport_height;
    }
    if (want.polygon_offset_factor != have.polygon_offset_factor ||
        want.polygon_offset_units != have.polygon_offset_units) {
        glPolygonOffset(want.polygon_offset_factor, want.polygon_offset_units);
        have.polygon_offset_factor = want.polygon_offset_factor;
        have.polygon_offset_units = want.polygon_offset_units;
    }
    send_capability(GL_BLEND, want.blend, have.blend);
    send_capability(GL_CULL_FACE, want.cull, have.cull);
    send_capability(GL_DEPTH_TEST, want.depth_test, have.depth_test);
    send_capability(GL_POLYGON_OFFSET_FILL, want.polygon_offset_fill, have.polygon_offset_fill);
    in_sync_ = true;
}

void GLGlobalState::set_pixel_store_alignment(GLenum type, std::int32_t channels) {
    std::int32_t const alignment = channels * bytes_per_component(type);
    // Two GL_FLOAT channels make 8 and are set; three GL_UNSIGNED_BYTE channels make 3 and four
    // GL_FLOAT channels 16, so the earlier alignment stays.
    if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) return;
    if (pixel_store_alignment_ == alignment) return;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // One record covers both directions because they are always set together.
    pixel_store_alignment_ = alignment;
}

void GLGlobalState::bind_pixel_unpack_buffer(GLuint name) {
    // This target has its own record, which bind_buffer does not update, so bind it only here.
    // While a non-zero buffer is bound, GL takes the pixel pointer of a texture upload as an
    // offset into it; bind 0 before uploading from memory.
    if (pixel_unpack_buffer_ == name) return;
    pixel_unpack_buffer_ = name;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, name);
}

void GLGlobalState::write_bound_pixel_unpack_buffer(void const* bytes, std::size_t size) {
    // The bound buffer's store must hold at least size bytes; otherwise GL raises an error and
    // copies nothing.
    glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(size), bytes);
}

void GLGlobalState::set_line_width(float width) {
    if (line_width_ == width) return;
    line_width_ = width;
    glLineWidth(width);
}

void GLGlobalState::bind_buffer(GLenum target, GLuint name) {
    // Only the last pair is remembered, across all targets. Binding an array buffer, an element
    // buffer and the same array buffer again makes three calls: some are redundant, but none that
    // is needed gets skipped.
    if (bound_buffer_ == std::pair{target, name}) return;
    glBindBuffer(target, name);
    bound_buffer_ = {target, name};
}

void GLGlobalState::set_clear_colour(math::Vec4<float> const& rgba) {
    if (clear_colour_ == rgba) return;
    clear_colour_ = rgba;
    glClearColor(rgba.x, rgba.y, rgba.z, rgba.w);
}

void GLGlobalState::set_scissor(std::optional<scissor_box_t> const& box) {
    bool const test = box.has_value();
    if (scissor_test_ != test) {
        if (test)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        scissor_test_ = test;
    }
    // Lifting the limit keeps the recorded box. Box A, none, then box A again costs glEnable and
    // glScissor, then glDisable, then glEnable alone.
    if (!box || scissor_box_ == box) return;
    glScissor(box->x, box->y, box->width, box->height);
    scissor_box_ = box;
}

void GLGlobalState::clear(bool colour, bool depth) {
    GLbitfield const mask = (colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u);
    if (mask == 0) return;
    // Must come before glClear, which obeys the write masks: with the requested mask "rgba", a
    // depth clear leaves the depth buffer as it was.
    apply_render_state();
    glClear(mask);
}

}  // namespace gl
