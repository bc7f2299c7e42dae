/*
 * Turns one program's GLSL sources, or a stored driver binary, into a linked GL program and sends
 * it uniform values while skipping repeats. useGL calls compileGL on demand, which tries the
 * binary first, falls back to the sources, then fills the location tables and sizes the value
 * cache from what GL reports as active. The setters rely on that cache being sized and on this
 * program being current, so useGL comes before them. Which program is current is kept in
 * GLGlobalState and shared by all holders. A build that fails raises and leaves the holder ready
 * for another attempt.
 */
#include "gl_src/gl_shader_holder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace gl {
namespace {

// Info-log buffer sizes: a link log is short, a compile log may list every line of a long source.
constexpr GLsizei kLinkLogCapacity = 16000;
constexpr GLsizei kCompileLogCapacity = 100000;
// Active uniform and attribute names are read into buffers of this size.
constexpr GLsizei kNameCapacity = 256;

// `linked` starts as GL_FALSE, so a query that fails and writes nothing counts as not linked.
bool is_program_link_successfull(GLuint programid) {
    GLint linked = GL_FALSE;
    glGetProgramiv(programid, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

char const* stage_word(GLenum type) {
    switch (type) {
        case GL_VERTEX_SHADER: return "vert";
        case GL_FRAGMENT_SHADER: return "frag";
        default: return "unknown";
    }
}

// Reads an active uniform's or attribute's name; `get` is glGetActiveUniform or glGetActiveAttrib.
template <typename GetActive>
std::string active_name(GetActive get, GLuint programid, GLuint index, GLenum& type) {
    // Room for 255 characters and the terminator: GL cuts a 300-character name to 255, and the
    // clamp keeps the string inside the buffer whatever length comes back.
    char name[kNameCapacity] = {};
    GLsizei length = 0;
    GLint size = 0;
    get(programid, index, kNameCapacity, &length, &size, &type, name);
    return std::string(name, static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, kNameCapacity - 1)));
}

// The active uniforms or attributes of a linked program: `count_query` is GL_ACTIVE_UNIFORMS or
// GL_ACTIVE_ATTRIBUTES, `get` the matching glGetActive* entry point, and `locate(name, type)` turns
// each active name into its record. A program without any fails "count > 0".
template <typename GetActive, typename Locate>
std::vector<UniformLocation> active_locations(GLuint programid, std::string_view full_name, GLenum count_query,
                                              GetActive get, Locate locate) {
    KESTEL_ASSERT_MSG(programid != 0, full_name);
    KESTEL_ASSERT_MSG(is_program_link_successfull(programid), full_name);
    // Starting at 0 means a failed query ends in the "count > 0" assertion rather than in a loop
    // over an unset number.
    GLint count = 0;
    glGetProgramiv(programid, count_query, &count);
    KESTEL_ASSERT_MSG(count > 0, full_name);

    std::vector<UniformLocation> out;
    out.reserve(static_cast<std::size_t>(count));
    // `i` is an index into GL's active list, not a location: entry 0 may well sit at location 3.
    // That is why `locate` asks GL again by name.
    for (GLint i = 0; i < count; ++i) {
        GLenum type = 0;
        std::string name = active_name(get, programid, static_cast<GLuint>(i), type);
        out.push_back(locate(std::move(name), type));
    }
    return out;
}

}  // namespace

// Filling and lookup both go through this mapping, so a lookup must name the type the shader
// declares: a vec3 uniform asked for as GL_FLOAT_VEC4 gives -1. Samplers, ints, bools and mat2
// share the slots of kOtherTable.
GLShaderHolder::ETable GLShaderHolder::table_of_type(GLenum type) {
    switch (type) {
        case GL_FLOAT: return kFloatTable;
        case GL_FLOAT_VEC2: return kVec2Table;
        case GL_FLOAT_VEC3: return kVec3Table;
        case GL_FLOAT_VEC4: return kVec4Table;
        case GL_FLOAT_MAT3: return kMat3Table;
        case GL_FLOAT_MAT4: return kMat4Table;
        default: return kOtherTable;
    }
}

GLShaderHolder::GLShaderHolder() : shader_state_t{.identity_ = util::next_object_id()} {}

// `identity` must not be 0, which GLGlobalState uses for "no program current", and must not be
// shared with another live holder: in both cases useGL could skip a needed glUseProgram.
GLShaderHolder::GLShaderHolder(std::string vertex_source, std::string geometry_source, std::string fragment_source,
                               std::int32_t identity, std::string full_name, ProgramBinary binary)
    : shader_state_t{.vertex_source_ = std::move(vertex_source),
                     .geometry_source_ = std::move(geometry_source),
                     .fragment_source_ = std::move(fragment_source),
                     .identity_ = identity,
                     .full_name_ = std::move(full_name),
                     .binary_ = std::move(binary)} {}

