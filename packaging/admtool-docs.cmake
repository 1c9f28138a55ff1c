# admtool's manual page and bash completion, made from the built tool's own
# help at build time, its README and the examples: all in the tools
# component.
set(vemo_pack ${PROJECT_SOURCE_DIR}/packaging)

find_program(VEMO_ADM_HELP2MAN help2man)
find_program(VEMO_ADM_PARSECHANGELOG dpkg-parsechangelog)
mark_as_advanced(VEMO_ADM_HELP2MAN VEMO_ADM_PARSECHANGELOG)
if(VEMO_ADM_HELP2MAN AND VEMO_ADM_PARSECHANGELOG)
  add_custom_command(OUTPUT ${vemo_generated}/admtool.1.gz
    COMMAND ${vemo_pack}/admtool-manpage.sh $<TARGET_FILE:admtool> ${PROJECT_VERSION}
      ${vemo_pack}/admtool.h2m ${vemo_pack}/changelog ${vemo_generated}/admtool.1.gz
    DEPENDS admtool ${vemo_pack}/admtool-manpage.sh ${vemo_pack}/admtool-help.sh ${vemo_pack}/admtool.h2m ${vemo_pack}/changelog
    COMMENT "Writing admtool's manual page from its help"
    VERBATIM)
  add_custom_target(admtool_manpage ALL DEPENDS ${vemo_generated}/admtool.1.gz)
  install(FILES ${vemo_generated}/admtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "admtool manual page: not made, help2man or dpkg-parsechangelog not found")
endif()

add_custom_command(OUTPUT ${vemo_generated}/admtool.bash-completion
  COMMAND ${vemo_pack}/admtool-completion.sh $<TARGET_FILE:admtool> ${vemo_generated}/admtool.bash-completion
  DEPENDS admtool ${vemo_pack}/admtool-completion.sh ${vemo_pack}/admtool-help.sh
  COMMENT "Writing admtool's bash completion from its help"
  VERBATIM)
add_custom_target(admtool_completion ALL DEPENDS ${vemo_generated}/admtool.bash-completion)
# Loaded on demand by bash-completion, from its folder under the prefix.
install(FILES ${vemo_generated}/admtool.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME admtool COMPONENT tools)

vemo_package_doc_dir(tools vemo_tools_doc)
install(FILES ${PROJECT_SOURCE_DIR}/tools/admtool/README.md DESTINATION ${vemo_tools_doc} COMPONENT tools)
install(PROGRAMS ${vemo_pack}/examples/budget-check.sh ${vemo_pack}/examples/gst-pipeline.sh
  DESTINATION ${vemo_tools_doc}/examples COMPONENT tools)
install(FILES ${vemo_pack}/examples/gitlab-ci.yml
  ${vemo_pack}/examples/prometheus.yml ${vemo_pack}/examples/grafana-dashboard.json
  DESTINATION ${vemo_tools_doc}/examples COMPONENT tools)
