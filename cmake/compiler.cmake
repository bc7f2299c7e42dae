# Compiler launcher, warnings and sanitizers shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(zuv_options INTERFACE)
target_compile_options(zuv_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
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

# One library per area: explicit sources, the area's folder as public include root (includes read
# "util_src/log.h"), our common options.
function(zuv_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC zuv_options)
endfunction()