GLShaderHolder::~GLShaderHolder() {
    // Testing the program alone is enough, because shader names are set only after the program
    // exists and are cleared together with it.
    if (program_id_ == 0 || detail::gl_teardown_begun()) return;
    // The names are captured by value since the holder no longer exists when the task runs.
    detail::queue_gl_task([program = program_id_, vertex = vertex_id_, geometry = geometry_id_,
                           fragment = fragment_id_] {
        for (GLuint const shader : {geometry, fragment, vertex}) {
            if (shader == 0) continue;
            if (glIsShader(shader) != GL_TRUE) {
                LOG_W << "GL: Tried deleting non-shader" << shader;
                continue;
            }
            // Detached first because GL only flags an attached shader for deletion and keeps it
            // alive until it is detached.
            glDetachShader(program, shader);
            glDeleteShader(shader);
        }
        if (glIsProgram(program) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-program" << program;
            return;
        }
        // If this program is still in use, GL postpones the deletion until another one becomes
        // current.
        glDeleteProgram(program);
    });
}

void GLShaderHolder::compileGL() {
    if (is_ready()) return;
    // instance_if_constructed keeps a mere compile from creating the global state. Clearing the
    // flag limits the warning to the first compile after a release.
    if (GLGlobalState* gs = GLGlobalState::instance_if_constructed(); gs && gs->compiler_released_) {
        LOG_W << "Compiling shader with released compiler.";
        gs->compiler_released_ = false;
    }
    KESTEL_ASSERT_MSG(program_id_ == 0, full_name_);

    // Whatever ends this call without a linked program (an assertion included) deletes the GL
    // objects, so that the next compileGL starts over from the sources.
    struct cleanup_t {
        GLShaderHolder& holder;
        ~cleanup_t() {
            // Runs on normal return and on unwinding alike. After a failed link state_ stays
            // kShadersAttached, which is_ready rejects, so the objects go and program_id_ is 0
            // again, as the assertion above demands on the next call.
            if (holder.program_id_ != 0 && !holder.is_ready()) holder.delete_program_objects();
        }
    } const cleanup{*this};

    program_id_ = glCreateProgram();
    KESTEL_ASSERT_MSG(program_id_ > 0, full_name_);
    KESTEL_ASSERT_MSG(glIsProgram(program_id_), full_name_);

    // A rejected binary leaves the program object unlinked but usable, so the sources are attached
    // to the same program_id_.
    if (!binary_.bytes_.empty() && try_link_binary()) return;
    compile_and_link_sources();
}

bool GLShaderHolder::try_link_binary() {
    KESTEL_ASSERT_MSG(binary_.format_.has_value(), full_name_);
    // glGetError returns whatever error is pending, whichever call caused it, so older ones are
    // dealt with before glProgramBinary is judged by it.
    detail::LogGLErrors(GL_POS);
    glProgramBinary(program_id_, *binary_.format_, binary_.bytes_.data(), static_cast<GLsizei>(binary_.bytes_.size()));
    GLenum const error = glGetError();
    // Both tests are needed: an unknown format raises a GL error, while a binary the driver no
    // longer accepts may raise none and show only in the link status.
    if (error == GL_NO_ERROR && is_program_link_successfull(program_id_)) {
        std::vector<UniformLocation> const uniforms = get_uniform_locationsGL(program_id_, full_name_);
        std::vector<UniformLocation> attributes;
        if (!uniforms.empty()) attributes = get_attribute_locationsGL(program_id_, full_name_);
        if (!uniforms.empty() && !attributes.empty()) {
            fill_location_tables(uniforms, attributes);
            // Set after the tables are filled, so an assertion in there still leaves the holder
            // not ready. On this path vertex_id_ and fragment_id_ stay 0.
            state_ = kLinkedFromBinary;
            LOG_I << "Parsed assembler success" << full_name_;
            return true;
        }
    }
    // A binary of another driver or driver version: not an error, the sources still build.
    LOG_W << "glProgramBinary: " << full_name_ << error << detail::gl_error_name(error);
    // Dropping the binary sends a later compileGL straight to the sources if this build fails too.
    binary_ = ProgramBinary{};
    return false;
}

