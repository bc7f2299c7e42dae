# The game's content is baked at build time from content/ by the programs in tools/ into the asset
# folder beside the binaries (bin/assets). Nothing baked is committed.
#
#   zuv_bake(OUTPUTS config/cam.yaml config/gfx.yaml        # paths inside the asset folder
#            COMMAND zuv_scramble ${CMAKE_CURRENT_SOURCE_DIR}/config ${ZUV_ASSET_DIR}/config
#            DEPENDS zuv_scramble ${config_sources}
#            COMMENT "Scrambling configuration tables")
#
# Call it from content/CMakeLists.txt only: a custom command's outputs belong to the directory that
# declares them, and the `content` target that collects them all is declared there too.

set(ZUV_ASSET_DIR ${CMAKE_BINARY_DIR}/bin/assets)

function(zuv_bake)
  cmake_parse_arguments(B "" "COMMENT" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  set(outputs)
  foreach(o IN LISTS B_OUTPUTS)
    list(APPEND outputs ${ZUV_ASSET_DIR}/${o})
  endforeach()
  if(NOT B_COMMENT)
    set(B_COMMENT "Baking ${B_OUTPUTS}")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUV_ASSET_DIR}
    COMMAND ${B_COMMAND}
    DEPENDS ${B_DEPENDS}
    COMMENT "${B_COMMENT}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZUV_ASSET_OUTPUTS ${outputs})
endfunction()

# Ends content/CMakeLists.txt: the asset list of everything baked, and the `content` target.
function(zuv_finish_content)
  get_property(outputs GLOBAL PROPERTY ZUV_ASSET_OUTPUTS)
  set(list_file ${ZUV_ASSET_DIR}/gen_kestel_assets_filelist.txt)
  set(manifest ${CMAKE_BINARY_DIR}/asset_outputs.txt)
  list(JOIN outputs "\n" manifest_text)
  file(GENERATE OUTPUT ${manifest} CONTENT "${manifest_text}\n")
  add_custom_command(OUTPUT ${list_file}
    COMMAND zuv_asset_filelist ${ZUV_ASSET_DIR} ${manifest} ${list_file}
    DEPENDS zuv_asset_filelist ${outputs} ${manifest}
    COMMENT "Writing the asset list"
    VERBATIM)
  add_custom_target(content ALL DEPENDS ${list_file} ${outputs})
endfunction()
