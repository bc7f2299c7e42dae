# Precompiled headers: the standard headers most of our files include and the Boost containers the
# event records and the handler interfaces carry, compiled once per build tree (zuv_pch) and reused
# by every library of src/ and the game; the test programs reuse a second one that adds GoogleTest
# (zuv_pch_tests, tests/CMakeLists.txt). A target reusing one must be compiled with the same options,
# which zuv_options gives every one of them.
#
# ccache caches both the headers' compilation and the files compiled with them, given the sloppiness
# scripts/env.sh sets and the compiler launcher adds (cmake/compiler.cmake): pch_defines and
# time_macros are required, include_file_mtime and include_file_ctime let a fresh build tree hit the
# entries another one wrote. Off by default until a clean build with them is measured faster: in a
# first, partial measurement (RelWithDebInfo, a loaded machine) the small files of the lowest areas
# compiled about 6% slower with the 100 MB header than without it, and g++ 12 warned with it (a
# -Warray-bounds false positive in background_sphere_handler.cpp) where it does not without it, which
# ZUV_WERROR would turn into a failure. A build without them also shows a file that uses a standard
# header it does not include.

set(ZUV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits>
  <map> <memory> <mutex> <numbers> <optional> <span> <sstream> <stdexcept> <string> <string_view>
  <thread> <utility> <vector>
  <boost/any.hpp> <boost/container/small_vector.hpp> <boost/container/static_vector.hpp>)

# zuv_add_pch(<target> <headers>... [LIBS <libraries>...]): an object library that only compiles
# the precompiled header of <headers>, for other targets to take with zuv_use_pch.
function(zuv_add_pch name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header of ${name}.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE zuv_options ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_UNPARSED_ARGUMENTS})
endfunction()

# zuv_use_pch(<target> <pch target>): <target> compiles with the precompiled header of <pch target>.
# Decided once every directory is read (the target's libraries are known then): a target that takes
# compile options from a library it links that <pch target> does not (SDL's -D_REENTRANT) would find
# the shared header invalid, and compiling a header of its own costs more than its few files save,
# so it compiles without one.
function(zuv_use_pch target pch)
  if(ZUV_PCH)
    # The deferred call reads its arguments when it runs: EVAL puts the names in now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL zuv_apply_pch [[${target}]] [[${pch}]])")
  endif()
endfunction()

function(zuv_apply_pch target pch)
  get_target_property(shared ${pch} LINK_LIBRARIES)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(l IN LISTS links)
    if(TARGET ${l} AND NOT l IN_LIST shared)
      get_target_property(options ${l} INTERFACE_COMPILE_OPTIONS)
      get_target_property(definitions ${l} INTERFACE_COMPILE_DEFINITIONS)
      if(options OR definitions)
        return()
      endif()
    endif()
  endforeach()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

if(ZUV_PCH)
  zuv_add_pch(zuv_pch ${ZUV_PCH_HEADERS})
endif()
