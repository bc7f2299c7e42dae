# Every dependency is a Debian package installed by scripts/install-deps.sh.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(Boost 1.74 REQUIRED)
# LodePNG ships no pkg-config file: its header and library by name.
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
find_library(LODEPNG_LIBRARY lodepng REQUIRED)
add_library(zuv::lodepng UNKNOWN IMPORTED)
set_target_properties(zuv::lodepng PROPERTIES
  IMPORTED_LOCATION ${LODEPNG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LODEPNG_INCLUDE_DIR})

if(ZUV_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZUV_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
# libvorbisenc encodes the synthesised sounds (tools only); libvorbisfile decodes them in the game.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# fmt formats the translated texts (loc_src/localized_format.cpp only).
find_package(fmt REQUIRED)
