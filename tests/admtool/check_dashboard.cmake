# The example Grafana dashboard's queries: each is PromQL that promtool
# parses (as a recording rule), and names only metrics admtool writes.
#   DASHBOARD  the dashboard's JSON       PROMTOOL  promtool
#   METRICS    what analyze --openmetrics writes, every family in it
#   WORKDIR    a folder for the rules file
file(READ ${DASHBOARD} dashboard)
file(READ ${METRICS} metrics)
set(rules "groups:\n  - name: dashboard\n    rules:\n")
set(count 0)
string(JSON panels LENGTH "${dashboard}" panels)
math(EXPR last_panel "${panels} - 1")
foreach(p RANGE ${last_panel})
  string(JSON targets ERROR_VARIABLE none LENGTH "${dashboard}" panels ${p} targets)
  if(none)
    continue()  # a row
  endif()
  math(EXPR last_target "${targets} - 1")
  foreach(t RANGE ${last_target})
    string(JSON expr GET "${dashboard}" panels ${p} targets ${t} expr)
    # Grafana's own variable: an interval of a few scrapes.
    string(REPLACE "$__rate_interval" "1m" expr "${expr}")
    string(REPLACE "'" "''" quoted "${expr}")
    string(APPEND rules "      - record: dashboard:query_${count}\n        expr: '${quoted}'\n")
    math(EXPR count "${count} + 1")
    string(REGEX MATCHALL "vemoadm_[a-z_]+" names "${expr}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "_(bucket|count|sum|total)$" "" family "${name}")
      string(FIND "${metrics}" "# TYPE ${family} " at)
      if(at EQUAL -1)
        message(FATAL_ERROR "the dashboard's query '${expr}' names ${name}, which admtool does not write")
      endif()
    endforeach()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no query in ${DASHBOARD}")
endif()
file(MAKE_DIRECTORY ${WORKDIR})
file(WRITE ${WORKDIR}/dashboard_rules.yml "${rules}")
execute_process(COMMAND ${PROMTOOL} check rules ${WORKDIR}/dashboard_rules.yml
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "promtool check rules: exit status ${status}\n${out}${err}\n${rules}")
endif()
