#include "sim/stream_description.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "channel_limit.h"
#include "rate_limit.h"

namespace admtool {
namespace {

// Keeps empty pieces: "a,,b" gives three parts and an empty text gives one, so parts[0] is there
// for every input. The parts are views into `text`, whose characters must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// The whole text must be the number: from_chars stops at the x of "480x" without an error, so
// `end` is compared too. Leading spaces and a plus sign are refused. `value` may already be
// overwritten when this returns false.
template <typename T>
bool ParseNumber(std::string_view text, T &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The strict > wants something in front of the suffix, so a bare "ms" does not match.
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Result<StageDelay> ParseDelay(std::string_view text)
{
    StageDelay delay;
    // Zero is the same in either unit, so it may go without one.
    if (text == "0") {
        return delay;
    }
    if (EndsWith(text, "ms") && ParseNumber(text.substr(0, text.size() - 2), delay.value)) {
        delay.in_frames = false;
    } else if (EndsWith(text, "f") && ParseNumber(text.substr(0, text.size() - 1), delay.value)) {
        delay.in_frames = true;
    } else {
        return UsageError(fmt::format("delay '{}' is not a number with a unit, ms or f (frames)", text));
    }
    // from_chars reads "inf" and "nan" as doubles, so "infms" gets this far, and a NaN would pass
    // the < 0.0 test below.
    if (!std::isfinite(delay.value)) {
        return UsageError(fmt::format("delay '{}' is not a finite number", text));
    }
    if (delay.value < 0.0) {
        return UsageError(fmt::format("delay '{}' is negative", text));
    }
    return delay;
}

Status ParseStageKey(std::string_view key, std::string_view value, StageDescription &stage)
{
    if (key == "gain") {
        const std::string_view number = EndsWith(value, "dB") ? value.substr(0, value.size() - 2) : value;
        // NaN fails both comparisons.
        if (ParseNumber(number, stage.gain_db) && stage.gain_db >= -120.0 && stage.gain_db <= 40.0) {
            return Done{};
        }
        return UsageError(fmt::format("gain '{}' is not a level from -120dB to 40dB", value));
    }
    int number = 0;
    if (key == "rate") {
        if (ParseNumber(value, number) && IsToolRate(number)) {
            stage.rate_hz = number;
            return Done{};
        }
        return UsageError(fmt::format("rate '{}' is not a sample rate from {} to {} Hz", value, kMinRateHz, kMaxRateHz));
    }
    if (key == "buffer") {
        if (ParseNumber(value, number) && number >= 1 && number <= kMostSimulatedBufferFrames) {
            stage.buffer_frames = number;
            return Done{};
        }
        return UsageError(
            fmt::format("buffer '{}' is not a number of frames from 1 to {}", value, kMostSimulatedBufferFrames));
    }
    if (key == "format") {
        stage.format = vemo_signal::FindSampleFormat(value);
        if (stage.format != nullptr) {
            return Done{};
        }
        return UsageError(fmt::format("format '{}' is not one of {}", value, vemo_signal::SampleFormatList()));
    }
    return UsageError(fmt::format("unknown key '{}' (gain, rate, format, buffer)", key));
}

// Splits at '/' first, then each piece at its first '=': "hal=35ms/gain=-6dB" gives the name hal,
// a delay of 35 ms and a gain of -6. A repeated key overwrites the earlier value.
Result<StageDescription> ParseStage(std::string_view text)
{
    const std::vector<std::string_view> parts = Split(text, '/');
    const size_t equals = parts[0].find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return UsageError("expected STAGE=DELAY");
    }
    StageDescription stage;
    stage.name = std::string(parts[0].substr(0, equals));
    const auto delay = ParseDelay(parts[0].substr(equals + 1));
    if (!delay) {
        return delay.error();
    }
    stage.delay = *delay;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t at = parts[i].find('=');
        if (at == std::string_view::npos) {
            return UsageError(fmt::format("'{}' is not KEY=VALUE", parts[i]));
        }
        if (Status parsed = ParseStageKey(parts[i].substr(0, at), parts[i].substr(at + 1), stage); !parsed) {
            return parsed.error();
        }
    }
    return stage;
}

} // namespace

// The handle ends at the first colon and commas separate the stages. "13:" still yields one empty
// piece, which ParseStage rejects, so a stream that parses has at least one stage. Its channels
// stay unset, as this form has no place for them.
Result<StreamDescription> ParseStreamText(std::string_view text)
{
    const size_t colon = text.find(':');
    StreamDescription stream;
    if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), stream.handle)) {
        return UsageError(
            fmt::format("stream '{}': expected HANDLE:STAGE=DELAY[,STAGE=DELAY...] with a decimal io handle", text));
    }
    for (const std::string_view part : Split(text.substr(colon + 1), ',')) {
        auto stage = ParseStage(part);
        if (!stage) {
            return UsageError(fmt::format("stream '{}': stage '{}': {}", text, part, stage.error().message));
        }
        stream.stages.push_back(std::move(*stage));
    }
    return stream;
}

