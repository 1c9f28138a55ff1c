#include "sim/stream_description.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace admtool {
namespace {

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

template <typename T>
bool ParseNumber(std::string_view text, T &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ParseDelay(std::string_view text, StageDelay &delay, std::string &error)
{
    if (text == "0") {
        delay = StageDelay{};
        return true;
    }
    if (EndsWith(text, "ms") && ParseNumber(text.substr(0, text.size() - 2), delay.value)) {
        delay.in_frames = false;
    } else if (EndsWith(text, "f") && ParseNumber(text.substr(0, text.size() - 1), delay.value)) {
        delay.in_frames = true;
    } else {
        error = fmt::format("delay '{}' is not a number with a unit, ms or f (frames)", text);
        return false;
    }
    if (!std::isfinite(delay.value)) {
        error = fmt::format("delay '{}' is not a finite number", text);
        return false;
    }
    if (delay.value < 0.0) {
        error = fmt::format("delay '{}' is negative", text);
        return false;
    }
    return true;
}

bool ParseStageKey(std::string_view key, std::string_view value, StageDescription &stage, std::string &error)
{
    if (key == "gain") {
        const std::string_view number = EndsWith(value, "dB") ? value.substr(0, value.size() - 2) : value;
        if (ParseNumber(number, stage.gain_db) && stage.gain_db >= -120.0 && stage.gain_db <= 40.0) {
            return true;
        }
        error = fmt::format("gain '{}' is not a level from -120dB to 40dB", value);
        return false;
    }
    int number = 0;
    if (key == "rate") {
        if (ParseNumber(value, number) && number >= 1000 && number <= 768'000) {
            stage.rate_hz = number;
            return true;
        }
        error = fmt::format("rate '{}' is not a sample rate from 1000 to 768000 Hz", value);
        return false;
    }
    if (key == "buffer") {
        if (ParseNumber(value, number) && number >= 1) {
            stage.buffer_frames = number;
            return true;
        }
        error = fmt::format("buffer '{}' is not a positive number of frames", value);
        return false;
    }
    if (key == "format") {
        stage.format = vemo_signal::FindSampleFormat(value);
        if (stage.format != nullptr) {
            return true;
        }
        error = fmt::format("format '{}' is not one of {}", value, vemo_signal::SampleFormatList());
        return false;
    }
    error = fmt::format("unknown key '{}' (gain, rate, format, buffer)", key);
    return false;
}

bool ParseStage(std::string_view text, StageDescription &stage, std::string &error)
{
    const std::vector<std::string_view> parts = Split(text, '/');
    const size_t equals = parts[0].find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected STAGE=DELAY";
        return false;
    }
    stage.name = std::string(parts[0].substr(0, equals));
    if (!ParseDelay(parts[0].substr(equals + 1), stage.delay, error)) {
        return false;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t at = parts[i].find('=');
        if (at == std::string_view::npos) {
            error = fmt::format("'{}' is not KEY=VALUE", parts[i]);
            return false;
        }
        if (!ParseStageKey(parts[i].substr(0, at), parts[i].substr(at + 1), stage, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<StreamDescription> ParseStreamText(std::string_view text, std::string &error)
{
    const size_t colon = text.find(':');
    StreamDescription stream;
    if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), stream.handle)) {
        error = fmt::format("stream '{}': expected HANDLE:STAGE=DELAY[,STAGE=DELAY...] with a decimal io handle",
                            text);
        return std::nullopt;
    }
    for (const std::string_view part : Split(text.substr(colon + 1), ',')) {
        StageDescription stage;
        std::string stage_error;
        if (!ParseStage(part, stage, stage_error)) {
            error = fmt::format("stream '{}': stage '{}': {}", text, part, stage_error);
            return std::nullopt;
        }
        stream.stages.push_back(std::move(stage));
    }
    return stream;
}

namespace {

using json = nlohmann::json;

bool StageFromJson(const json &in, StageDescription &stage, std::string &error)
{
    if (!in.is_object() || !in.contains("name") || !in["name"].is_string()) {
        error = "needs a \"name\"";
        return false;
    }
    stage.name = in["name"].get<std::string>();
    for (const auto &[key, value] : in.items()) {
        const bool number = value.is_number();
        if (key == "name") {
            continue;
        }
        if ((key == "delay_ms" || key == "delay_frames") && number && value.get<double>() >= 0.0) {
            stage.delay = StageDelay{value.get<double>(), key == "delay_frames"};
        } else if (key == "gain_db" && number) {
            if (!ParseStageKey("gain", value.dump(), stage, error)) {
                return false;
            }
        } else if ((key == "rate_hz" || key == "buffer_frames") && value.is_number_integer()) {
            if (!ParseStageKey(key == "rate_hz" ? "rate" : "buffer", value.dump(), stage, error)) {
                return false;
            }
        } else if (key == "format" && (value.is_string() || value.is_number_integer())) {
            if (!ParseStageKey("format", value.is_string() ? value.get<std::string>() : value.dump(), stage, error)) {
                return false;
            }
        } else {
            error = fmt::format("\"{}\": {} is not a known key with a valid value (delay_ms, delay_frames, gain_db, "
                                "rate_hz, format, buffer_frames)",
                                key, value.dump());
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<StreamDescription>> ReadStreamFile(const std::string &path, std::string &error,
                                                             bool &unreadable)
{
    std::ifstream file(path);
    unreadable = !file;
    if (unreadable) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const json root = json::parse(file, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("streams") || !root["streams"].is_array()) {
        error = path + ": expected JSON {\"streams\": [...]}";
        return std::nullopt;
    }
    std::vector<StreamDescription> streams;
    for (size_t s = 0; s < root["streams"].size(); ++s) {
        const json &in = root["streams"][s];
        StreamDescription stream;
        if (!in.is_object() || !in.contains("handle") || !in["handle"].is_number_integer() ||
            !in.contains("stages") || !in["stages"].is_array()) {
            error = fmt::format("{}: streams[{}] needs an integer \"handle\" and a \"stages\" array", path, s);
            return std::nullopt;
        }
        stream.handle = in["handle"].get<int32_t>();
        if (in.contains("channels")) {
            if (!in["channels"].is_number_integer() || in["channels"].get<int>() < 1 || in["channels"].get<int>() > 32) {
                error = fmt::format("{}: streams[{}].channels must be 1 to 32", path, s);
                return std::nullopt;
            }
            stream.channels = in["channels"].get<int>();
        }
        for (size_t i = 0; i < in["stages"].size(); ++i) {
            StageDescription stage;
            std::string stage_error;
            if (!StageFromJson(in["stages"][i], stage, stage_error)) {
                error = fmt::format("{}: streams[{}].stages[{}]: {}", path, s, i, stage_error);
                return std::nullopt;
            }
            stream.stages.push_back(std::move(stage));
        }
        streams.push_back(std::move(stream));
    }
    return streams;
}

std::string CheckStreams(const std::vector<StreamDescription> &streams)
{
    std::set<int32_t> handles;
    for (const auto &stream : streams) {
        if (!handles.insert(stream.handle).second) {
            return fmt::format("io handle {} is described twice", stream.handle);
        }
        if (stream.stages.size() < 2) {
            return fmt::format("handle {}: a stream needs at least two stages to measure a delay", stream.handle);
        }
        std::set<std::string> names;
        for (const auto &stage : stream.stages) {
            if (!names.insert(stage.name).second) {
                return fmt::format("handle {}: stage '{}' appears twice", stream.handle, stage.name);
            }
        }
        if (stream.stages.front().delay.value != 0.0) {
            return fmt::format("handle {}: the first stage, '{}', is where delays are counted from; its delay must be 0",
                               stream.handle, stream.stages.front().name);
        }
    }
    return {};
}

} // namespace admtool
