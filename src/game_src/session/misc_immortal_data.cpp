/*
 * Owns the long-lived game record and makes the changes that must touch several of its fields
 * together. The constructor builds the record in aligned memory, and the other methods reach it
 * through the one owning pointer. ClearScene drops the installed scene, SetScene puts the next one
 * in, and SetCurrentScene separately records which entry of the scene list is chosen. SetScene
 * restarts the session state first and pushes its event last, once the scene's parts are in place.
 */
#include "game_src/session/misc_immortal_data.h"

#include <algorithm>
#include <new>
#include <utility>

#include "game_src/camera/camera_update.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_data.h"
#include "util_src/exception.h"
#include "util_src/object_id.h"

namespace game {
namespace {

// The record is large and touched every frame by both threads in turn: it gets cache lines of
// its own.
constexpr std::align_val_t kRecordAlignment{64};

}  // namespace

math::Camera MakeDefaultCamera() {
    return MakePerspectiveCamera(90.0f, 1000.0f, 1000.0f, 1.0f, 1000.0f, {0.0f, 0.0f, 0.0f},
                                 {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
}

// Members are built in the order of their declaration, so camera_ is ready when second_camera_
// copies it; swapping the two declarations would copy an unbuilt camera.
immortal_data_t::immortal_data_t()
    : camera_(MakeDefaultCamera()),
      second_camera_(camera_),
      entity_tree_(std::make_unique<EntityTree>(-16000.0f, -16000.0f, 16000.0f, 16000.0f)) {
    item_renderers_.reserve(32);
}

immortal_data_t::~immortal_data_t() = default;

void MiscImmortalData::aligned_delete::operator()(immortal_data_t* p) const {
    // Destruction and release are separate steps because the memory came from the aligned operator
    // new and must go back with the same alignment.
    p->~immortal_data_t();
    ::operator delete(p, kRecordAlignment);
}

MiscImmortalData::MiscImmortalData() {
    void* memory = ::operator new(sizeof(immortal_data_t), kRecordAlignment);
    try {
        // Nothing owns the memory until reset takes the pointer, so when the record's constructor
        // throws, the handler below has to release it.
        impl_.reset(::new (memory) immortal_data_t());
    } catch (...) {
        ::operator delete(memory, kRecordAlignment);
        throw;
    }
}

MiscImmortalData::~MiscImmortalData() = default;

void MiscImmortalData::ResetSessionState() {
    impl_->sessionstate_.reset();
    impl_->sessionstate_.emplace();
}

SessionState& MiscImmortalData::EnsureSessionState() {
    if (!impl_->sessionstate_)
        impl_->sessionstate_.emplace();
    return *impl_->sessionstate_;
}

void MiscImmortalData::SetCurrentScene(std::string_view firstname) {
    immortal_data_t& d = *impl_;
    // The search below reads firstname again, so its text must outlive the old header destroyed
    // here.
    d.current_scene_ = std::make_unique<SceneHeader>(firstname);
    // Cleared before the early return, so that the former scene's position never stays beside the
    // new header.
    d.current_scene_index_.reset();
    if (!d.scene_headers_)
        return;
    auto const& headers = *d.scene_headers_;
    auto const found = std::find_if(headers.begin(), headers.end(), [firstname](SceneHeader const& h) {
        return h.firstname_ == firstname || h.displayname_ == firstname;
    });
    if (found != headers.end())
        d.current_scene_index_ = static_cast<std::size_t>(found - headers.begin());
}

// The session state, the current scene header with its index, the item renderers and the
// generation stay as they are.
void MiscImmortalData::ClearScene() {
    immortal_data_t& d = *impl_;
    d.editor_scene_.reset();
    d.scene_info_.reset();
    d.scene_data_.reset();
    d.skimarks_handler_ = ns_skimarkshandler::SkimarksHandler();
    d.skimarks_handler_.needs_full_upload_ = true;
    d.skimarks_handler_.grid_id_ = util::next_object_id();
    if (d.entity_tree_)
        d.entity_tree_->Clear();
}

void MiscImmortalData::SetScene(std::unique_ptr<EditorScene>& editor_scene,
                                std::unique_ptr<SceneData> iscene_data,
                                std::unique_ptr<ns_scene::SceneInfo> isceneinfo, float time,
                                ns_skimarkshandler::SkimarksHandler skimarks) {
    immortal_data_t& d = *impl_;
    ResetSessionState();
    d.scene_info_.reset();
    d.scene_data_.reset();
    // The old editor scene goes out to the caller, who decides when it is destroyed; the old scene
    // info and data are already gone. With a null editor scene the present entity index is kept.
    std::swap(d.editor_scene_, editor_scene);
    if (d.editor_scene_) {
        math::Vec2<float> const lo = d.editor_scene_->world_min_;
        math::Vec2<float> const hi = d.editor_scene_->world_max_;
        math::Vec2<float> const centre = (lo + hi) * 0.5f;
        math::Vec2<float> const extent = hi - lo;
        // A world from (0, 0) to (100, 200) has centre (50, 100) and extent (100, 200), so the
        // index covers (-50, -100) to (150, 300).
        d.entity_tree_ = std::make_unique<EntityTree>(centre.x - extent.x, centre.y - extent.y,
                                                      centre.x + extent.x, centre.y + extent.y);
    }
    KESTEL_ASSERT(iscene_data != nullptr);
    KESTEL_ASSERT(isceneinfo != nullptr);
    d.scene_data_ = std::move(iscene_data);
    d.scene_info_ = std::move(isceneinfo);
    // The former ski marks end up in the by-value parameter and are destroyed with it.
    d.skimarks_handler_.swap(skimarks);
    d.skimarks_handler_.dirty_rects_.clear();
    d.skimarks_handler_.needs_full_upload_ = true;
    d.skimarks_handler_.grid_id_ = util::next_object_id();
    // The pass receives this whole object, so the scene's parts, entity index and ski marks are
    // set before it; scene_generation_ still holds the former value while it runs.
    OnNewSceneLoaded(d.item_renderers_, *this);
    d.scene_generation_ = static_cast<std::uint32_t>(util::next_object_id());
    GameEvent new_scene;
    new_scene.type = EEvent::NewScene;
    new_scene.time = time;
    new_scene.payload.value.emplace<event_payload_t<EEvent::NewScene>>();
    d.event_history_.PushEvent(std::move(new_scene));
}

}  // namespace game
