# qv_resources(NAME SCRIPTS a.rc ... [INCLUDES dir ...]): compiles resource scripts with tools/rc at
# build time into an OBJECT library NAME, linked against platform_res. A program or test binary
# that lists NAME in its own link libraries carries those resources: object files are linked
# whole, so the table's registration is never dropped. (Linked into a static library instead, the
# objects would sit in its archive unreferenced and be left out of the program.)
# Scripts are relative to the calling folder; #include searches the including file's folder, the
# INCLUDES directories, then the repository root. The scripts and every file they include are
# dependencies of the build step.
function(qv_resources name)
  cmake_parse_arguments(QV "" "" "SCRIPTS;INCLUDES" ${ARGN})
  if(NOT QV_SCRIPTS)
    message(FATAL_ERROR "qv_resources(${name}): no SCRIPTS")
  endif()
  set(scripts)
  foreach(script IN LISTS QV_SCRIPTS)
    get_filename_component(path "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND scripts "${path}")
  endforeach()
  set(include_args)
  foreach(dir IN LISTS QV_INCLUDES)
    get_filename_component(path "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND include_args -I "${path}")
  endforeach()
  list(APPEND include_args -I "${PROJECT_SOURCE_DIR}")

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp")
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.d")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND $<TARGET_FILE:rc> -o "${output}" --depfile "${depfile}" --name ${name}
            ${include_args} ${scripts}
    DEPENDS rc ${scripts}
    DEPFILE "${depfile}"
    COMMENT "Compiling resources ${name}"
    VERBATIM)
  add_library(${name} OBJECT "${output}")
  target_link_libraries(${name} PUBLIC platform_res)
endfunction()
