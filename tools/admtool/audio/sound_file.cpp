/*
 * Maps file names to containers through one name table and tells which sample formats each
 * container can hold.
 */
#include "audio/sound_file.h"

namespace admtool {

const NameTable<Container> &ContainerNames()
{
    static const NameTable<Container> kNames = {
        {"wav", Container::kWav}, {"flac", Container::kFlac}, {"raw", Container::kRaw}};
    return kNames;
}

Container ContainerFromPath(const std::string &path)
{
    const size_t dot = path.rfind('.');
    // The match is case-sensitive, so take.WAV counts as raw, as does a path with no dot.
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (const auto &[name, container] : ContainerNames()) {
        if (extension == name) {
            return container;
        }
    }
    return Container::kRaw;
}

bool ContainerHolds(Container container, const vemo_signal::SampleFormat &format)
{
    const std::string_view name = format.name;
    switch (container) {
    case Container::kWav:
        // Compared by name, so iec61937 is refused although its samples are 16-bit words like s16.
        return name == "s16" || name == "u8" || name == "s24" || name == "s32" || name == "f32";
    case Container::kFlac:
        return name == "s16" || name == "s24";
    case Container::kRaw:
        break;
    }
    return true;
}

} // namespace admtool
