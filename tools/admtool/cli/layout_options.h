// The options of a stream's layout that several subcommands take, each
// declared once: the container, the sample format, the rate and the
// channels, with the whole tool's limits.
#ifndef ADMTOOL_CLI_LAYOUT_OPTIONS_H
#define ADMTOOL_CLI_LAYOUT_OPTIONS_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "audio/sound_file.h"
#include "sample_format.h"

namespace admtool {

// --type: the container by name, overriding the file's extension.
CLI::Option *AddContainerOption(CLI::App &app, std::optional<Container> &container);

// --format with the eleven codes by name or number; `format` points into SampleFormats().
CLI::Option *AddSampleFormatOption(CLI::App &app, const std::string &name, const vemo_signal::SampleFormat *&format,
                                   const std::string &description);

// --rate in Hz, within kMinRateHz to kMaxRateHz.
CLI::Option *AddRateOption(CLI::App &app, int &rate_hz, const std::string &description);

// --channels, 1 to kMaxChannels.
CLI::Option *AddChannelsOption(CLI::App &app, int &channels, const std::string &description);

} // namespace admtool

#endif
