#pragma once
// Every general handler of the game, created once in its fixed update order.

#include <memory>
#include <vector>

namespace game {

class IGeneralHandler;

// Appends the game's handlers to `handlers` in update order (the order of impl_update, of the
// render-data job and of their GL loading).
void CreateGeneralHandlers(std::vector<std::unique_ptr<IGeneralHandler>>& handlers);

}  // namespace game
