#pragma once
// A program's source file through everything between the stored text and the two stage sources:
// unscrambling, defines, includes, sections, preambles (gl::BuildProgramStages, as the shader
// fetcher calls it before compiling). Includes resolve to two small files held here, the first of
// which includes itself and the second, so the once-per-program rule is exercised; other names are
// absent.

#include <optional>
#include <string>
#include <string_view>

#include "gl_src/gl_shader_fetcher.h"
#include "misc_src/scramble.h"

namespace zuv_fuzz {

inline void build_program_stages(std::string stored, bool scrambled) {
    gl::shader_files_t const files{
        .find_vpath = [](std::string_view name) -> std::optional<std::string> {
            if (name == "include_screen.glsl" || name == "include_two.glsl") return "shaders/" + std::string(name);
            return std::nullopt;
        },
        .load_text = [scrambled](std::string_view vpath) -> std::optional<std::string> {
            std::string text;
            if (vpath == "shaders/include_screen.glsl")
                text = "#include \"include_screen.glsl\"\n@common\nuniform vec2 uScreen;\n#include \"include_two.glsl\"\n";
            else if (vpath == "shaders/include_two.glsl")
                text = "@vert\nvec4 two() { return vec4(2.0); }\n@frag\nfloat two_f;\n";
            else
                return std::nullopt;
            if (scrambled) misc::scramble::scramble(text);
            return text;
        },
    };
    (void)gl::BuildProgramStages("Fuzz_Program:GFX_QUALITY 3:FUZZ", std::move(stored), files, scrambled);
}

}  // namespace zuv_fuzz
