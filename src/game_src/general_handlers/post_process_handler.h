#pragma once
// The general handler "post_process": the last full-screen pass of a frame. It reads the scene
// colour (the depth blur's output when it drew, else "ocamera_color") and depth ("ocamera_depth")
// and draws them to the screen with gamma, film grain and the other effects of the frame's
// post-process settings (the generic pass, program "PostProcess_Generic:..."), or, at the lowest
// graphics setting or with the render switch post_process_on off, with distance fog and gamma only
// ("PostProcess_LowQualityGfx").
//
// impl_create_render_data: worker thread; impl_load_gl and impl_render: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "game_src/environment/fog_state.h"
#include "game_src/general_handlers/general_handler.h"
#include "gfx_src/shader_catalogue.h"
#include "math_src/vec.h"

namespace gfx {
struct RenderLoopData;
}  // namespace gfx

namespace game {

struct post_process_settings_t;

struct PostProcessRenderData {
    FogState fog;
    std::int32_t quality = 3;  // 1: the low-quality pass; 3: the generic pass
    bool map_page = false;     // the game menu is open on the map page
};

// The "gfx_quality" preference as the handler keeps it: 1 stays 1, anything else is 3. Pure.
std::int32_t PostProcessQuality(std::uint32_t gfx_quality);

// Which pass a frame draws, and how.
enum class EPostProcessCase : std::uint8_t {
    IntoBound,   // PostPassIntoBoundFramebuffer: the generic pass into the bound framebuffer, render size
    Generic,     // the generic pass onto the cleared screen at the drawable size
    LowQuality,  // the low-quality pass onto the cleared screen
};
EPostProcessCase ChoosePostProcessCase(bool into_bound_framebuffer, std::uint8_t post_process_on,
                                       std::int32_t quality);

// The generic program's name for a settings record at a program quality, built again only when the
// settings or the quality differ from the last call's. Main thread.
class GenericProgramName {
public:
    std::string const& Get(post_process_settings_t const& settings, std::uint8_t quality);
    std::uint32_t builds() const { return builds_; }

private:
    std::unique_ptr<post_process_settings_t> last_;
    std::uint8_t last_quality_ = 0;
    std::string name_;
    std::uint32_t builds_ = 0;
};

class Handler_PostProcess final : public GeneralHandler<PostProcessRenderData> {
public:
    Handler_PostProcess();
    ~Handler_PostProcess() override;

    // Keeps the render-loop data, whose scene targets the pass reads.
    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void UseRenderLoopData(gfx::RenderLoopData& loop);
    bool impl_wants_render(FrameInfo const&) const override { return true; }
    void impl_render(FrameInfo const& frame) override;

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          PostProcessRenderData& data) override;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game
