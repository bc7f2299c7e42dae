#include "support/mountain_session.h"

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "game_src/camera/camera_update.h"
#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/session/misc_immortal_data.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "math_src/bounds.h"

namespace bench {
namespace {

// The hidden window and its OpenGL ES 3.0 context, current on the first caller's thread, with the GL
// state built over it; made once and kept to the end of the process.
void EnsureHeadlessGL() {
    // If the initialiser throws, the static stays unset and the next call tries again.
    static bool const made = [] {
        // The final 0 keeps a driver already set in the environment. SDL chooses its driver during
        // initialisation, so this has to come first.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
        // SDL applies these attributes when the window and context are created; set later, they
        // would have no effect on them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr || SDL_GL_CreateContext(window) == nullptr)
            throw std::runtime_error(std::string("GL context: ") + SDL_GetError());
        gl::GLGlobalState::construct();
        return true;
    }();
    (void)made;
}

}  // namespace

// The renderers are created before the delegated constructor calls EnsureHeadlessGL(), so their
// creation can't rely on a context. Loading them comes after it.
MountainSession::MountainSession() : MountainSession(game::CreateGameItemRenderers(), true) {}

MountainSession::MountainSession(game::item_renderers_t stand_ins)
    : MountainSession(std::move(stand_ins), false) {}

// Members are initialised in the order the class declares them, so globals_ must be declared
// before context_, which is reached through it.
MountainSession::MountainSession(game::item_renderers_t renderers, bool game_renderers)
    : globals_(std::make_unique<game::GlobalsImpl>()),
      context_(&globals_->die_or_ski_->Context(globals_->die_or_ski_->WaitForWorker())) {
    game::immortal_data_t& d = context_->immortal_.Data();
    if (game_renderers)
        EnsureHeadlessGL();
    // The renderers must be in the list before SetScene(), whose edit passes run over them.
    for (auto& renderer : renderers) {
        if (game_renderers)
            game::LoadGameItemRenderer(*renderer, globals_->render_loop_data_->meshes,
                                       globals_->texture_pool_);
        d.item_renderers_.push_back(std::move(renderer));
    }
    // The installation runs the renderers' edit passes, which make the entities.
    game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
        game::ESceneBuildQuality::GQ3, "firnhorn", {.editor_scene_ = true, .scene_data_ = true, .scene_info_ = true});
    auto editor = std::make_unique<game::EditorScene>(std::move(*loaded.editor_scene_));
    context_->immortal_.SetScene(editor, std::move(loaded.scene_data_),
                                 std::make_unique<game::ns_scene::SceneInfo>(std::move(*loaded.scene_info_)), time_);
    game::EditorScene const& e = *d.editor_scene_;
    game::EntityTree& tree = *d.entity_tree_;
    if (!game_renderers) {
        for (game::GameItem const& item : e.items_) {
            if (item.subtype_ == game::EGameItemSub::None)
                continue;
            math::Vec3<float> const p = item.pos_ + item.offset_;
            math::BoundingBox const box =
                math::box_from_min_max(p - math::Vec3<float>{1, 1, 0}, p + math::Vec3<float>{1, 1, 6});
            tree.MoveBody(tree.AddBody(item.subtype_, box), box, 2);
        }
    }
    // A skier in the middle of the mountain, the camera 37 m behind and above, looking downhill past
    // the skier (the summit is at the north, high y).
    math::Vec2<float> const middle = (e.world_min_ + e.world_max_) * 0.5f;
    math::Vec3<float> const skier{
        middle.x, middle.y, game::ns_scene::SampleGridBilinear(e.grids_.heights_, e.world_min_, e.world_max_, middle)};
    // The offset is 33.5 m north, which is uphill, and 15.6 m up: the root of 33.5² + 15.6² is
    // about 37.
    math::Vec3<float> const eye = skier + math::Vec3<float>{0, 33.5f, 15.6f};
    d.camera_ = game::MakePerspectiveCamera(60.0f, 1280, 720, 1.0f, 1500.0f, eye, skier, {0, 0, 1});
    // Fill every queue of the history to its steady-state size first.
    for (int i = 0; i < 600; ++i)
        Update();
}

MountainSession::~MountainSession() = default;

// The update sees the time before the step. The step is constant and not measured, so a slow
// machine simulates the same sequence of times as a fast one.
void MountainSession::Update() {
    game::RunGameUpdate(*context_, scratch_, time_, kStep, input_);
    time_ += kStep;
}

std::size_t MountainSession::entities() const {
    return context_->immortal_.Data().entity_tree_->entity_count();
}

// Walks the whole entity list on each call, so it is better kept out of timed loops. Entities with
// subtype None are skipped before WorldFamilyOf() is asked about them.
std::size_t MountainSession::entities_of(game::EWorldFamily family) const {
    std::size_t count = 0;
    for (game::Entity const& entity : context_->immortal_.Data().entity_tree_->entities())
        if (entity.subtype_ != game::EGameItemSub::None &&
            game::WorldFamilyOf(entity.subtype_, entity.base_type_) == family)
            ++count;
    return count;
}

}  // namespace bench
