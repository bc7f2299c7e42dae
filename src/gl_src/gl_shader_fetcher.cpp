/*
 * Turns a full program name into a current GL program, reusing the cached one when it exists. On a
 * miss, load_GL resolves the source file, loads its text and passes it through BuildProgramStages,
 * which restores it, expands includes, splits sections and assembles the two stage sources. The
 * text functions reach files only through shader_files_t, so they run without assets or GL. The
 * cache in GLGlobalState and the scrambled_sources flag are the shared state, and the flag must be
 * right before the first program is built.
 */
#include "gl_src/gl_shader_fetcher.h"

#include <algorithm>
#include <source_location>
#include <utility>
#include <vector>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "kestel_src/assets.h"
#include "misc_src/scramble.h"
#include "util_src/exception.h"
#include "util_src/object_id.h"
#include "util_src/string_util.h"

namespace gl {
namespace {

constexpr std::string_view kIncludeDirective = "#include";
// The slashes open a GLSL comment, so the full name written after them on the same line is ignored
// by the compiler.
constexpr std::string_view kStageMarker = "////// ";
// Section buffers start at this many characters; the game's programs rarely exceed it.
constexpr std::size_t kSectionReserve = 2048;
// Draw helpers put this many instances into one instanced draw unless a program sets its own.
constexpr int kDefaultInstances = 24;

// The platform assertion with a given expression text, for checks whose condition is computed
// through shader_files_t but reads, in the report, as the asset query it stands for.
[[noreturn]] void assertion_failed(char const* expression, std::string_view message,
                                   std::source_location const where = std::source_location::current()) {
    // The default argument is evaluated at the call, so the report points to the failed check and
    // not to this helper.
    util::assert_site site(expression, where.file_name(), where.function_name(),
                             static_cast<std::int32_t>(where.line()));
    site << message;
    util::throw_error(site);
}

void unscramble_if(bool scrambled, std::string& text) {
    if (scrambled) misc::scramble::unscramble(text);
}

}  // namespace

shader_files_t asset_shader_files() {
    return shader_files_t{
        .find_vpath = [](std::string_view name) { return kestel::assets::find_vpath(name); },
        .load_text = [](std::string_view vpath) { return kestel::assets::load_text(vpath); },
    };
}

std::string ShaderFileName(std::string_view full_name) {
    // Cut at the first ':' before looking for separators, so that a define value holding a '/'
    // cannot move the file name.
    std::string_view name = full_name.substr(0, full_name.find(':'));
    // Each pass cuts up to the last separator of its kind but keeps the separator itself.
    // "ui\text/Blit" becomes "\text/Blit", then "/Blit", and the file name is "/Blit.glsl".
    for (char const separator : {'\\', '/'})
        if (std::size_t const at = name.rfind(separator); at != std::string_view::npos) name.remove_prefix(at);
    std::string file(name);
    if (!file.ends_with(".glsl")) file += ".glsl";
    return file;
}

std::string ShaderDefines(std::string_view full_name) {
    std::vector<std::string> const items = util::split_view(full_name, ":");
    std::string defines;
    // Item 0 is the program part, so defines start at 1. "Text_Blit:GFX_QUALITY 3:FOO" gives
    // "#define GFX_QUALITY 3" and "#define FOO", each on its own line.
    for (std::size_t i = 1; i < items.size(); ++i) defines += "#define " + items[i] + "\n";
    return defines;
}

std::string ExpandIncludes(std::string const& text, shader_files_t const& files, bool scrambled) {
    std::vector<std::string> lines = util::split_lines_view(text);
    std::vector<std::string> included;  // vpaths
    bool met_directive = false;

    std::size_t i = 0;
    while (i < lines.size()) {
        // Only a directive at the very start of a line counts; an indented one stays in the text
        // as it is.
        if (!lines[i].starts_with(kIncludeDirective)) {
            ++i;
            continue;
        }
        met_directive = true;
        // Splitting at the quotes puts the file name second: #include "a.glsl" gives the directive
        // with its space, then a.glsl.
        std::vector<std::string> const pieces = util::split(lines[i], "\"");
        if (pieces.size() < 2)
            assertion_failed("#include \"file name\"", "an #include without a quoted file name: " + lines[i]);
        std::string const& filename = pieces[1];
        std::optional<std::string> const vpath = files.find_vpath(filename);
        if (!vpath) assertion_failed("kestel::assets::can_find_vpath(filename)", filename);
        // Emptied before the repeat check and the insertion, so neither path leaves a directive
        // that the next scan would meet again.
        lines[i].clear();

        // Compared by vpath, so two spellings that resolve to the same asset count as one file.
        // This also ends cycles: if a.glsl includes b.glsl and b.glsl includes a.glsl, the later
        // directive is just emptied. The starting text is not in the list, so a file that includes
        // itself is inserted once more.
        if (std::find(included.begin(), included.end(), *vpath) != included.end()) {
            ++i;
            continue;
        }
        std::optional<std::string> included_src = files.load_text(*vpath);
        KESTEL_ASSERT_MSG(included_src, filename);
        unscramble_if(scrambled, *included_src);
        included.push_back(*vpath);
        std::vector<std::string> inserted = util::split_lines_view(*included_src);
        // Inserting at i puts the file's lines before the emptied directive and after all that
        // preceded it, so its declarations come ahead of the code that follows the directive.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(inserted.begin()),
                     std::make_move_iterator(inserted.end()));
        // The inserted text may include files itself: scan again from the top. Emptied directive
        // lines never match again, so this ends.
        i = 0;
    }
    // Returning the input itself keeps its empty lines and its ending, which splitting and joining
    // could change.
    if (!met_directive) return text;

