# Compiler launcher, warnings and sanitizers shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  if(ZUV_PCH)
    # Without pch_defines and time_macros in its sloppiness ccache compiles every file that uses a
    # precompiled header uncached. scripts/env.sh sets them; the launcher adds them to a build run
    # without it (the configure run's own sloppiness, if any, is kept).
    set(sloppiness "$ENV{CCACHE_SLOPPINESS}")
    foreach(s pch_defines time_macros include_file_mtime include_file_ctime)
      if(NOT sloppiness MATCHES "(^|,)${s}(,|$)")
        string(APPEND sloppiness ",${s}")
      endif()
    endforeach()
    string(REGEX REPLACE "^," "" sloppiness "${sloppiness}")
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=${sloppiness} "${CCACHE_PROGRAM}")
  endif()
endif()

add_library(zuv_options INTERFACE)
target_compile_options(zuv_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# A Debug build links some fifty test programs with the whole game in each: compressed debug
# sections keep them a quarter of the size on disk, and gdb reads them as they are.
target_link_options(zuv_options INTERFACE $<$<CONFIG:Debug>:-Wl,--compress-debug-sections=zlib>)
if(ZUV_WERROR)
  target_compile_options(zuv_options INTERFACE -Werror)
endif()

if(ZUV_SANITIZE AND ZUV_TSAN)
  message(FATAL_ERROR "ZUV_SANITIZE and ZUV_TSAN exclude each other")
endif()
if(ZUV_SANITIZE)
  target_compile_options(zuv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zuv_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZUV_TSAN)
  target_compile_options(zuv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zuv_options INTERFACE -fsanitize=thread)
endif()

# One library per area: explicit sources, an include root of its own (see zuv_include_root), our
# common options and the shared precompiled header (cmake/pch.cmake).
function(zuv_add_library name)
  add_library(${name} STATIC ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  zuv_include_root(${name} ${folder})
  target_link_libraries(${name} PUBLIC zuv_options)
  zuv_use_pch(${name} zuv_pch)
endfunction()

# zuv_include_root(<library> <folder under src/> [ONLY <entries>...] [EXCLUDE <entries>...])
#
# The library's public include root: a folder of the build tree that holds only the library's own
# headers under their usual names, so includes keep reading "util_src/log.h" while a header of an
# area above is simply not found. Lower areas' roots come through target_link_libraries.
#
#   build/<tree>/include_roots/math_src/math_src -> src/math_src
#   build/<tree>/include_roots/game_scene/game_src/{scene,serialization} -> src/game_src/...
#
# The whole folder is linked unless an entry of it is left out: by ONLY or EXCLUDE, or because it is
# a subfolder with a CMakeLists.txt of its own (another library's area). Then
# each remaining entry is linked alone, and the entries are listed again at every build
# (CONFIGURE_DEPENDS), so a new header needs no manual re-configure. Called again for a library, it
# replaces that library's root. The links live under the build tree, which CCACHE_BASEDIR covers, so
# clones of the repository still share the compiler cache.
function(zuv_include_root name folder)
  cmake_parse_arguments(R "" "" "ONLY;EXCLUDE" ${ARGN})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(REMOVE_RECURSE ${root})

  set(entries ${R_ONLY})
  set(whole FALSE)
  if(NOT R_ONLY)
    set(whole TRUE)
    file(GLOB all RELATIVE ${source} CONFIGURE_DEPENDS ${source}/*)
    foreach(e IN LISTS all)
      if(e IN_LIST R_EXCLUDE OR EXISTS ${source}/${e}/CMakeLists.txt)
        set(whole FALSE)
      else()
        list(APPEND entries ${e})
      endif()
    endforeach()
  endif()

  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(whole)
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(e IN LISTS entries)
      get_filename_component(entry_parent ${root}/${folder}/${e} DIRECTORY)
      file(MAKE_DIRECTORY ${entry_parent})
      file(CREATE_LINK ${source}/${e} ${root}/${folder}/${e} SYMBOLIC)
    endforeach()
  endif()

  get_target_property(old ${name} ZUV_INCLUDE_ROOT)
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(dirs ${name} ${property})
    if(NOT dirs)
      set(dirs)
    endif()
    if(old)
      list(REMOVE_ITEM dirs ${old})
    endif()
    list(PREPEND dirs ${root})
    set_target_properties(${name} PROPERTIES ${property} "${dirs}")
  endforeach()
  set_target_properties(${name} PROPERTIES ZUV_INCLUDE_ROOT ${root})
endfunction()


# zuv_header_layers(<folder under src/> LAYER <entries>... [LAYER <entries>...]...)
#
# The direction inside an area whose folders share one library: its folders (or files) in layers,
# lowest first. A header of a layer includes, from its own area, only headers of its own layer or of
# the layers before it, or of a library of the area whose include root takes only some of its entries
# (zuv_include_root ... ONLY): those libraries sit below the rest of the area. The area's folders in
# no layer sit above every layer. Only headers are held to it, so that a record never needs the rules
# or the records above it; the .cpp files of a layer may be the steps that read the records above
# (the player's step reads the session). tests/area_includes.cmake checks the includes; here every
# entry must exist, so that a folder that moves does not leave a stale layer behind.
function(zuv_header_layers folder)
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  foreach(e IN LISTS ARGN)
    if(NOT e STREQUAL "LAYER" AND NOT EXISTS ${source}/${e})
      message(FATAL_ERROR "zuv_header_layers(${folder}): no ${e} in src/${folder}")
    endif()
  endforeach()
endfunction()

# zuv_optimize_in_debug(<sources>...)
#
# Loading code that every run of the game goes through (mesh welding, normals, texture decoding) is
# built optimised even in a Debug build: at -O0 under the sanitizers it makes each whole-game test
# load for many seconds. The files skip the precompiled header, which is built at -O0.
function(zuv_optimize_in_debug)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES
    COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O2>" SKIP_PRECOMPILE_HEADERS ON)
endfunction()
