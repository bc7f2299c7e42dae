#pragma once
// One GL program: its stage sources, the GL program and shader objects, small hash tables from
// uniform and attribute names to locations, and a cache of the last value sent to every uniform
// location, so an unchanged value costs no GL call.
//
//   gl::GLShaderHolder prog(vertex_src, "", fragment_src, util::next_object_id(), "Prog");
//   prog.useGL();  // compiles and links on first use, then glUseProgram through the state cache
//   GLint const loc = prog.uniform_location_by_hash(gl::name_hash("uTime"), GL_FLOAT);
//   prog.SetFloatCached(loc, 1.5f);  // glUniform1f
//   prog.SetFloatCached(loc, 1.5f);  // nothing: same bits as last time
//
// Draw code normally goes through gl::ShaderUse (gl_shader_use.h), which looks names up here and
// skips uniforms the program does not have. Built by the program cache (gl_shader_fetcher.h) or,
// with a stored program binary, by the loading sequence.
//
// Failures (compile, link, a program without uniforms or attributes) raise util::exception
// through the platform assertion; the holder is then left without a GL program, sources intact,
// and the next compileGL or useGL tries again.
//
// GL thread only, except destruction: the GL objects' deletion is queued on the GL task list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gl_src/gl_types.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gl {

class GLTextureHolder;

// The 64-bit hash that addresses uniforms and attributes, and keys the program cache: h = 0, then
// for each byte c (as a signed char, sign-extended) h ^= c + 0x9e3779b9 + (h << 6) + (h >> 2).
// constexpr so that draw code hashes its frequent names at compile time:
//   constexpr std::uint64_t kTime = gl::name_hash("uTime");
constexpr std::uint64_t name_hash(std::string_view name) {
    std::uint64_t h = 0;
    for (char const c : name) {
        auto const widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        h ^= widened + 0x9e3779b9ull + (h << 6) + (h >> 2);
    }
    return h;
}

// Open-addressed table of (name hash, location) with N slots; hash 0 marks an empty slot. Lookups
// probe forward from slot hash mod N, wrapping, and stop at the hash, an empty slot or after N
// slots. The tables are inline and tiny so a lookup at draw time touches one cache line or two.
template <std::size_t N>
struct UniformHashTable {
    struct slot_t {
        std::uint64_t hash = 0;  // 0 = empty
        GLint location = -1;
    };

    std::array<slot_t, N> slots{};
    std::uint64_t count = 0;  // used slots

    // The location stored under `hash`, or -1 when absent or stored negative.
    GLint find(std::uint64_t hash) const {
        std::size_t const start = static_cast<std::size_t>(hash % N);
        for (std::size_t i = 0; i < N; ++i) {
            slot_t const& s = slots[(start + i) % N];
            if (s.hash == hash) return s.location >= 0 ? s.location : -1;
            if (s.hash == 0) return -1;
        }
        return -1;
    }

    // Stores the location under `hash`, overwriting an earlier one of the same hash. False when
    // the hash is new and every slot is taken: the table cannot hold it, and nothing changes.
    bool insert(std::uint64_t hash, GLint location) {
        std::size_t const start = static_cast<std::size_t>(hash % N);
        for (std::size_t i = 0; i < N; ++i) {
            slot_t& s = slots[(start + i) % N];
            if (s.hash == 0) {
                s.hash = hash;
                ++count;
            }
            if (s.hash == hash) {
                s.location = location;
                return true;
            }
        }
        return false;
    }
};

// One active uniform or attribute as GL reports it. Arrays are named without their "[0]".
struct UniformLocation {
    std::string name;
    GLint location = -1;
    GLenum type = 0;  // e.g. GL_FLOAT_VEC4, GL_SAMPLER_2D
};

// A linked program in the driver's binary form, stored between runs by the loading sequence.
struct ProgramBinary {
    std::optional<GLenum> format_;   // the driver's binary format; empty = no binary
    std::vector<std::uint8_t> bytes_;
};

