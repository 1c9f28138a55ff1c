// The channel limit of the whole tool, so that what one command writes or
// simulates another takes: signal files, scanned files, simulated streams.
#ifndef ADMTOOL_CHANNEL_LIMIT_H
#define ADMTOOL_CHANNEL_LIMIT_H

namespace admtool {

constexpr int kMaxChannels = 32;

} // namespace admtool

#endif
