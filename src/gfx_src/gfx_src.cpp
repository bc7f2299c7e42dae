// The gfx_src library's sources are listed in its CMakeLists.txt; this file keeps the list non-empty
// until the first of them lands.
