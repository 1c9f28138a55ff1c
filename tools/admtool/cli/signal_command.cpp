#include "cli/signal_command.h"

#include "cli/exit_status.h"

namespace admtool {

CLI::App *AddSignalCommand(CLI::App &parent, SignalCommandOptions &options)
{
    CLI::App *app = parent.add_subcommand("signal", "Write a test signal file: bursts at a period in silence.");
    app->footer(std::string("Prints where each burst's peak lies, as the detector will see it. ") + kExitStatusHelp);
    app->add_option("file", options.path, "Output file; .wav and .flac through libsndfile, anything else raw")
        ->type_name("FILE")
        ->required();
    app->add_option("--type", options.container, "Container, overriding the extension")
        ->check(CLI::IsMember({"wav", "flac", "raw"}));
    AddSampleFormatOption(*app, "--format", options.format,
                          "Sample format; WAV holds s16, u8, s24, s32, f32, FLAC s16, s24, raw all");
    app->add_option("--rate", options.rate_hz, "Sample rate in Hz")
        ->type_name("HZ")
        ->check(CLI::Range(1000, 768'000))
        ->capture_default_str();
    app->add_option("--channels", options.channels, "Channels, each holding the same signal")
        ->check(CLI::Range(1, 32))
        ->capture_default_str();
    app->add_flag("--json", options.json, "Print the burst table as JSON (schema 1)");
    AddTestSignalOptions(*app, options.signal);
    return app;
}

} // namespace admtool
