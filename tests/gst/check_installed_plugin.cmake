# Installs the library, the host stand-ins and the plugin, by component, into
# a scratch prefix, and asks gst-inspect-1.0 for both elements with only the
# installed plugin folder on GStreamer's path and no LD_LIBRARY_PATH: the
# plugin must find the installed library through its own run path.
#   BUILD_DIR     the build to install        WORKDIR  scratch folder
#   LIBDIR        CMAKE_INSTALL_LIBDIR        GST_INSPECT
#   PRELOAD       runtime for an instrumented plugin, or empty
#   LEAK_OPTIONS  LSAN_OPTIONS=... for a preloaded leak checker
#   GST_ENV       further NAME=VALUE for GStreamer, or empty
set(prefix ${WORKDIR}/prefix)
file(REMOVE_RECURSE ${WORKDIR})
foreach(component library standins gstreamer)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${component}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing ${component} failed (${status}): ${err}")
  endif()
endforeach()

set(plugin_dir ${prefix}/${LIBDIR}/gstreamer-1.0)
set(plugin ${plugin_dir}/libgstadmprobe.so)
if(NOT EXISTS ${plugin})
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  message(FATAL_ERROR "no ${LIBDIR}/gstreamer-1.0/libgstadmprobe.so; installed: ${installed}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ldd ${plugin}
                RESULT_VARIABLE status OUTPUT_VARIABLE linked ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT linked MATCHES "libVemoADM.so => ${prefix}/")
  message(FATAL_ERROR "the installed plugin does not load the installed library:\n${linked}${err}")
endif()

set(env --unset=LD_LIBRARY_PATH --unset=GST_PLUGIN_PATH --unset=GST_PLUGIN_PATH_1_0
    GST_PLUGIN_SYSTEM_PATH=${plugin_dir} GST_REGISTRY=${WORKDIR}/registry.bin ${GST_ENV})
if(PRELOAD)
  list(APPEND env "LD_PRELOAD=${PRELOAD}" "${LEAK_OPTIONS}")
endif()
foreach(element admprobe admtestsrc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${GST_INSPECT} ${element}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "Filename +${plugin}\n")
    message(FATAL_ERROR "gst-inspect-1.0 ${element} (${status}):\n${out}\n${err}")
  endif()
  string(REGEX MATCH "Long-name +[^\n]*" long_name "${out}")
  message(STATUS "${element}: ${long_name}")
endforeach()
