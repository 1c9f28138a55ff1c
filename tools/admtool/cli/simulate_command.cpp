#include "cli/simulate_command.h"

#include "cli/exit_status.h"
#include "sim/stream_description.h"

namespace admtool {

const std::vector<std::string> kDefaultStreams = {
    "13:render=0ms,effect=5ms,mixer=20ms,hal=35ms",
    "21:render=0ms/rate=44100,resample=10ms/rate=48000,mixer=12ms/format=f32,hal=30ms/format=s24/buffer=240",
};

namespace {

const CLI::Validator kStream(
    [](const std::string &text) {
        std::string error;
        return ParseStreamText(text, error) ? std::string() : error;
    },
    "");

const CLI::Validator kTimeOfDay(
    [](const std::string &text) {
        const bool ok = (text.size() == 8 || (text.size() == 12 && text[8] == '.')) && text[2] == ':' &&
                        text[5] == ':' && text.substr(0, 2) < "24" && text.substr(3, 2) < "60" &&
                        text.substr(6, 2) < "60";
        return ok ? std::string() : "expected HH:MM:SS or HH:MM:SS.mmm, got '" + text + "'";
    },
    "");

} // namespace

CLI::App *AddSimulateCommand(CLI::App &parent, SimulateOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "simulate", "Pass the test signal through simulated stages, measure their delays with the library.");
    std::string defaults;
    for (const auto &stream : kDefaultStreams) {
        defaults += "  --stream '" + stream + "'\n";
    }
    app->footer("Each stage's buffers go through ADMDetect as a host would call it (EnableADM first,\n"
                "DisableADMByHandle at the end). Without --stream or --chain the streams are:\n" +
                defaults + kExitStatusHelp + " Status 1 also when a delay is off by more than the tolerance.");

    const std::string chains = "Chains";
    auto *stream = app->add_option("--stream", options.streams,
                                   "A stream, repeatable: HANDLE:STAGE=DELAY[/KEY=VALUE...][,STAGE=DELAY...]; DELAY "
                                   "in ms (20ms) or frames at the stage's rate (960f), counted from the first stage; "
                                   "keys gain (dB), rate (Hz, resamples), format, buffer (frames)")
                       ->type_name("STREAM")
                       ->check(kStream)
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                       ->group(chains);
    app->add_option("--chain", options.chain_path, "The streams as a JSON file (see README)")
        ->type_name("FILE.json")
        ->check(CLI::ExistingFile)
        ->excludes(stream)
        ->group(chains);
    app->add_option("--rate", options.rate_hz, "Sample rate of a stream's first stage in Hz")
        ->type_name("HZ")
        ->check(CLI::Range(1000, 768'000))
        ->capture_default_str()
        ->group(chains);
    app->add_option("--channels", options.channels, "Channels of every stream")
        ->check(CLI::Range(1, 32))
        ->capture_default_str()
        ->group(chains);
    AddSampleFormatOption(*app, "--format", options.format, "Sample format of stages without their own")
        ->group(chains);
    app->add_option("--buffer", options.buffer_frames, "Buffer size of stages without their own, in frames")
        ->type_name("FRAMES")
        ->check(CLI::Range(1, 15360))
        ->capture_default_str()
        ->group(chains);

    const std::string run = "Run";
    app->add_option("--clock", options.clock,
                    "real: each buffer at its time on the wall clock; virtual: a simulated wall clock set to each "
                    "buffer's time, exact and as fast as the machine goes")
        ->check(CLI::IsMember({"real", "virtual"}))
        ->capture_default_str()
        ->group(run);
    app->add_option("--start", options.start, "Time of day (UTC+8, as logged) at which the virtual clock starts")
        ->type_name("HH:MM:SS[.mmm]")
        ->check(kTimeOfDay)
        ->capture_default_str()
        ->group(run);
    app->add_option("--threshold", options.zero_threshold,
                    "Zero threshold set through audio.latencymeas.zerothreshold (default: unset, the library's 1)")
        ->type_name("LEVEL")
        ->check(CLI::Range(1, 32767))
        ->group(run);
    app->add_option("--tolerance", options.tolerance_ms,
                    "Largest accepted |measured - expected| per burst in ms (default: 1.01 with the virtual clock, "
                    "the 1 ms time-of-day resolution plus the 0.01 ms of two rounded offsets; 2 in real time, where "
                    "the library reads the clock a little after the buffer is handed over; the expected delay then "
                    "includes how late the host handed over the buffers holding the peaks)")
        ->type_name("MS")
        ->check(CLI::Range(0.0, 10'000.0))
        ->group(run);
    app->add_option("--log", options.log_path, "Also write the library's log lines to this file, for analyze")
        ->type_name("FILE")
        ->group(run);
    app->add_flag("--json", options.json, "Print the result as JSON (schema 1)")->group(run);
    app->add_flag("--no-progress", options.no_progress, "No progress line (there is none when stderr is no terminal)")
        ->group(run);

    options.signal.schedule.bursts = 5;
    AddTestSignalOptions(*app, options.signal);
    return app;
}

} // namespace admtool
