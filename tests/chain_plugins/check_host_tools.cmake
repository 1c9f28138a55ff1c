# The hosts' own tools on the plugins of the build:
#   MODE=describe  analyseplugin (ladspa-sdk) and lv2info (lilv-utils) read
#                  both plugins of each form, with the labels, URIs, ports
#                  and properties their users look for, and lilv finds
#                  nothing wrong in the bundle;
#   MODE=apply     applyplugin and lv2apply run each probe over a file of
#                  the test signal: the output file holds the input file's
#                  samples, and each probe logs each burst under its handle
#                  and stage.
# ANALYSEPLUGIN, LV2INFO, APPLYPLUGIN, LV2APPLY, ADMTOOL: the programs;
# LADSPA_DIR, LV2_DIR: the folders holding the module and the bundle;
# WORKDIR: scratch; PRELOAD: a sanitizer runtime for the uninstrumented
# hosts, or empty.
cmake_minimum_required(VERSION 3.25)
set(env)
if(PRELOAD)
  list(APPEND env "LD_PRELOAD=${PRELOAD}" ASAN_OPTIONS=detect_leaks=0)
endif()

# Runs a host; its standard output and error together.
function(run_host out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_in text what)
  foreach(part IN LISTS ARGN)
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} lacks '${part}':\n${text}")
    endif()
  endforeach()
endfunction()

if(MODE STREQUAL "describe")
  run_host(ladspa ${ANALYSEPLUGIN} ${LADSPA_DIR}/vemoadm_probe.so)
  string(FIND "${ladspa}" "Plugin Label: \"vemoadm_probe_mono\"" mono_at)
  string(FIND "${ladspa}" "Plugin Label: \"vemoadm_probe_stereo\"" stereo_at)
  if(mono_at EQUAL -1 OR stereo_at LESS mono_at)
    message(FATAL_ERROR "analyseplugin finds not vemoadm_probe_mono, then vemoadm_probe_stereo:\n${ladspa}")
  endif()
  math(EXPR mono_length "${stereo_at} - ${mono_at}")
  string(SUBSTRING "${ladspa}" ${mono_at} ${mono_length} mono_text)
  string(SUBSTRING "${ladspa}" ${stereo_at} -1 stereo_text)
  set(controls "\t\"Handle\" input, control, -1.67772e+07 to 1.67772e+07, default 0, integer\n"
               "\t\"Stage\" input, control, 0 to 1.67772e+07, default 1, integer")
  string(JOIN "" controls ${controls})
  expect_in("${mono_text}" "analyseplugin's vemoadm_probe_mono" "Environment: Normal or Hard Real-Time"
            "Ports:\t\"In\" input, audio\n\t\"Out\" output, audio\n${controls}")
  expect_in("${stereo_text}" "analyseplugin's vemoadm_probe_stereo" "Environment: Normal or Hard Real-Time"
            "Ports:\t\"In L\" input, audio\n\t\"In R\" input, audio\n\t\"Out L\" output, audio\n\t\"Out R\" output, audio\n${controls}")

  set(env ${env} LV2_PATH=${LV2_DIR})
  foreach(kind mono stereo)
    run_host(lv2 ${LV2INFO} urn:vemoadm:probe:${kind})
    if(lv2 MATCHES "error|warning")
      message(FATAL_ERROR "lilv finds fault with urn:vemoadm:probe:${kind}:\n${lv2}")
    endif()
    if(kind STREQUAL "mono")
      set(audio "in:In" "out:Out")
    else()
      set(audio "in_l:In L" "in_r:In R" "out_l:Out L" "out_r:Out R")
    endif()
    set(expected "Name:              VemoADM delay measurement probe (${kind})"
                 "http://lv2plug.in/ns/lv2core#hardRTCapable" "Has latency:       no")
    set(index 0)
    foreach(port IN LISTS audio ITEMS "handle:Handle" "stage:Stage")
      string(REPLACE ":" ";" port "${port}")
      list(GET port 0 symbol)
      list(GET port 1 name)
      list(APPEND expected "Port ${index}:" "Symbol:      ${symbol}\n\t\tName:        ${name}\n")
      math(EXPR index "${index} + 1")
    endforeach()
    list(APPEND expected
      "Symbol:      handle\n\t\tName:        Handle\n\t\tMinimum:     -16777216.000000\n\t\tMaximum:     16777216.000000\n\t\tDefault:     0.000000\n\t\tProperties:  http://lv2plug.in/ns/lv2core#integer"
      "Symbol:      stage\n\t\tName:        Stage\n\t\tMinimum:     0.000000\n\t\tMaximum:     16777216.000000\n\t\tDefault:     1.000000\n\t\tProperties:  http://lv2plug.in/ns/lv2core#integer")
    expect_in("${lv2}" "lv2info urn:vemoadm:probe:${kind}" ${expected})
  endforeach()
  return()
endif()

if(NOT MODE STREQUAL "apply")
  message(FATAL_ERROR "MODE is describe or apply, not '${MODE}'")
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(WRITE ${WORKDIR}/adm.properties "audio.latencymeas.debug=1\n")
# applyplugin writes 16-bit files, lv2apply what it reads, but its
# conversions of 16-bit samples to float and back are not exact: each host
# gets the format it passes through unchanged.
#   host  plugin  channels  format  handle  stage
set(runs
  "ladspa vemoadm_probe_mono 1 s16 3 4"
  "ladspa vemoadm_probe_stereo 2 s16 5 6"
  "lv2 urn:vemoadm:probe:mono 1 f32 7 8"
  "lv2 urn:vemoadm:probe:stereo 2 f32 9 2")
foreach(run IN LISTS runs)
  string(REPLACE " " ";" run "${run}")
  list(POP_FRONT run host plugin channels format handle stage)
  set(in ${WORKDIR}/${handle}.wav)
  set(out ${WORKDIR}/${handle}.out.wav)
  set(log ${WORKDIR}/${handle}.log)
  run_host(made ${ADMTOOL} signal ${in} --format ${format} --channels ${channels} --bursts 3 --period 200)
  set(measured ADM_PROPERTY_FILE=${WORKDIR}/adm.properties ADM_LOG_FILE=${log})
  if(host STREQUAL "ladspa")
    set(env ${env} ${measured} LADSPA_PATH=${LADSPA_DIR})
    run_host(said ${APPLYPLUGIN} ${in} ${out} vemoadm_probe.so ${plugin} ${handle} ${stage})
  else()
    set(env ${env} ${measured} LV2_PATH=${LV2_DIR})
    run_host(said ${LV2APPLY} -i ${in} -o ${out} -c handle ${handle} -c stage ${stage} ${plugin})
  endif()
  # From the data chunk on: a float file's PEAK chunk holds the time it was written.
  foreach(file in out)
    file(READ ${${file}} hex HEX)
    string(FIND "${hex}" "64617461" at)
    string(SUBSTRING "${hex}" ${at} -1 ${file}_samples)
  endforeach()
  if(NOT in_samples STREQUAL out_samples)
    message(FATAL_ERROR "${plugin} in ${host}: the samples of ${out} are not those of ${in}")
  endif()
  file(STRINGS ${log} lines REGEX "signal in handle=${handle}:probe${stage}, Time=")
  list(LENGTH lines found)
  if(NOT found EQUAL 3)
    file(READ ${log} text)
    message(FATAL_ERROR "${plugin} in ${host} logged ${found} of 3 bursts as handle=${handle}:probe${stage}:\n${text}")
  endif()
  message(STATUS "${plugin} in ${host}: the same ${format} file out, 3 bursts as handle=${handle}:probe${stage}")
endforeach()
