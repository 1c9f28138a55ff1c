# Runs the README's demo pipeline for a bounded number of buffers and checks
# what admtool analyze reads from its log: every tick after the first buffer
# as a burst, and the delay between the probes within 1 ms of what the
# pipeline's latency makes it: the queue's threshold plus the sink's
# processing deadline (the source's one buffer of latency cancels against the
# buffer the queue hands on only once the sink has rendered the one before).
#   GST_LAUNCH, ADMTOOL      the programs          PLUGIN_DIR  the plugin's folder
#   WORKDIR                  scratch folder        PRELOAD     runtime for an instrumented plugin, or empty
#   LEAK_OPTIONS             LSAN_OPTIONS=... for a preloaded leak checker
#   BUFFERS                  audiotestsrc buffers  BURSTS      ticks expected
#   THRESHOLD_MS, DEADLINE_MS                      the queue's and the sink's parts of the delay
file(MAKE_DIRECTORY ${WORKDIR})
set(log ${WORKDIR}/demo.log)
set(properties ${WORKDIR}/adm.properties)
file(REMOVE ${log})
file(WRITE ${properties} "audio.latencymeas.debug=1\n")
math(EXPR threshold_ns "${THRESHOLD_MS} * 1000000")
math(EXPR deadline_ns "${DEADLINE_MS} * 1000000")

set(env ADM_PROPERTY_FILE=${properties} ADM_LOG_FILE=${log} GST_PLUGIN_PATH=${PLUGIN_DIR}
    GST_REGISTRY=${WORKDIR}/registry.bin)
if(PRELOAD)
  list(APPEND env "LD_PRELOAD=${PRELOAD}" "${LEAK_OPTIONS}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env}
          ${GST_LAUNCH} -q audiotestsrc is-live=true wave=ticks num-buffers=${BUFFERS}
          ! admprobe stage=src ! queue min-threshold-time=${threshold_ns}
          ! admprobe stage=out ! fakesink sync=true processing-deadline=${deadline_ns}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gst-launch-1.0 failed (${status}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${ADMTOOL} analyze --json ${log}
                RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  file(READ ${log} text)
  message(FATAL_ERROR "admtool analyze failed (${status}): ${err}\nlog:\n${text}")
endif()
string(JSON bursts GET "${json}" bursts)
string(JSON pairs LENGTH "${json}" pairs)
string(JSON count GET "${json}" pairs 0 count)
string(JSON missing GET "${json}" pairs 0 missing)
string(JSON median GET "${json}" pairs 0 median_ms)
math(EXPR expected_ms "${THRESHOLD_MS} + ${DEADLINE_MS}")
math(EXPR low_ms "${expected_ms} - 1")
math(EXPR high_ms "${expected_ms} + 1")
message(STATUS "bursts ${bursts}, pairs ${pairs}, count ${count}, missing ${missing}, median ${median} ms, expected ${expected_ms} ms")
if(NOT bursts EQUAL BURSTS OR NOT pairs EQUAL 1 OR NOT count EQUAL BURSTS OR NOT missing EQUAL 0)
  message(FATAL_ERROR "expected ${BURSTS} bursts seen by both probes:\n${json}")
endif()
if(median LESS low_ms OR median GREATER high_ms)
  message(FATAL_ERROR "median delay ${median} ms, expected ${expected_ms} +- 1 ms:\n${json}")
endif()
