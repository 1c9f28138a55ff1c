# Runs admtool once and checks its exit status, its exact standard output
# and a piece of its standard error.
#   ADMTOOL   the executable          ARGS    arguments, separated by '|'
#   WORKDIR   where it runs           STDIN   a file for standard input
#   EXIT      the expected status     STDOUT  a file with the exact expected output
#   STDERR    text standard error must contain
string(REPLACE "|" ";" args "${ARGS}")
set(input)
if(STDIN)
  set(input INPUT_FILE ${STDIN})
endif()
execute_process(COMMAND ${ADMTOOL} ${args} ${input}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(STDOUT)
  file(READ ${STDOUT} expected)
  if(NOT out STREQUAL expected)
    get_filename_component(name ${STDOUT} NAME)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual_${name} "${out}")
    execute_process(COMMAND diff -u ${STDOUT} ${CMAKE_CURRENT_BINARY_DIR}/actual_${name} OUTPUT_VARIABLE diff)
    message(FATAL_ERROR "standard output differs from ${STDOUT}:\n${diff}")
  endif()
endif()
if(STDERR)
  string(FIND "${err}" "${STDERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "standard error lacks '${STDERR}':\n${err}")
  endif()
endif()
