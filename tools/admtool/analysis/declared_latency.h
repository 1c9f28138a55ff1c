// The latency a PipeWire graph declares between the stages vemoadm-pw-tap
// read, from the tap's lines, beside the delay the audio shows.
#ifndef ADMTOOL_ANALYSIS_DECLARED_LATENCY_H
#define ADMTOOL_ANALYSIS_DECLARED_LATENCY_H

#include <optional>
#include <vector>

#include "log/stage_tag.h"
#include "log/tap_record_line.h"

namespace admtool {

// A measured delay further than this from the declared latency is flagged.
constexpr double kDeclaredToleranceMs = 1.0;

// The last line of each tapped stage, in the order the stages first came.
class DeclaredLatencies {
public:
    void Add(TapRecordLine record);
    const TapRecordLine *Find(const StageTag &tag) const;
    const std::vector<TapRecordLine> &Stages() const { return stages_; }

private:
    std::vector<TapRecordLine> stages_;
};

// What the graph declares from `from`'s port to `to`'s: PipeWire adds a
// node's latency to the input-direction latency of the ports after it and
// to the output-direction latency of the ports before it, so it is the
// growth of the one from `from` to `to` or the fall of the other, whichever
// is larger (a node may declare it one way only); minimum latencies. None
// when neither direction is declared at both ports.
std::optional<double> DeclaredBetweenMs(const TapRecordLine &from, const TapRecordLine &to);

} // namespace admtool

#endif
