#pragma once
// Every GL program ever requested, by its full name ("Text_Blit:GFX_QUALITY 3": the program part,
// then ':'-separated #define items). A member of gl::GLGlobalState; filled by the shader fetcher
// (gl_shader_fetcher.h) and by the loading sequence's binary program store. Cleared with the GL
// state on a new context; clearing drops the holders, whose GL deletions are deferred.
//
// Entries never move once inserted: draw-time bindings and the GL state keep pointers to their
// programs while other programs are added.
//
// GL thread only; no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gl_src/gl_shader_holder.h"

namespace gl {

struct ShaderCacheEntry {
    std::optional<GLShaderHolder> program;  // empty until the program is built
    std::string full_name;                   // the key again
    std::string file_name;                   // the program part with ".glsl" appended
    std::string vpath;                       // the file's virtual path in the assets
    std::int32_t use_count = 0;              // requests for the program once it was built
};

class GLProgramCache {
public:
    // Keys are fixed-capacity strings: at most 127 characters. A longer name fails the assertion
    // "std_str.size() < N" wherever it is used as a key.
    static constexpr std::size_t kKeyCapacity = 128;
    static constexpr std::size_t kInitialBuckets = 16;
    static constexpr float kMaxLoadFactor = 0.9f;

    GLProgramCache();
    GLProgramCache(GLProgramCache&& other) noexcept;
    GLProgramCache& operator=(GLProgramCache&& other) noexcept;
    GLProgramCache(GLProgramCache const&) = delete;
    GLProgramCache& operator=(GLProgramCache const&) = delete;
    ~GLProgramCache();

    // The entry of that name, or null. Never inserts.
    ShaderCacheEntry* find(std::string_view full_name);
    ShaderCacheEntry const* find(std::string_view full_name) const;
    // Inserts the entry under entry.full_name unless that name is present; returns the entry
    // stored under the name (the earlier one when it was present).
    ShaderCacheEntry& insert(ShaderCacheEntry entry);
    void clear();
    // Every entry, in the table's iteration order.
    void for_each(std::function<void(ShaderCacheEntry const&)> const& fn) const;
    void for_each(std::function<void(ShaderCacheEntry&)> const& fn);
    // Room for `n` entries without rehashing.
    void reserve(std::size_t n);
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    std::size_t bucket_count() const;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

}  // namespace gl
