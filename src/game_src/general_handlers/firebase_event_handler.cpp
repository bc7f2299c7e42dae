#include "game_src/general_handlers/firebase_event_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<firebase_renderdata_t>;

FirebaseEventHandler::FirebaseEventHandler() : GeneralHandler("firebase_handler") {}

}  // namespace game
