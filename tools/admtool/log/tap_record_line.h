// Recognises the line vemoadm-pw-tap writes per stage of a PipeWire graph
// (any prefix may stand before it):
// "vemoadm-pw-tap: declared handle=N:STAGE rate_hz=R quantum_frames=Q xruns=X
//  input_min_ms=A input_max_ms=B output_min_ms=C output_max_ms=D process_ms=P target=TARGET"
// (one line), each latency a decimal or "none", the target the rest of the
// line. Logs already written are read by these texts, so they never change.
#ifndef ADMTOOL_LOG_TAP_RECORD_LINE_H
#define ADMTOOL_LOG_TAP_RECORD_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/stage_tag.h"

namespace admtool {

constexpr std::string_view kTapRecordMarker = "vemoadm-pw-tap: declared ";

// A latency PipeWire declares, in ms: nullopt where it declares none.
struct DeclaredRange {
    std::optional<double> min_ms;
    std::optional<double> max_ms;
};

struct TapRecordLine {
    StageTag tag;
    uint32_t rate_hz = 0;
    uint32_t quantum_frames = 0;
    uint64_t xruns = 0;
    DeclaredRange input;   // from the graph's sources to the port
    DeclaredRange output;  // from the port to the graph's sinks
    std::optional<double> process_ms;  // the port's node's own
    std::string target;
};

enum class TapLineKind {
    kRecord,     // `out` is filled
    kMalformed,  // holds the marker but does not parse
    kUnrelated,
};

TapLineKind ParseTapRecordLine(std::string_view line, TapRecordLine &out);

} // namespace admtool

#endif
