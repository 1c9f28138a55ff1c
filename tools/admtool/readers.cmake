# admtool's readers of outside input, with no library and no simulation:
# logs into reports (admtool_analysis) and sound files (admtool_audio).
# Included by this folder's CMakeLists.txt, and by fuzz/ where the tools are
# not built, so the fuzz targets run the very code admtool does.
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

set(admtool_dir ${CMAKE_CURRENT_LIST_DIR})

# Log reading, analysis and the renderings of its report; unit tests link it
# alone. output/'s renderings of runs are in admtool_run_output (CMakeLists.txt).
add_library(admtool_analysis STATIC
  ${admtool_dir}/log/detection_line.cpp
  ${admtool_dir}/log/followed_input.cpp
  ${admtool_dir}/log/stage_tag.cpp
  ${admtool_dir}/log/tap_record_line.cpp
  ${admtool_dir}/log/time_of_day.cpp
  ${admtool_dir}/analysis/budget.cpp
  ${admtool_dir}/analysis/burst_grouper.cpp
  ${admtool_dir}/analysis/declared_latency.cpp
  ${admtool_dir}/analysis/delay_stats.cpp
  ${admtool_dir}/analysis/delay_trend.cpp
  ${admtool_dir}/analysis/live_delays.cpp
  ${admtool_dir}/analysis/live_metrics.cpp
  ${admtool_dir}/analysis/log_analysis.cpp
  ${admtool_dir}/analysis/log_report.cpp
  ${admtool_dir}/analysis/pair_analysis.cpp
  ${admtool_dir}/analysis/stream_grouper.cpp
  ${admtool_dir}/output/analysis_output.cpp
  ${admtool_dir}/output/child_process.cpp
  ${admtool_dir}/output/declared_columns.cpp
  ${admtool_dir}/output/delay_plot.cpp
  ${admtool_dir}/output/input_as_output.cpp
  ${admtool_dir}/output/json_text.cpp
  ${admtool_dir}/output/listen_address.cpp
  ${admtool_dir}/output/live_output.cpp
  ${admtool_dir}/output/metric_families.cpp
  ${admtool_dir}/output/metric_labels.cpp
  ${admtool_dir}/output/openmetrics_file.cpp
  ${admtool_dir}/output/openmetrics_text.cpp
  ${admtool_dir}/output/pair_columns.cpp
  ${admtool_dir}/output/replaced_file.cpp
  ${admtool_dir}/output/stage_diagram.cpp
  ${admtool_dir}/output/termination_watch.cpp
  ${admtool_dir}/output/text_table.cpp
  ${admtool_dir}/output/write_all.cpp
)
target_include_directories(admtool_analysis PUBLIC ${admtool_dir})
# The library's spelling of its lines, without the library.
target_link_libraries(admtool_analysis PUBLIC VemoADM_shared fmt::fmt nlohmann_json::nlohmann_json)

# Sound files and the test signal's names and peaks: libsndfile; the
# signal itself is the project's (testsignal/).
add_library(admtool_audio STATIC
  ${admtool_dir}/audio/burst_peaks.cpp
  ${admtool_dir}/audio/shape_names.cpp
  ${admtool_dir}/audio/sound_file.cpp
  ${admtool_dir}/audio/sound_file_reader.cpp
  ${admtool_dir}/audio/sound_file_writer.cpp
  ${admtool_dir}/audio/wav_header.cpp
  ${admtool_dir}/audio/wav_view.cpp
)
target_include_directories(admtool_audio PUBLIC ${admtool_dir})
target_link_libraries(admtool_audio PUBLIC vemo_testsignal VemoADM_headers fmt::fmt PRIVATE PkgConfig::SNDFILE)
