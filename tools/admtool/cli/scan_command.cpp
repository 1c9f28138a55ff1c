#include "cli/scan_command.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/sound_file_reader.h"
#include "cli/command_error.h"
#include "cli/exit_status.h"
#include "cli/name_choice.h"
#include "cli/print_results.h"
#include "cli/test_signal_options.h"
#include "output/json_schema.h"
#include "output/number_text.h"
#include "output/text_table.h"
#include "sim/offline_scan.h"
#include "sim/stage_plan.h"

namespace admtool {
namespace {

double PeakDbfs(int16_t peak)
{
    return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -std::numeric_limits<double>::infinity();
}

std::string ScanJson(const ScanOptions &options, const SoundFileReader &reader, const ScanResult &result)
{
    using json = nlohmann::ordered_json;
    json bursts = json::array();
    for (size_t i = 0; i < result.bursts.size(); ++i) {
        const ScannedBurst &b = result.bursts[i];
        bursts.push_back({{"burst", i + 1},
                          {"peak_frame", b.file_frame},
                          {"peak_s", static_cast<double>(b.file_frame) / reader.RateHz()},
                          {"buffer", b.buffer},
                          {"frame_in_buffer", b.frame_in_buffer},
                          {"peak", b.peak},
                          {"reported", b.reported}});
    }
    const json out = {{"schema", kJsonSchema},
                      {"file", options.path},
                      {"rate_hz", reader.RateHz()},
                      {"channels", reader.Channels()},
                      {"format", reader.Format().name},
                      {"buffer_frames", options.buffer_frames},
                      {"zero_threshold", std::max(1, options.zero_threshold)},
                      {"buffers", result.buffers},
                      {"frames", result.frames},
                      {"declared_frames", reader.DeclaredFrames() ? json(*reader.DeclaredFrames()) : json()},
                      {"library_errors", result.library_errors},
                      {"bursts", std::move(bursts)}};
    return out.dump(2) + "\n";
}

std::string ScanTable(const ScanOptions &options, const SoundFileReader &reader, const ScanResult &result)
{
    const std::string channels = CountText(static_cast<size_t>(reader.Channels()), "channel");
    std::string out = fmt::format("scan {}: {} Hz, {}, read as {}, {} of {} frames, zero threshold {}\n",
                                  options.path, reader.RateHz(), channels, reader.Format().name,
                                  CountText(result.buffers, "buffer"), options.buffer_frames,
                                  std::max(1, options.zero_threshold));
    for (const auto &error : result.library_errors) {
        out += "library error: " + error + "\n";
    }
    if (result.bursts.empty()) {
        return out + "no detection\n";
    }
    TextTable table({{"burst", Align::kRight},
                     {"peak_frame", Align::kRight},
                     {"peak_s", Align::kRight},
                     {"buffer", Align::kRight},
                     {"frame_in_buffer", Align::kRight},
                     {"peak", Align::kRight},
                     {"peak_dbfs", Align::kRight},
                     {"reported", Align::kLeft}});
    for (size_t i = 0; i < result.bursts.size(); ++i) {
        const ScannedBurst &b = result.bursts[i];
        table.AddRow({std::to_string(i + 1), std::to_string(b.file_frame),
                      fmt::format("{:.6f}", static_cast<double>(b.file_frame) / reader.RateHz()),
                      std::to_string(b.buffer), std::to_string(b.frame_in_buffer), std::to_string(b.peak),
                      fmt::format("{:.2f}", PeakDbfs(b.peak)), b.reported});
    }
    return out + table.Render();
}

} // namespace

CLI::App *AddScanCommand(CLI::App &parent, ScanOptions &options)
{
    CLI::App *app = parent.add_subcommand(
        "scan", "Run a WAV, FLAC or raw file through a detector and list where it finds each burst's peak.");
    app->footer(std::string("Checks that a test signal will be detected with a given zero threshold. The file is\n"
                            "cut into host buffers and followed by enough silence for a last burst to be reported.\n"
                            "No burst found, or a file shorter than its header states, fails. ") +
                kExitStatusHelp);
    app->add_option("file", options.path, "The file; .wav and .flac through libsndfile, anything else raw")
        ->type_name("FILE")
        ->required();
    app->add_option_function<Container>(
           "--type", [&options](Container container) { options.container = container; },
           "Container, overriding the extension")
        ->transform(NameChoice(ContainerNames()));
    app->add_option("--threshold", options.zero_threshold,
                    "Zero threshold: |sample| <= LEVEL is silence (default: unset, the library's 1)")
        ->type_name("LEVEL")
        ->check(CLI::Range(1, 32767));
    app->add_option("--buffer", options.buffer_frames,
                    fmt::format("Frames per host buffer (at most {} bytes)", kMaxBufferBytes))
        ->type_name("FRAMES")
        ->check(CLI::Range(size_t{1}, kMaxBufferBytes))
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
    app->add_flag("--json", options.json, fmt::format("Print the bursts as JSON (schema {})", kJsonSchema));
    return app;
}

int RunScan(const ScanOptions &options)
{
    const Container container = options.container.value_or(ContainerFromPath(options.path));
    const RawLayout raw{options.format, options.rate_hz, options.channels};
    std::string error;
    const auto reader = SoundFileReader::Open(options.path, container, raw, error);
    if (!reader) {
        throw Failure(error);
    }
    const size_t frame_bytes = reader->Format().bytes * static_cast<size_t>(reader->Channels());
    if (frame_bytes * static_cast<size_t>(options.buffer_frames) > kMaxBufferBytes) {
        throw BadUsage(fmt::format("--buffer {}: at {} bytes per frame the library takes at most {} frames",
                                   options.buffer_frames, frame_bytes, kMaxBufferBytes / frame_bytes));
    }
    const ScanResult result = ScanFile(*reader, options.buffer_frames, options.zero_threshold);
    const std::string text = options.json ? ScanJson(options, *reader, result) : ScanTable(options, *reader, result);
    PrintResults(text);
    const std::optional<int64_t> declared = reader->DeclaredFrames();
    if (declared && result.frames < *declared) {
        throw Failure(fmt::format("{} holds {} of the {} frames its header states: the file is cut short; the "
                                  "bursts above are those in the frames present",
                                  options.path, result.frames, *declared));
    }
    if (!reader->ReadError().empty()) {
        throw Failure(fmt::format("cannot read {}: {}", options.path, reader->ReadError()));
    }
    return result.bursts.empty() || !result.library_errors.empty() ? kExitFailed : kExitSuccess;
}

} // namespace admtool
