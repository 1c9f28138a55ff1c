/*
 * Turns a stage tag into its text and back, refusing text without the handle prefix, a number and
 * the separator.
 */
#include "log/stage_tag.h"

#include <charconv>

#include "log/detection_format.h"

namespace admtool {

std::string StageTag::Text() const { return AdmAudioDelayMeasurement::TagText(handle, stage); }

std::optional<StageTag> ParseStageTag(std::string_view text)
{
    if (text.substr(0, kTagHandlePrefix.size()) != kTagHandlePrefix) {
        return std::nullopt;
    }
    StageTag tag;
    const char *end = text.data() + text.size();
    const auto [separator, error] = std::from_chars(text.data() + kTagHandlePrefix.size(), end, tag.handle);
    // For "handle=13:render" the number stops at the colon; a number that runs to the end leaves
    // no separator to dereference.
    if (error != std::errc() || separator == end || *separator != kTagStageSeparator) {
        return std::nullopt;
    }
    tag.stage.assign(separator + 1, end);
    return tag;
}

} // namespace admtool
