# Every dependency is a Debian package installed by scripts/install-deps.sh.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
find_package(Boost 1.74 REQUIRED)

if(ZUV_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZUV_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
