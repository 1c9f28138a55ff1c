# Debian's machine-readable copyright file, made from the project's LICENSE
# so that the two cannot differ: its "Copyright (c) ..." line gives the
# Copyright field, the text after it the licence paragraph.
function(vemo_write_copyright license template out)
  file(READ ${license} content)
  if(NOT content MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.+)$")
    message(FATAL_ERROR "${license} has no 'Copyright (c) ...' line before the licence text")
  endif()
  set(VEMO_ADM_COPYRIGHT "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" text)
  # A licence paragraph is indented one space; its empty lines are " .".
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(VEMO_ADM_LICENSE_TEXT " ${text}")
  configure_file(${template} ${out} @ONLY)
endfunction()
