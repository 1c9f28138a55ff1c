# The flags of the build that the Debian packages are made from, given to
# the shipped code only (every folder but tests/, bench/ and fuzz/), so a
# plain `cmake --build` followed by `cpack -G DEB` ships them:
#
# - Debian's hardening: what dpkg-buildflags adds with hardening=+all over
#   hardening=-all (fortify, stack protector, relro, bindnow, format
#   checks), asked of dpkg-buildflags itself so the flags follow the Debian
#   release and architecture. Off by default in sanitizer builds, where
#   fortify and the sanitizers would wrap the same libc functions.
#   -DVEMO_ADM_HARDENING=OFF leaves them out, to measure what they cost.
# - Debug information for the -dbgsym packages (cpack moves it there and
#   strips the binaries), with the source folder mapped to "." so that no
#   installed file names the build tree. It leaves the code as it is.
#
# Applied when configuration is complete, to the targets that exist then.

find_program(VEMO_ADM_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(VEMO_ADM_DPKG_BUILDFLAGS)
set(vemo_hardening_default OFF)
if(VEMO_ADM_DPKG_BUILDFLAGS AND NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
  set(vemo_hardening_default ON)
endif()
option(VEMO_ADM_HARDENING "Build the shipped code with Debian's hardening flags (dpkg-buildflags)" ${vemo_hardening_default})
if(VEMO_ADM_HARDENING AND NOT VEMO_ADM_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "VEMO_ADM_HARDENING needs dpkg-buildflags (Debian's dpkg-dev)")
endif()

# The flags hardening=+all gives for FLAG_NAME (CFLAGS, LDFLAGS, ...) beyond
# those it gives without hardening.
function(vemo_dpkg_hardening_flags flag_name out)
  foreach(setting IN ITEMS +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
        ${VEMO_ADM_DPKG_BUILDFLAGS} --get ${flag_name}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  if(flags_-all)
    list(REMOVE_ITEM flags_+all ${flags_-all})
  endif()
  set(${out} ${flags_+all} PARENT_SCOPE)
endfunction()

# Targets defined in DIR and below, leaving out the folders of tests,
# benchmarks and fuzz targets and code from outside the tree.
function(vemo_shipped_targets dir out)
  set(${out} "" PARENT_SCOPE)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  foreach(skipped IN ITEMS tests bench fuzz)
    set(skipped_dir ${PROJECT_SOURCE_DIR}/${skipped})
    cmake_path(IS_PREFIX skipped_dir "${dir}" NORMALIZE below_skipped)
    if(below_skipped)
      return()
    endif()
  endforeach()
  set(targets)
  get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS own)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND targets ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vemo_shipped_targets(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

set(vemo_package_compile_options -g "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
set(vemo_package_link_options)
if(VEMO_ADM_HARDENING)
  vemo_dpkg_hardening_flags(CPPFLAGS vemo_cppflags)
  vemo_dpkg_hardening_flags(CFLAGS vemo_cflags)
  vemo_dpkg_hardening_flags(CXXFLAGS vemo_cxxflags)
  vemo_dpkg_hardening_flags(LDFLAGS vemo_ldflags)
  foreach(flag IN LISTS vemo_cppflags)
    # glibc's fortified functions need the optimiser, and warn without it.
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      set(flag "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>")
    endif()
    list(APPEND vemo_package_compile_options "${flag}")
  endforeach()
  list(APPEND vemo_package_compile_options
    "$<$<COMPILE_LANGUAGE:C>:${vemo_cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${vemo_cxxflags}>")
  set(vemo_package_link_options ${vemo_ldflags})
  list(JOIN vemo_cppflags " " vemo_shown)
  message(STATUS "Hardening (dpkg-buildflags): ${vemo_shown} ${vemo_cxxflags} ${vemo_ldflags}")
endif()

vemo_shipped_targets(${PROJECT_SOURCE_DIR} vemo_shipped)
foreach(target IN LISTS vemo_shipped)
  target_compile_options(${target} PRIVATE ${vemo_package_compile_options})
  get_target_property(type ${target} TYPE)
  if(vemo_package_link_options AND type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    target_link_options(${target} PRIVATE ${vemo_package_link_options})
  endif()
endforeach()
