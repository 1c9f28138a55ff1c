// `admtool analyze --follow`: one log read as it is written, each burst's
// delays printed as soon as the burst is complete, the usual report at the
// end of the input or on SIGINT, SIGTERM or SIGHUP.
#ifndef ADMTOOL_CLI_ANALYZE_FOLLOW_H
#define ADMTOOL_CLI_ANALYZE_FOLLOW_H

#include "cli/analyze_command.h"

namespace admtool {

// Each stream keeps this many bursts for the report at the end; a run that
// goes on longer reports the latest ones and says how many it dropped.
constexpr size_t kFollowKeptBursts = 100'000;
// As many io handles, and stages of each, are kept: beyond them the one
// heard from least recently is dropped, so that a log of ever new handles
// or stage names cannot take all memory. A device runs a few streams of a
// few stages at a time.
constexpr size_t kFollowKeptStreams = 64;
constexpr size_t kFollowKeptStages = 64;

Result<Outcome> FollowLog(const AnalyzeOptions &options);

} // namespace admtool

#endif
