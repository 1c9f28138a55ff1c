# cmake -P: writes the Debian symbols file of libVemoADM.so from the
# symbols the built library exports, each at this release; packages built
# against it then depend on a libvemoadm from this release up to the next
# minor one, the range whose interface find_package(VemoADM) accepts too.
# (A symbol's first release is not tracked, so a patch release asks for
# itself: stricter than needed, never too loose.)
#
#   -DNM=... -DLIBRARY=... -DSONAME=... -DPACKAGE=... -DDEV_PACKAGE=... -DVERSION=X.Y.Z -DOUT=...
execute_process(COMMAND ${NM} --dynamic --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" listing "${listing}")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" major_minor "${VERSION}")
math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
set(lines "${SONAME} ${PACKAGE} #MINVER#, ${PACKAGE} (<< ${CMAKE_MATCH_1}.${next_minor}~)"
  "* Build-Depends-Package: ${DEV_PACKAGE}")
set(symbols)
foreach(entry IN LISTS listing)
  # "name type value size": every defined type but local ones (lower case
  # but for weak and unique symbols).
  if(entry MATCHES "^([^ ]+) [A-Zuvw] ")
    list(APPEND symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT symbols)
  message(FATAL_ERROR "${LIBRARY} exports no symbol")
endif()
list(SORT symbols)
foreach(symbol IN LISTS symbols)
  list(APPEND lines " ${symbol}@Base ${VERSION}")
endforeach()
list(JOIN lines "\n" text)
file(WRITE ${OUT} "${text}\n")