void GLShaderHolder::compile_and_link_sources() {
    // Stored in the member at once, so that if the fragment stage fails to compile, compileGL's
    // cleanup finds the vertex shader and deletes it.
    vertex_id_ = CompileFunctor(full_name_, vertex_source_, GL_VERTEX_SHADER);
    glAttachShader(program_id_, vertex_id_);
    KESTEL_ASSERT_MSG(geometry_id_ == 0, full_name_);
    fragment_id_ = CompileFunctor(full_name_, fragment_source_, GL_FRAGMENT_SHADER);
    glAttachShader(program_id_, fragment_id_);
    state_ = kShadersAttached;

    glLinkProgram(program_id_);
    if (!is_program_link_successfull(program_id_)) {
        std::string log(kLinkLogCapacity, '\0');
        GLsizei length = 0;
        glGetProgramInfoLog(program_id_, kLinkLogCapacity, &length, log.data());
        // Cut at the reported length or the first NUL, whichever comes first: length 120 with a
        // NUL at 100 keeps 100 characters. Without a NUL, find gives npos and the length wins.
        log.resize(std::min(static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, kLinkLogCapacity)),
                            log.find('\0')));
        LOG_E << log;
        KESTEL_ASSERT_MSG(false, "LinkShaderError" << full_name_ << "\n" << log);
    }

    std::vector<UniformLocation> const uniform_locations = get_uniform_locationsGL(program_id_, full_name_);
    std::vector<UniformLocation> const attrib_locations = get_attribute_locationsGL(program_id_, full_name_);
    if (uniform_locations.empty() || attrib_locations.empty())
        KESTEL_ASSERT_MSG(false, "name" << full_name_ << "ulocsz" << uniform_locations.size() << "alocsz"
                                        << attrib_locations.size());
    fill_location_tables(uniform_locations, attrib_locations);
    // Linked only once the tables are usable: a program rejected after its link is deleted like
    // one that failed to link, and is not reported ready.
    state_ = kLinkedFromSource;

    // get_binary_dataGL leaves binary_ untouched when it gives up, so it is emptied first. The
    // program is already linked by now, and a failed read costs only the binary.
    binary_ = ProgramBinary{};
    get_binary_dataGL();
}

// Deletes at once instead of queueing, since it runs inside compileGL on the GL thread. Zeroing
// each name keeps the destructor from deleting it a second time.
void GLShaderHolder::delete_program_objects() {
    for (GLuint* shader : {&geometry_id_, &fragment_id_, &vertex_id_}) {
        if (*shader == 0) continue;
        glDetachShader(program_id_, *shader);
        glDeleteShader(*shader);
        *shader = 0;
    }
    glDeleteProgram(program_id_);
    program_id_ = 0;
}

void GLShaderHolder::useGL() {
    // A failed build raises here, before the current-program record changes, so that record still
    // matches GL.
    if (!is_ready()) compileGL();
    GLGlobalState& gs = GLGlobalState::instance();
    // Compares identities rather than GL names, because GL may hand a deleted program's name to a
    // new one, which would then look current already. Code that calls glUseProgram without
    // updating current_program_ makes this test wrong.
    if (gs.current_program_ == identity_) return;
    gs.current_program_ = identity_;
    glUseProgram(program_id_);
}

void GLShaderHolder::UnbindProgram() {
    GLGlobalState* gs = GLGlobalState::instance_if_constructed();
    if (gs == nullptr || gs->current_program_ == 0) return;
    glUseProgram(0);
    gs->current_program_ = 0;
}

// The caller owns the returned shader and must delete it.
GLuint GLShaderHolder::CompileFunctor(std::string_view full_name, std::string const& source, GLenum type) {
    LOG_I << "Compiling shader type" << (type == GL_VERTEX_SHADER ? "vertex" : "frag") << "name" << full_name;
    GLuint const shader = glCreateShader(type);
    char const* text = source.c_str();
    // Null lengths make GL read up to the terminator, so a NUL inside the source would end it
    // there. GL keeps its own copy of the text.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;

    std::string log(kCompileLogCapacity, '\0');
    GLsizei length = 0;
    glGetShaderInfoLog(shader, kCompileLogCapacity, &length, log.data());
    log.resize(static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, kCompileLogCapacity)));
    std::erase(log, '\0');
    // Deleted before the assertion raises: the name never reaches the caller, whose cleanup could
    // not find it.
    glDeleteShader(shader);
    KESTEL_ASSERT_MSG(false, "CompileError: " << full_name << stage_word(type) << "\nLog:\n" << log);
    return 0;
}

