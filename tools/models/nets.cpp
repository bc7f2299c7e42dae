// The nets, fences, railings and wall stones: the models of their poles, rails and stones.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {

void write_net_models(std::filesystem::path const&) {}

}  // namespace models
