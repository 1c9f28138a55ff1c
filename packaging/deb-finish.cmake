# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS),
# to mend what its DEB generator does not do as Debian does:
# - it writes postinst and postrm scripts that only run ldconfig for any
#   library under usr/lib; the library package's ldconfig trigger does that
#   job, so those scripts are dropped;
# - its -dbgsym packages list their files in md5sums by their paths in the
#   staging folder, mark the debug files executable and hold no licence or
#   changelog; they get their own md5sums, plain file modes and, as
#   debhelper makes them, their doc folder as a link to that of the package
#   they belong to and depend on (a debug package holds only debug files).
# A package that needs none of this is left as cpack made it.
find_program(dpkg_deb dpkg-deb REQUIRED)

# True when SCRIPT does nothing but run ldconfig.
function(vemo_only_ldconfig script out)
  file(STRINGS ${script} lines)
  set(only TRUE)
  set(calls FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "ldconfig")
      set(calls TRUE)
    elseif(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|fi|)$")
      set(only FALSE)
    endif()
  endforeach()
  if(only AND calls)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/finish)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${dpkg_deb} --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS ${root}/DEBIAN/control name REGEX "^Package: ")
  string(REPLACE "Package: " "" name "${name}")
  set(changed FALSE)

  foreach(script IN ITEMS postinst postrm)
    if(EXISTS ${root}/DEBIAN/${script})
      vemo_only_ldconfig(${root}/DEBIAN/${script} only_ldconfig)
      if(only_ldconfig)
        file(REMOVE ${root}/DEBIAN/${script})
        set(changed TRUE)
      endif()
    endif()
  endforeach()

  file(STRINGS ${root}/DEBIAN/control debug_symbols REGEX "^Auto-Built-Package: debug-symbols$")
  if(debug_symbols)
    file(GLOB_RECURSE debug_files ${root}/usr/lib/debug/*.debug)
    # Left as they are otherwise: the binaries' debug links hold each file's
    # checksum.
    if(debug_files)
      file(CHMOD ${debug_files} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    string(REGEX REPLACE "-dbgsym$" "" owner ${name})
    file(MAKE_DIRECTORY ${root}/usr/share/doc)
    file(CREATE_LINK ${owner} ${root}/usr/share/doc/${name} SYMBOLIC)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
    list(SORT files)
    set(md5sums "")
    foreach(file IN LISTS files)
      if(IS_SYMLINK ${root}/${file})
        continue()
      endif()
      file(MD5 ${root}/${file} md5)
      string(APPEND md5sums "${md5}  ${file}\n")
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
    set(changed TRUE)
  endif()

  if(changed)
    execute_process(COMMAND ${dpkg_deb} --root-owner-group -Z${CPACK_DEBIAN_COMPRESSION_TYPE} --build ${root} ${package}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${root})
endforeach()
