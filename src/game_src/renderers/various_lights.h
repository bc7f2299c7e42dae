#pragma once
// The various renderer's small lights: the hanging light lines (cables strung between their items
// with lamps hanging from them), the beams of the lamp posts and the scene's point lights. Each lamp
// is a Various_Light_Proxy body holding one glowing quad; each cable piece or hanger a
// Various_HangingLightLine_Proxy body drawn with the renderer's line-piece model.
//
//   AddHangingLightLines(params, data);  // doEdited, first
//   AddLampPostBeams(params);            // doEdited, after the orange bags
//   AddSceneLights(params);
//   DrawLightProxy(params, id, body);    // doCreateRenderData, per visible body of these sub-types
//   DrawHangingLightLinePiece(params, data, body);

#include <cstdint>

namespace game {

struct Entity;
struct GameItemRendererParams_CreateRenderData;
struct GameItemRendererParams_Edited;
struct VariousRendererData;

void AddHangingLightLines(GameItemRendererParams_Edited& params, VariousRendererData const& data);
void AddLampPostBeams(GameItemRendererParams_Edited& params);
void AddSceneLights(GameItemRendererParams_Edited& params);

void DrawLightProxy(GameItemRendererParams_CreateRenderData& params, std::uint32_t id, Entity const& body);
void DrawHangingLightLinePiece(GameItemRendererParams_CreateRenderData& params, VariousRendererData const& data,
                               Entity const& body);

}  // namespace game
