# tapelounet_copy_resources(target src dst): keeps the folder dst a copy of the
# folder src, copying again only when a file of src changed.
function(tapelounet_copy_resources target src dst)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${src}/*")
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${dst}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${src}" "${dst}"
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${_files}
    COMMENT "Copying ${src} to ${dst}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${_stamp})
endfunction()

# tapelounet_app_executable(target): puts the executable at <app folder>/bin.
function(tapelounet_place_in_app_folder target app_dir)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${app_dir}/bin)
endfunction()
