# Runs the README's demo pipeline and checks what admtool analyze reads from
# its log: every burst at both probes, and the delay between them within
# 2 ms of the queue's threshold. The live source and the synced sink without
# a processing deadline make the delay the threshold alone (the source's one
# buffer of latency cancels against the buffer the queue hands on only once
# the sink has rendered the one before), plus the resampler's filter delay
# of under a millisecond.
#   GST_LAUNCH, ADMTOOL      the programs          PLUGIN_DIR  the plugin's folder
#   WORKDIR                  scratch folder        PRELOAD     runtime for an instrumented plugin, or empty
#   LEAK_OPTIONS             LSAN_OPTIONS=... for a preloaded leak checker
#   BURSTS, PERIOD_MS        the test signal       THRESHOLD_MS the queue's part of the delay
file(MAKE_DIRECTORY ${WORKDIR})
set(log ${WORKDIR}/demo.log)
set(properties ${WORKDIR}/adm.properties)
file(REMOVE ${log})
file(WRITE ${properties} "audio.latencymeas.debug=1\n")
math(EXPR threshold_ns "${THRESHOLD_MS} * 1000000")

set(env ADM_PROPERTY_FILE=${properties} ADM_LOG_FILE=${log} GST_PLUGIN_PATH=${PLUGIN_DIR}
    GST_REGISTRY=${WORKDIR}/registry.bin)
if(PRELOAD)
  list(APPEND env "LD_PRELOAD=${PRELOAD}" "${LEAK_OPTIONS}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env}
          ${GST_LAUNCH} -q admtestsrc num-bursts=${BURSTS} period=${PERIOD_MS} ! audio/x-raw,rate=44100
          ! admprobe stage=src ! queue min-threshold-time=${threshold_ns} ! audioresample ! audio/x-raw,rate=48000
          ! admprobe stage=out ! fakesink sync=true processing-deadline=0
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
string(JSON min GET "${json}" pairs 0 min_ms)
string(JSON max GET "${json}" pairs 0 max_ms)
math(EXPR low_ms "${THRESHOLD_MS} - 2")
math(EXPR high_ms "${THRESHOLD_MS} + 2")
message(STATUS "bursts ${bursts}, pairs ${pairs}, count ${count}, missing ${missing}, "
               "median ${median} ms (min ${min}, max ${max}), expected ${THRESHOLD_MS} +- 2 ms")
if(NOT bursts EQUAL BURSTS OR NOT pairs EQUAL 1 OR NOT count EQUAL BURSTS OR NOT missing EQUAL 0)
  message(FATAL_ERROR "expected ${BURSTS} bursts seen by both probes:\n${json}")
endif()
if(median LESS low_ms OR median GREATER high_ms)
  message(FATAL_ERROR "median delay ${median} ms, expected ${THRESHOLD_MS} +- 2 ms:\n${json}")
endif()
