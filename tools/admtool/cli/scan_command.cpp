#include "cli/scan_command.h"

#include "cli/exit_status.h"
#include "cli/test_signal_options.h"

namespace admtool {

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "scan", "Run a WAV, FLAC or raw file through a detector and list where it finds each burst's peak.");
    app->footer(std::string("Checks that a test signal will be detected with a given zero threshold. The file is\n"
                            "cut into host buffers and followed by enough silence for a last burst to be reported.\n"
                            "No burst found fails. ") +
                kExitStatusHelp);
    app->add_option("file", options.path, "The file; .wav and .flac through libsndfile, anything else raw")
        ->type_name("FILE")
        ->required()
        ->check(CLI::ExistingFile);
    app->add_option("--type", options.container, "Container, overriding the extension")
        ->check(CLI::IsMember({"wav", "flac", "raw"}));
    app->add_option("--threshold", options.zero_threshold,
                    "Zero threshold: |sample| <= LEVEL is silence (default: unset, the library's 1)")
        ->type_name("LEVEL")
        ->check(CLI::Range(1, 32767));
    app->add_option("--buffer", options.buffer_frames, "Frames per host buffer (at most 15360 bytes)")
        ->type_name("FRAMES")
        ->check(CLI::Range(1, 15360))
        ->capture_default_str();
    const std::string raw = "Raw files";
    AddSampleFormatOption(*app, "--format", options.format, "Sample format of a raw file")->group(raw);
    app->add_option("--rate", options.rate_hz, "Sample rate of a raw file in Hz")
        ->type_name("HZ")
        ->check(CLI::Range(1000, 768'000))
        ->capture_default_str()
        ->group(raw);
    app->add_option("--channels", options.channels, "Channels of a raw file")
        ->check(CLI::Range(1, 32))
        ->capture_default_str()
        ->group(raw);
    app->add_flag("--json", options.json, "Print the bursts as JSON (schema 1)");
    return app;
}

} // namespace admtool
