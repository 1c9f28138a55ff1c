# A shared object built with this exports only what its headers mark for
# export (VEMO_ADM_EXPORT, PLATFORM_EXPORT); every other symbol, inline
# member functions included, stays inside it.
function(vemo_export_marked_only target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Puts symbols an executable defines into its dynamic symbol table, so that
# they interpose the ones libc or a stand-in would give the library: the
# seams of tests and simulations (a controllable clock, a failing print).
function(vemo_export_from_executable target)
  foreach(symbol IN LISTS ARGN)
    target_link_options(${target} PRIVATE LINKER:--export-dynamic-symbol=${symbol})
  endforeach()
endfunction()
