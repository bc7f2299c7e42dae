#pragma once

namespace app {

// The program's build date and time, "Mmm dd yyyy hh:mm:ss". Kept in a file of its own so that only
// this one object changes from build to build.
char const* build_stamp();

}  // namespace app