std::vector<UniformLocation> GLShaderHolder::get_uniform_locationsGL(GLuint programid, std::string_view full_name) {
    return active_locations(programid, full_name, GL_ACTIVE_UNIFORMS, glGetActiveUniform,
                            [&](std::string name, GLenum type) -> UniformLocation {
                                GLint const location_a = glGetUniformLocation(programid, name.c_str());
                                std::size_t const bracket = name.find('[');
                                if (bracket == std::string::npos) {
                                    // Members of a uniform block are active but have no location,
                                    // so a program that uses uniform blocks fails here.
                                    KESTEL_ASSERT_MSG(location_a >= 0, full_name << name);
                                    return {std::move(name), location_a, type};
                                }
                                // An array is reported as its first element, "u[0]"; draw code
                                // addresses it as "u".
                                std::string base = name.substr(0, bracket);
                                GLint const location_b = glGetUniformLocation(programid, base.c_str());
                                // For "uLights[0]" both "uLights[0]" and "uLights" must resolve to
                                // one location. An array of structs fails: "uLights[0].color" is
                                // cut to "uLights", which has no location of its own.
                                KESTEL_ASSERT_MSG(location_a >= 0 && location_b >= 0,
                                                  full_name << name << base << location_a << location_b);
                                KESTEL_ASSERT_MSG(location_a == location_b,
                                                  full_name << name << base << location_a << location_b);
                                return {std::move(base), location_a, type};
                            });
}

std::vector<UniformLocation> GLShaderHolder::get_attribute_locationsGL(GLuint programid,
                                                                       std::string_view full_name) {
    return active_locations(programid, full_name, GL_ACTIVE_ATTRIBUTES, glGetActiveAttrib,
                            [&](std::string name, GLenum type) -> UniformLocation {
                                // Not checked for -1, unlike uniforms: a built-in such as
                                // gl_VertexID may be listed as active without a location. It takes
                                // a slot, and its lookup gives -1.
                                GLint const location = glGetAttribLocation(programid, name.c_str());
                                return {std::move(name), location, type};
                            });
}

void GLShaderHolder::fill_location_tables() {
    fill_location_tables(get_uniform_locationsGL(program_id_, full_name_),
                         get_attribute_locationsGL(program_id_, full_name_));
}

void GLShaderHolder::fill_location_tables(std::vector<UniformLocation> const& uniform_locations,
                                          std::vector<UniformLocation> const& attrib_locations) {
    // insert only adds or overwrites, so names from an earlier fill would survive without this
    // reset.
    uniform_tables_ = {};
    attribute_table_ = {};
    for (UniformLocation const& u : uniform_locations) {
        ETable const table = table_of_type(u.type);
        // The limit holds per table: 17 floats and 17 vec4s fit together, 18 floats do not.
        bool const stored = uniform_tables_[table].insert(name_hash(u.name), u.location);
        // The tables have a fixed size; a program beyond it is a shader to split, not a state
        // to limp on with (an unfound uniform would be skipped silently at every draw).
        KESTEL_ASSERT_MSG(stored, "program" << full_name_ << "uniform" << u.name << "type" << u.type
                                            << "has no free slot: at most" << kUniformSlots
                                            << "active uniforms per uniform table");
    }
    KESTEL_ASSERT_MSG(uniform_locations.empty() == false, full_name_);

    for (UniformLocation const& a : attrib_locations) {
        bool const stored = attribute_table_.insert(name_hash(a.name), a.location);
        KESTEL_ASSERT_MSG(stored, "program" << full_name_ << "attribute" << a.name << "has no free slot: at most"
                                            << kAttributeSlots << "active attributes");
    }
    KESTEL_ASSERT_MSG(attrib_locations.empty() == false, full_name_);

    // The cache is indexed by location, so the largest one sets its size, not the number of
    // uniforms: locations 0, 2 and 7 give 8 records. An array counts with its first element's
    // location only.
    auto const max_location_it =
        std::max_element(uniform_locations.begin(), uniform_locations.end(),
                         [](UniformLocation const& a, UniformLocation const& b) { return a.location < b.location; });
    KESTEL_ASSERT_MSG(max_location_it != uniform_locations.end(), full_name_);
    // A freshly linked program has every uniform at its default in GL: nothing is known as sent.
    value_cache_.assign(static_cast<std::size_t>(max_location_it->location) + 1, uniform_value_t{});
}

