# Makes logs with admtool simulate, writes analyze's --openmetrics file for
# them and has Prometheus' promtool check it.
#   ADMTOOL, PROMTOOL  the executables      WORKDIR  an empty folder to work in
#   SIMULATIONS  simulate's arguments, one run per '#', separated by '|';
#                the runs' logs are sim0.log, sim1.log, ...
#   ANALYZE      analyze's arguments besides the logs and --openmetrics, by '|'
#   EXIT         analyze's expected exit status
#   EXPECT       a line the file must hold
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
string(REPLACE "#" ";" runs "${SIMULATIONS}")
set(logs)
set(index 0)
foreach(run IN LISTS runs)
  string(REPLACE "|" ";" args "${run}")
  execute_process(COMMAND ${ADMTOOL} simulate ${args} --log sim${index}.log WORKING_DIRECTORY ${WORKDIR}
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "simulate ${run}: exit status ${status}\n${err}")
  endif()
  list(APPEND logs sim${index}.log)
  math(EXPR index "${index} + 1")
endforeach()

string(REPLACE "|" ";" args "${ANALYZE}")
execute_process(COMMAND ${ADMTOOL} analyze ${logs} ${args} --openmetrics metrics.prom WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "analyze: exit status ${status}, expected ${EXIT}\n${err}")
endif()
file(READ ${WORKDIR}/metrics.prom metrics)

execute_process(COMMAND ${PROMTOOL} check metrics INPUT_FILE ${WORKDIR}/metrics.prom
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "promtool check metrics: exit status ${status}\n${out}${err}\n${metrics}")
endif()
string(FIND "${metrics}" "\n${EXPECT}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the metrics lack '${EXPECT}':\n${metrics}")
endif()