namespace detail {

// Everything a GLShaderHolder owns, in one record so that a move swaps it whole.
struct shader_state_t {
    static constexpr std::size_t kUniformSlots = 17;
    static constexpr std::size_t kAttributeSlots = 11;
    // Uniform tables by GL type: see GLShaderHolder::ETable.
    static constexpr std::size_t kTableCount = 7;

    // The last value sent to one uniform location: 64 bytes hold a mat4.
    struct uniform_value_t {
        std::array<std::byte, 64> bytes{};
        bool set = false;
    };

    std::array<UniformHashTable<kUniformSlots>, kTableCount> uniform_tables_{};
    UniformHashTable<kAttributeSlots> attribute_table_{};
    std::vector<uniform_value_t> value_cache_;  // one record per location 0..largest
    std::uint8_t state_ = 0;  // GLShaderHolder::EState, kNotBuilt first
    GLuint program_id_ = 0;
    GLuint vertex_id_ = 0;
    GLuint geometry_id_ = 0;  // OpenGL ES 3.0 has no geometry stage: always 0
    GLuint fragment_id_ = 0;
    std::string vertex_source_;
    std::string geometry_source_;  // always empty, kept for the stored blob's layout
    std::string fragment_source_;
    std::int32_t identity_ = 0;
    std::string full_name_;
    ProgramBinary binary_;
};

}  // namespace detail

class GLShaderHolder : private detail::shader_state_t {
public:
    enum EState : std::uint8_t {
        kNotBuilt = 0,
        kLinkedFromSource = 1,
        kLinkedFromBinary = 2,
        kShadersAttached = 3,  // link pending or failed
    };

    using shader_state_t::kAttributeSlots;
    using shader_state_t::kUniformSlots;
    using UniformTable = UniformHashTable<kUniformSlots>;
    using AttributeTable = UniformHashTable<kAttributeSlots>;

    // Uniform tables by GL type, in this order; every type not listed (samplers, ints, ...) goes
    // to kOtherTable.
    enum ETable : std::size_t {
        kFloatTable = 0,
        kVec2Table,
        kVec3Table,
        kVec4Table,
        kOtherTable,
        kMat3Table,
        kMat4Table,
        kTableCount,
    };
    static_assert(kTableCount == shader_state_t::kTableCount);
    static ETable table_of_type(GLenum type);

    using shader_state_t::uniform_value_t;

    // Empty: no sources, no program, state kNotBuilt, a fresh identity.
    GLShaderHolder();
    // Not compiled yet (state kNotBuilt): compileGL builds it, from the binary when one is given.
    // `identity` tells programs apart in the current-program cache (util::next_object_id).
    GLShaderHolder(std::string vertex_source, std::string geometry_source, std::string fragment_source,
                   std::int32_t identity, std::string full_name, ProgramBinary binary = {});
    // Moving swaps the whole state: the moved-from holder ends up with the destination's old content
    // (empty tables for a new holder) and releases it when dropped.
    GLShaderHolder(GLShaderHolder&& other) noexcept { swap(other); }
    GLShaderHolder& operator=(GLShaderHolder&& other) noexcept { swap(other); return *this; }
    // Queues the deletion of the program and its shaders on the GL task list (any thread); queues
    // nothing once the context is gone.
    ~GLShaderHolder();

    void swap(GLShaderHolder& other) noexcept { std::swap<shader_state_t>(*this, other); }

    // Builds the program: from the stored binary when it has one and GL accepts it, else from the
    // sources. No effect once linked. Logs "Compiling shader with released compiler." once after
    // the loading sequence released the compiler. GL thread.
    void compileGL();
    // compileGL unless linked, then glUseProgram only when the current-program cache differs.
    // GL thread.
    void useGL();
    // glUseProgram(0) when a program is current. Does nothing when no GL state exists. GL thread.
    static void UnbindProgram();

