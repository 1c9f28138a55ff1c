#include "audio/sound_file.h"

namespace admtool {

std::optional<Container> ParseContainer(std::string_view name)
{
    if (name == "wav") {
        return Container::kWav;
    }
    if (name == "flac") {
        return Container::kFlac;
    }
    if (name == "raw") {
        return Container::kRaw;
    }
    return std::nullopt;
}

Container ContainerFromPath(const std::string &path)
{
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return ParseContainer(extension).value_or(Container::kRaw);
}

bool ContainerHolds(Container container, const SampleFormat &format)
{
    const std::string_view name = format.name;
    switch (container) {
    case Container::kWav:
        return name == "s16" || name == "u8" || name == "s24" || name == "s32" || name == "f32";
    case Container::kFlac:
        return name == "s16" || name == "s24";
    case Container::kRaw:
        break;
    }
    return true;
}

} // namespace admtool