    std::string out;
    for (std::string const& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

std::string ExpandIncludes(std::string const& text) {
    return ExpandIncludes(text, asset_shader_files(), GLShaderFetcher::scrambled_sources);
}

shader_sections_t SplitShaderSections(std::string_view expanded) {
    shader_sections_t sections;
    for (std::string* s : {&sections.common, &sections.vertex, &sections.fragment, &sections.geometry})
        s->reserve(kSectionReserve);
    std::string* current = &sections.common;
    for (std::string const& line : util::split_lines_view(expanded)) {
        // front() needs a non-empty line, so this loop relies on split_lines_view dropping empty
        // ones. A section may be reopened: the lines a, @vert, b, @common, c leave a and c in
        // common and b in vertex.
        if (line.front() != '@') {
            *current += line;
            *current += '\n';
            continue;
        }
        // Marker lines never reach GL; an unknown marker changes nothing.
        if (line.starts_with("@common"))
            current = &sections.common;
        else if (line.starts_with("@vert"))
            current = &sections.vertex;
        else if (line.starts_with("@frag"))
            current = &sections.fragment;
        else if (line.starts_with("@geo"))
            current = &sections.geometry;
    }
    return sections;
}

std::string BuildStageSource(std::string_view marker, std::string_view full_name, std::string_view defines,
                             std::string_view common, std::string_view stage) {
    std::string out;
    // The 3 covers the newlines added after the name, the defines and the common section.
    out.reserve(marker.size() + full_name.size() + defines.size() + common.size() + stage.size() + 3);
    out.append(marker).append(full_name).append("\n");
    // The defines precede the common section so that both it and the stage can test them with #if
    // or #ifdef.
    out.append(defines).append("\n");
    out.append(common).append("\n");
    out.append(stage);
    return out;
}

std::string AddGLSLPreamble(std::string const& stage_source, GLenum stage_type) {
    // GLSL ES requires #version ahead of everything else, so the preamble goes before even the
    // name comment. The precision line matters most to fragment shaders, which have no default
    // precision for float.
    std::string preamble = "#version 300 es\nprecision highp float;\n";
    if (stage_type == GL_FRAGMENT_SHADER) {
        // GLSL ES 3.00 has no gl_FragColor, so the colour output is declared here and the macro
        // writes to it: KESTEL_SET_FRAGCOLOR(c) becomes oFragColor = c.
        preamble +=
            "#define KESTEL_SET_FRAGCOLOR(param) oFragColor = param\n"
            "#define KESTEL_SET_FRAGDEPTH(x) gl_FragDepth = x\n"
            "out vec4 oFragColor;\n";
    } else {
        preamble += "#ifndef kdefault_num_instances\n";
        preamble += "  #define kdefault_num_instances " + std::to_string(kDefaultInstances) + "\n";
        preamble += "#endif\n";
    }
    return preamble + stage_source;
}

program_stages_t BuildProgramStages(std::string_view full_name, std::string file_text, shader_files_t const& files,
                                    bool scrambled) {
    // The main text must be readable before the scan for directives. Included files are restored
    // one by one inside ExpandIncludes, which is why the flag is passed on as well.
    unscramble_if(scrambled, file_text);
    std::string const defines = ShaderDefines(full_name);
    shader_sections_t const sections = SplitShaderSections(ExpandIncludes(file_text, files, scrambled));
    return program_stages_t{
        .vertex = AddGLSLPreamble(
            BuildStageSource(kStageMarker, full_name, defines, sections.common, sections.vertex), GL_VERTEX_SHADER),
        .fragment = AddGLSLPreamble(
            BuildStageSource(kStageMarker, full_name, defines, sections.common, sections.fragment),
            GL_FRAGMENT_SHADER),
    };
}

void GLShaderFetcher::EnsureCache() {
    // A function-local static runs its initialiser once, even with concurrent callers. Later calls
    // therefore leave the flag alone, and a value set after the first call survives them.
    static bool const initialised = [] {
        scrambled_sources = false;
        GLShaderHolder::UnbindProgram();
        return true;
    }();
    (void)initialised;
}

GLShaderHolder& GLShaderFetcher::Get(std::string_view full_name) {
    ShaderCacheEntry* entry = GLGlobalState::instance().program_cache_.find(full_name);
    // A hit here leaves use_count unchanged; load_GL raises it when called directly for a built
    // program. An entry without a program falls through to be built.
    if (entry != nullptr && entry->program) {
        entry->program->useGL();
        return *entry->program;
    }
    return load_GL(full_name);
}

ShaderUse GLShaderFetcher::UseShader(std::string_view full_name) {
    // Has to precede Get: the first EnsureCache unbinds the current program, which would undo the
    // binding Get has just made.
    EnsureCache();
    return ShaderUse(Get(full_name));
}

bool GLShaderFetcher::HasShader(std::string_view full_name) {
    // Asking must not construct the GL state, so without one the answer is simply false.
    GLGlobalState const* state = GLGlobalState::instance_if_constructed();
    return state != nullptr && state->program_cache_.find(full_name) != nullptr;
}

bool GLShaderFetcher::IsShaderReady(std::string_view full_name) {
    GLGlobalState const* state = GLGlobalState::instance_if_constructed();
    if (state == nullptr) return false;
    ShaderCacheEntry const* entry = state->program_cache_.find(full_name);
    // A stored program is not enough, because load_GL puts the holder into the entry before
    // compiling it.
    return entry != nullptr && entry->program && entry->program->is_ready();
}

GLShaderHolder& GLShaderFetcher::load_GL(std::string_view full_name) {
    GLProgramCache& cache = GLGlobalState::instance().program_cache_;
    ShaderCacheEntry* entry = cache.find(full_name);
    if (entry != nullptr && entry->program) {
        entry->program->useGL();
        ++entry->use_count;
        return *entry->program;
    }

    shader_files_t const files = asset_shader_files();
    // An entry without a program remains when an earlier attempt failed after the insertion, for
    // example on an unreadable file. Its stored vpath is then reused and the file lookup skipped.
    if (entry == nullptr) {
        std::string file_name = ShaderFileName(full_name);
        std::optional<std::string> const vpath = files.find_vpath(file_name);
        // Checked before the insertion, so a name without a source file leaves no entry and
        // HasShader stays false for it.
        KESTEL_ASSERT_MSG(vpath.has_value(), file_name);
        // Keeping this address is sound because entries stay in place when the table grows.
        entry = &cache.insert(ShaderCacheEntry{
            .program = std::nullopt,
            .full_name = std::string(full_name),
            .file_name = std::move(file_name),
            .vpath = *vpath,
            .use_count = 0,
        });
    }

    std::optional<std::string> source = files.load_text(entry->vpath);
    KESTEL_ASSERT_MSG(source.has_value(), entry->vpath);
    program_stages_t stages = BuildProgramStages(full_name, std::move(*source), files, scrambled_sources);
    // The holder lives inside the cache entry, so the reference returned below is valid only until
    // the cache is cleared.
    entry->program = GLShaderHolder(std::move(stages.vertex), std::string(), std::move(stages.fragment),
                                    util::next_object_id(), std::string(full_name));
    entry->program->compileGL();
    entry->program->useGL();
    return *entry->program;
}

}  // namespace gl