    // Compiles one stage; the shader name. A compile error deletes the shader and raises an
    // assertion whose message holds "CompileError: ", the name, the stage ("vert", "frag") and
    // the log. GL thread.
    static GLuint CompileFunctor(std::string_view full_name, std::string const& source, GLenum type);
    // The active uniforms and attributes of a linked program; a program without any fails
    // "count > 0". GL thread.
    static std::vector<UniformLocation> get_uniform_locationsGL(GLuint programid, std::string_view full_name);
    static std::vector<UniformLocation> get_attribute_locationsGL(GLuint programid, std::string_view full_name);
    // Rebuilds the lookup tables from GL and sizes the value cache. A program with more than 17
    // active uniforms of one table's types, or more than 11 active attributes, does not fit and
    // fails an assertion naming the program and the uniform that found no slot. GL thread.
    void fill_location_tables();
    // Reads the linked program's binary into binary(); only logs when GL cannot give it. GL thread.
    void get_binary_dataGL();

    // Locations, -1 when the program lacks the name in that table. Array uniforms are found under
    // their name without "[0]". `type` picks the table (table_of_type).
    GLint uniform_location(std::string_view name, GLenum type) const;
    GLint uniform_location_by_hash(std::uint64_t hash, GLenum type) const;
    GLint uniform_location_in(ETable table, std::uint64_t hash) const { return uniform_tables_[table].find(hash); }
    GLint attribute_location_by_hash(std::uint64_t hash) const { return attribute_table_.find(hash); }

    // Cached uniform setters: a location below 0 is skipped; a value equal bit for bit to the last
    // one sent to that location issues no GL call. Matrices are given in upload order
    // (column-major) and sent without transposing. The program must be current. GL thread.
    void SetFloatCached(GLint location, float value);
    void SetVec2Cached(GLint location, math::Vec2<float> const& value);
    void SetVec3Cached(GLint location, math::Vec3<float> const& value);
    void SetVec4Cached(GLint location, math::Vec4<float> const& value);
    void SetMat3Cached(GLint location, std::array<float, 9> const& value);
    void SetMat4Cached(GLint location, math::Mat4 const& value);
    void SetIntCached(GLint location, GLint value);

    // Binds the texture to a texture unit through the texture-unit cache, with the sampling
    // given, and points the sampler at location there (glUniform1i, not cached: the unit may
    // change between draws). A location of -1 binds nothing. GL thread.
    void SetSamplerTexture(GLint location, GLTextureHolder const& texture, std::optional<GLenum> filter,
                           std::optional<GLenum> wrap, bool depth_compare);

    std::uint8_t state() const { return state_; }
    // Linked, from its sources or from a binary: usable.
    bool is_ready() const { return state_ == kLinkedFromSource || state_ == kLinkedFromBinary; }
    GLuint program_id() const { return program_id_; }
    GLuint vertex_id() const { return vertex_id_; }
    GLuint fragment_id() const { return fragment_id_; }
    std::int32_t identity() const { return identity_; }
    std::string const& full_name() const { return full_name_; }
    std::string const& vertex_source() const { return vertex_source_; }
    std::string const& geometry_source() const { return geometry_source_; }
    std::string const& fragment_source() const { return fragment_source_; }
    ProgramBinary const& binary() const { return binary_; }
    std::array<UniformTable, kTableCount> const& uniform_tables() const { return uniform_tables_; }
    AttributeTable const& attribute_table() const { return attribute_table_; }
    std::vector<uniform_value_t> const& value_cache() const { return value_cache_; }

private:
    void fill_location_tables(std::vector<UniformLocation> const& uniform_locations,
                              std::vector<UniformLocation> const& attrib_locations);
    bool try_link_binary();
    void compile_and_link_sources();
    void delete_program_objects();
    // True when `bytes` differ from the last value sent to `location` (the record then holds the
    // new value); false when no GL call is needed.
    bool value_changed(GLint location, void const* bytes, std::size_t size);
};

}  // namespace gl