void GLShaderHolder::get_binary_dataGL() {
    detail::LogGLErrors(GL_POS);
    GLint bin_size = 0;
    glGetProgramiv(program_id_, GL_PROGRAM_BINARY_LENGTH, &bin_size);
    if (GLenum const error = glGetError(); error != GL_NO_ERROR) {
        LOG_E << "glGetProgramiv" << full_name_ << error << detail::gl_error_name(error);
        return;
    }
    if (bin_size <= 0) return;  // the driver offers no binary format

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bin_size));
    detail::LogGLErrors(GL_POS);
    GLsizei read_binary_size = 0;
    GLenum format = 0;
    glGetProgramBinary(program_id_, bin_size, &read_binary_size, &format, bytes.data());
    // Also catches a failed glGetProgramBinary: the size then stays 0, while bin_size is above 0
    // here.
    if (read_binary_size != bin_size) {
        LOG_E << "read_binary_size != bin_size " << read_binary_size << ("-" + std::to_string(bin_size));
        return;
    }
    // Format and bytes are replaced together, which try_link_binary relies on when it asserts a
    // format for non-empty bytes.
    binary_ = ProgramBinary{format, std::move(bytes)};
}

GLint GLShaderHolder::uniform_location(std::string_view name, GLenum type) const {
    return uniform_location_by_hash(name_hash(name), type);
}

GLint GLShaderHolder::uniform_location_by_hash(std::uint64_t hash, GLenum type) const {
    return uniform_tables_[table_of_type(type)].find(hash);
}

// Marks the value as sent before the caller sends it, so glUniform* must follow a true result with
// this program current; otherwise later equal values are skipped though GL never got them. Uniform
// values belong to the program, so the records stay valid while other programs are in use. `size`
// may not exceed the 64 bytes of a record.
bool GLShaderHolder::value_changed(GLint location, void const* bytes, std::size_t size) {
    KESTEL_ASSERT_MSG(static_cast<std::size_t>(location) < value_cache_.size(),
                      full_name_ << "location" << location << "cache size" << value_cache_.size());
    uniform_value_t& record = value_cache_[static_cast<std::size_t>(location)];
    // A comparison of bits, not numbers: 0.0f after -0.0f is sent again, while a NaN with the same
    // bits is skipped.
    if (record.set && std::memcmp(record.bytes.data(), bytes, size) == 0) return false;
    std::memcpy(record.bytes.data(), bytes, size);
    record.set = true;
    return true;
}

void GLShaderHolder::SetFloatCached(GLint location, float value) {
    if (location < 0 || !value_changed(location, &value, sizeof value)) return;
    glUniform1f(location, value);
}

// This and the next two setters compare and upload the struct as raw floats, so the components
// must lie one after another from x, without padding.
void GLShaderHolder::SetVec2Cached(GLint location, math::Vec2<float> const& value) {
    if (location < 0 || !value_changed(location, &value, sizeof value)) return;
    glUniform2fv(location, 1, &value.x);
}

void GLShaderHolder::SetVec3Cached(GLint location, math::Vec3<float> const& value) {
    if (location < 0 || !value_changed(location, &value, sizeof value)) return;
    glUniform3fv(location, 1, &value.x);
}

void GLShaderHolder::SetVec4Cached(GLint location, math::Vec4<float> const& value) {
    if (location < 0 || !value_changed(location, &value, sizeof value)) return;
    glUniform4fv(location, 1, &value.x);
}

void GLShaderHolder::SetMat3Cached(GLint location, std::array<float, 9> const& value) {
    if (location < 0 || !value_changed(location, value.data(), sizeof value)) return;
    glUniformMatrix3fv(location, 1, GL_FALSE, value.data());
}

// A mat4's 16 floats fill the 64-byte record completely; a larger value type would need a larger
// record.
void GLShaderHolder::SetMat4Cached(GLint location, math::Mat4 const& value) {
    if (location < 0 || !value_changed(location, value.m.data(), sizeof value.m)) return;
    glUniformMatrix4fv(location, 1, GL_FALSE, value.m.data());
}

// Keep this and SetSamplerTexture to different locations: after SetIntCached(loc, 0) and a sampler
// call that writes unit 3, another SetIntCached(loc, 0) is skipped and the 3 stays.
void GLShaderHolder::SetIntCached(GLint location, GLint value) {
    if (location < 0 || !value_changed(location, &value, sizeof value)) return;
    glUniform1i(location, value);
}

void GLShaderHolder::SetSamplerTexture(GLint location, GLTextureHolder const& texture, std::optional<GLenum> filter,
                                       std::optional<GLenum> wrap, bool depth_compare) {
    if (location < 0) return;
    GLGlobalState& gs = GLGlobalState::instance();
    // The bind comes first because it decides the unit the sampler is then pointed at. A texture
    // without a GL name is bound as 0, and the third argument is true from two mip levels up.
    std::int32_t const unit = gs.texture_units_.bind(texture.texture.value_or(0), texture.generation,
                                                     texture.mip_count > 1, TextureSampling{filter, wrap, depth_compare});
    glUniform1i(location, unit);
}

}  // namespace gl