namespace {

using json = nlohmann::json;

Result<StageDescription> StageFromJson(const json &in)
{
    if (!in.is_object() || !in.contains("name") || !in["name"].is_string()) {
        return UsageError("needs a \"name\"");
    }
    StageDescription stage;
    stage.name = in["name"].get<std::string>();
    // The library takes the name as a C string, which a NUL would cut short.
    if (stage.name.find('\0') != std::string::npos) {
        return UsageError("the name holds a NUL byte");
    }
    for (const auto &[key, value] : in.items()) {
        const bool number = value.is_number();
        if (key == "name") {
            continue;
        }
        Status parsed = Done{};
        if ((key == "delay_ms" || key == "delay_frames") && number && value.get<double>() >= 0.0) {
            stage.delay = StageDelay{value.get<double>(), key == "delay_frames"};
        } else if (key == "gain_db" && number) {
            parsed = ParseStageKey("gain", value.dump(), stage);
        } else if ((key == "rate_hz" || key == "buffer_frames") && value.is_number_integer()) {
            parsed = ParseStageKey(key == "rate_hz" ? "rate" : "buffer", value.dump(), stage);
        } else if (key == "format" && (value.is_string() || value.is_number_integer())) {
            parsed = ParseStageKey("format", value.is_string() ? value.get<std::string>() : value.dump(), stage);
        } else {
            parsed = UsageError(fmt::format("\"{}\": {} is not a known key with a valid value (delay_ms, delay_frames, "
                                            "gain_db, rate_hz, format, buffer_frames)",
                                            key, value.dump()));
        }
        if (!parsed) {
            return parsed.error();
        }
    }
    return stage;
}

// The file's bytes; a directory or a read that fails is an input error.
Result<std::string> ReadWhole(const std::string &path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return InputError("cannot read " + path + ": " + std::generic_category().message(errno));
    }
    std::string text;
    char chunk[4096];
    for (size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
        text.append(chunk, got);
    }
    if (std::ferror(file.get()) != 0) {
        return InputError("cannot read " + path + ": " + std::generic_category().message(errno));
    }
    return text;
}

bool IsIoHandle(const json &value)
{
    return value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t{INT32_MAX}
                                      : value.is_number_integer() && value.get<int64_t>() >= INT32_MIN &&
                                            value.get<int64_t>() <= INT32_MAX;
}

} // namespace

Result<std::vector<StreamDescription>> ReadStreamFile(const std::string &path)
{
    const Result<std::string> text = ReadWhole(path);
    if (!text) {
        return text.error();
    }
    const json root = json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("streams") || !root["streams"].is_array()) {
        return UsageError(path + ": expected JSON {\"streams\": [...]}");
    }
    std::vector<StreamDescription> streams;
    for (size_t s = 0; s < root["streams"].size(); ++s) {
        const json &in = root["streams"][s];
        StreamDescription stream;
        if (!in.is_object() || !in.contains("handle") || !in["handle"].is_number_integer() ||
            !in.contains("stages") || !in["stages"].is_array()) {
            return UsageError(fmt::format("{}: streams[{}] needs an integer \"handle\" and a \"stages\" array", path, s));
        }
        if (!IsIoHandle(in["handle"])) {
            return UsageError(fmt::format("{}: streams[{}].handle {} is not an io handle ({} to {})", path, s,
                                          in["handle"].dump(), INT32_MIN, INT32_MAX));
        }
        stream.handle = in["handle"].get<int32_t>();
        if (in.contains("channels")) {
            if (!in["channels"].is_number_integer() || in["channels"].get<int>() < 1 ||
                in["channels"].get<int>() > kMaxChannels) {
                return UsageError(fmt::format("{}: streams[{}].channels must be 1 to {}", path, s, kMaxChannels));
            }
            stream.channels = in["channels"].get<int>();
        }
        for (size_t i = 0; i < in["stages"].size(); ++i) {
            auto stage = StageFromJson(in["stages"][i]);
            if (!stage) {
                return UsageError(fmt::format("{}: streams[{}].stages[{}]: {}", path, s, i, stage.error().message));
            }
            stream.stages.push_back(std::move(*stage));
        }
        streams.push_back(std::move(stream));
    }
    return streams;
}

// Needs the complete set, since handles are compared across streams; an empty set passes. Delays
// that decrease along a chain are not looked for here.
Status CheckStreams(const std::vector<StreamDescription> &streams)
{
    std::set<int32_t> handles;
    for (const auto &stream : streams) {
        if (!handles.insert(stream.handle).second) {
            return UsageError(fmt::format("io handle {} is described twice", stream.handle));
        }
        if (stream.stages.size() < 2) {
            return UsageError(
                fmt::format("handle {}: a stream needs at least two stages to measure a delay", stream.handle));
        }
        std::set<std::string> names;
        for (const auto &stage : stream.stages) {
            if (!names.insert(stage.name).second) {
                return UsageError(fmt::format("handle {}: stage '{}' appears twice", stream.handle, stage.name));
            }
        }
        // front() relies on the size check above. The unit does not matter, as 0 ms and 0 frames
        // are the same instant.
        if (stream.stages.front().delay.value != 0.0) {
            return UsageError(fmt::format(
                "handle {}: the first stage, '{}', is where delays are counted from; its delay must be 0", stream.handle,
                stream.stages.front().name));
        }
    }
    return Done{};
}

} // namespace admtool
