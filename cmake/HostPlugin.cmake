# A host plugin's build switch, <var>: AUTO (built when the host's
# development files are found), ON (their absence is an error) or OFF. As
# another project's subdirectory a plugin defaults to OFF. It is never built
# in a cross build, where the host's files found would be the build
# machine's, nor in a fuzz build, where clang links no sanitizer runtime
# into a module that --no-undefined must close.
#
# Sets <build> to whether to look for the host's files at all, and
# <required> to REQUIRED or nothing, for their find_package.
function(vemo_host_plugin_switch var what build required)
  set(default OFF)
  if(PROJECT_IS_TOP_LEVEL)
    set(default AUTO)
  endif()
  set(${var} ${default} CACHE STRING "Build the ${what}: AUTO (when its development files are found), ON or OFF")
  set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)

  set(${build} FALSE PARENT_SCOPE)
  set(${required} "" PARENT_SCOPE)
  if(${var} STREQUAL "OFF")
    return()
  endif()
  set(skipped_in)
  if(CMAKE_CROSSCOMPILING)
    set(skipped_in "a cross build")
  elseif(VEMO_ADM_BUILD_FUZZ)
    set(skipped_in "a fuzz build")
  endif()
  if(skipped_in)
    if(${var} STREQUAL "ON")
      message(FATAL_ERROR "the ${what} is not built in ${skipped_in}")
    endif()
    message(STATUS "${what}: skipped in ${skipped_in}")
    return()
  endif()
  set(${build} TRUE PARENT_SCOPE)
  if(${var} STREQUAL "ON")
    set(${required} REQUIRED PARENT_SCOPE)
  endif()
endfunction()

# A host plugin's module: it exports only what its host looks up, every
# symbol it needs resolves at link time (a host's dlopen() would otherwise
# find the gap first), and, installed in the host's folder DIR under the
# library directory (or under the prefix's folder UNDER, as LADSPA's and
# LV2's lib/ that is not multiarch), it finds the library from any prefix.
#   vemo_host_plugin_module(target dir component [UNDER folder])
function(vemo_host_plugin_module target dir component)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "UNDER" "")
  if(NOT arg_UNDER)
    set(arg_UNDER ${CMAKE_INSTALL_LIBDIR})
  endif()
  vemo_export_marked_only(${target})
  target_link_options(${target} PRIVATE LINKER:--no-undefined)
  file(RELATIVE_PATH to_library /${arg_UNDER}/${dir} /${CMAKE_INSTALL_LIBDIR})
  string(REGEX REPLACE "/$" "" to_library "${to_library}")
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_library}")
  if(VEMO_ADM_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION ${arg_UNDER}/${dir} COMPONENT ${component})
  endif()
endfunction()
