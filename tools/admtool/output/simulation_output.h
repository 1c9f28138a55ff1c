// The table and the JSON (schema 1) of `simulate`; the JSON layout is in
// tools/admtool/README.md and keeps its names across versions.
#ifndef ADMTOOL_OUTPUT_SIMULATION_OUTPUT_H
#define ADMTOOL_OUTPUT_SIMULATION_OUTPUT_H

#include <string>

#include "sim/simulation_verdict.h"

namespace admtool {

struct SimulationFacts {
    std::string clock;  // "virtual" or "real"
    size_t streams = 0;
    size_t stages = 0;
    size_t bursts = 0;
    double tolerance_ms = 0.0;
};

std::string SimulationTable(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict);
std::string SimulationJson(const SimulationFacts &facts, const MatchedRun &run, const SimulationVerdict &verdict);

} // namespace admtool

#endif
