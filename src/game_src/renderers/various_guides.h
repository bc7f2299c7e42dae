#pragma once
// The various renderer's helpers for finding places: the trick spots (rings around the player's best
// trick places with their scores), the guide beams towards the challenge finish, the map pin, an open
// challenge start and a lift, and the ski pass waiting at a gate trial's finish.
//
//   trick_ring_cache_ptr_t cache = MakeTrickRingCache();  // kept with the renderer's models
//   DrawTrickSpots(params, *cache);                       // worker, every frame
//   DrawChallengeReward(drawer);
//   DrawGuideBeams(params);

#include <memory>

namespace game {

struct GameItemRendererParams_CreateRenderData;
struct star_drawer_t;

// The rings already built around trick places, per scene; only the frame's trick-spot step touches it.
struct TrickRingCache;
struct TrickRingCacheDeleter {
    void operator()(TrickRingCache* cache) const;
};
using trick_ring_cache_ptr_t = std::unique_ptr<TrickRingCache, TrickRingCacheDeleter>;

// An empty cache.
trick_ring_cache_ptr_t MakeTrickRingCache();

// The glowing rings around the best trick places near the player and the beam to the nearest one.
void DrawTrickSpots(GameItemRendererParams_CreateRenderData& params, TrickRingCache& cache);
// The ski pass at the finish of a running or just ended gate trial.
void DrawChallengeReward(star_drawer_t const& drawer);
// The dashed light paths from the player towards where the player may want to go next.
void DrawGuideBeams(GameItemRendererParams_CreateRenderData& params);

}  // namespace game
