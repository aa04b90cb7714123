# Windows resources for an executable: the program's icon (dist/icons/tintara.ico), version
# information from the project's version, and the application manifest of
# dist/windows/program.manifest.in, compiled by windres from dist/windows/program.rc.in.
#   tintara_windows_resources(TARGET "File description")
# Does nothing when the build is not for Windows.
function(tintara_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(TINTARA_RC_NAME ${target})
  set(TINTARA_RC_DESCRIPTION ${description})
  set(TINTARA_RC_ICON ${PROJECT_SOURCE_DIR}/dist/icons/tintara.ico)
  set(TINTARA_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.manifest.in ${TINTARA_RC_MANIFEST}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon and the manifest: a new icon relinks the program.
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${TINTARA_RC_ICON};${TINTARA_RC_MANIFEST}")
endfunction()
