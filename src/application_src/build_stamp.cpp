/*
 * Joins the compiler's date and time macros into one literal.
 */
#include "application_src/build_stamp.h"

namespace app {

char const* build_stamp() { return __DATE__ " " __TIME__; }

}  // namespace app
