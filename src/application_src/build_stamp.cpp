#include "application_src/build_stamp.h"

namespace game {

char const* build_stamp() { return __DATE__ " " __TIME__; }

}  // namespace game
