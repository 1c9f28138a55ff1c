#include "log/stage_tag.h"

#include <charconv>

namespace admtool {

std::string StageTag::Text() const { return "handle=" + std::to_string(handle) + ":" + stage; }

std::optional<StageTag> ParseStageTag(std::string_view text)
{
    constexpr std::string_view kHandle = "handle=";
    if (text.substr(0, kHandle.size()) != kHandle) {
        return std::nullopt;
    }
    StageTag tag;
    const char *end = text.data() + text.size();
    const auto [colon, error] = std::from_chars(text.data() + kHandle.size(), end, tag.handle);
    if (error != std::errc() || colon == end || *colon != ':') {
        return std::nullopt;
    }
    tag.stage.assign(colon + 1, end);
    return tag;
}

} // namespace admtool
