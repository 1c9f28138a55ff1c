// The library's name for one (io handle, stage) pair: "handle=13:render".
#ifndef ADMTOOL_LOG_STAGE_TAG_H
#define ADMTOOL_LOG_STAGE_TAG_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace admtool {

struct StageTag {
    int32_t handle = 0;
    std::string stage;

    std::string Text() const;
    bool operator==(const StageTag &other) const { return handle == other.handle && stage == other.stage; }
};

std::optional<StageTag> ParseStageTag(std::string_view text);

} // namespace admtool

#endif
