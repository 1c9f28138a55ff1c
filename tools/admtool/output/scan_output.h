// The table and the JSON (schema 1) of `scan`; the JSON layout is in
// tools/admtool/README.md and keeps its names across versions.
#ifndef ADMTOOL_OUTPUT_SCAN_OUTPUT_H
#define ADMTOOL_OUTPUT_SCAN_OUTPUT_H

#include <cstdint>
#include <optional>
#include <string>

#include "sim/offline_scan.h"

namespace admtool {

struct ScanFacts {
    std::string path;
    std::string container;    // "wav", "flac", "raw"
    std::string file_format;  // what the file holds
    std::string format;       // what the detector was handed
    int rate_hz = 0;
    int channels = 0;
    int buffer_frames = 0;
    int zero_threshold = 1;
    std::optional<uint64_t> declared_frames;
};

std::string ScanTable(const ScanFacts &facts, const ScanResult &result);
std::string ScanJson(const ScanFacts &facts, const ScanResult &result);

} // namespace admtool

#endif
