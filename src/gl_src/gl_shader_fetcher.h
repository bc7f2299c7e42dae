#pragma once
// GL programs by full name, built from GLSL source assets on first request and cached.
//
// A full name is the program part followed by ':'-separated #define items:
// "Text_Blit:GFX_QUALITY 3" is the source file "Text_Blit.glsl" compiled with
// "#define GFX_QUALITY 3". One source file holds every stage: lines starting "@common", "@vert" and
// "@frag" switch sections (text before the first marker is common to both stages, other '@' lines
// are dropped), and "#include "file.glsl"" lines pull in other assets, each at most once per
// program, wherever it is first requested.
//
//   gl::GLShaderFetcher::EnsureCache();
//   gl::ShaderUse use = gl::GLShaderFetcher::UseShader("Text_Blit:GFX_QUALITY 3");
//
// Each stage reaches GL as: the GLSL preamble ("#version 300 es", precision, the stage's helper
// macros), "////// " + full name, the defines, the common section, the stage's section.
//
// Failures are platform assertions (util::exception): a program without a ".glsl" asset
// ("vpath.has_value()"), an include the assets lack ("kestel::assets::can_find_vpath(filename)"),
// an unreadable include ("included_src"), compile and link errors (gl_shader_holder.h). The cache
// entry stays, and the next request tries again.
//
// GL thread only: the cache lives in gl::GLGlobalState, which must be constructed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_types.h"

namespace gl {

// Where program sources come from: the assets in the game; files from memory in tests.
struct shader_files_t {
    // A file name to its vpath, none when absent (kestel::assets::find_vpath).
    std::function<std::optional<std::string>(std::string_view name)> find_vpath;
    // A vpath's whole text, none when unreadable (kestel::assets::load_text).
    std::function<std::optional<std::string>(std::string_view vpath)> load_text;
};
shader_files_t asset_shader_files();

// The sections of an expanded source; each line ends with a newline, empty lines are gone.
struct shader_sections_t {
    std::string common;
    std::string vertex;
    std::string fragment;
    std::string geometry;  // collected, never compiled: OpenGL ES 3.0 has no geometry stage
};

struct program_stages_t {
    std::string vertex;    // preamble included: ready for glShaderSource
    std::string fragment;
};

// The source file of a full name: the program part (before the first ':'), from its last '\' or
// '/' on (the separator stays), with ".glsl" appended unless it ends so already.
std::string ShaderFileName(std::string_view full_name);
// "#define " + item + newline for every ':'-separated item after the program part (empty items
// dropped); empty for a name without items.
std::string ShaderDefines(std::string_view full_name);
// Replaces every "#include" line by an empty line, inserting the named file's lines in front of
// the first directive naming it. Files are restored with the scramble rule when `scrambled`. A
// text without directives comes back unchanged; otherwise every line ends with a newline.
std::string ExpandIncludes(std::string const& text, shader_files_t const& files, bool scrambled);
// The same from the assets, scrambled as GLShaderFetcher::scrambled_sources says.
std::string ExpandIncludes(std::string const& text);
shader_sections_t SplitShaderSections(std::string_view expanded);
// marker + full name + newline + defines + newline + common + newline + stage.
std::string BuildStageSource(std::string_view marker, std::string_view full_name, std::string_view defines,
                             std::string_view common, std::string_view stage);
// The preamble of the stage (GL_FRAGMENT_SHADER or any other type, taken as the vertex stage)
// followed by the stage source.
std::string AddGLSLPreamble(std::string const& stage_source, GLenum stage_type);
// Everything between a program's file text (as stored) and its two stage sources: unscrambling,
// defines, includes, sections, stage sources, preambles.
program_stages_t BuildProgramStages(std::string_view full_name, std::string file_text, shader_files_t const& files,
                                    bool scrambled);

class GLShaderFetcher {
public:
    // The shader files of the assets are stored scrambled. Set once by the loading sequence right
    // after EnsureCache; EnsureCache clears it the first time only. GL thread.
    static inline bool scrambled_sources = false;

    // One-time initialisation (thread-safe): scrambled_sources false, no program current.
    static void EnsureCache();
    // The program, built if needed, made current. GL thread.
    static GLShaderHolder& Get(std::string_view full_name);
    // EnsureCache, Get, and a draw-time binding of the program. GL thread.
    static ShaderUse UseShader(std::string_view full_name);
    // The cache has an entry of that name, built or not. No GL call.
    static bool HasShader(std::string_view full_name);
    // The cache has that program linked (from source or binary). No GL call.
    static bool IsShaderReady(std::string_view full_name);
    // The building path of Get; also what the loading sequence calls to preload a program. Counts
    // a request for a program already built in the entry's use count. GL thread.
    static GLShaderHolder& load_GL(std::string_view full_name);
};

}  // namespace gl
