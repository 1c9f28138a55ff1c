// Stage tags as the library spells them, read back.
#include "log/stage_tag.h"

#include <gtest/gtest.h>

#include "pool/adm_pool.h"

namespace admtool {
namespace {

struct TagCase {
    int32_t handle;
    const char *stage;
};

class StageTagSpelling : public ::testing::TestWithParam<TagCase> {};

TEST_P(StageTagSpelling, IsThePoolsAndReadsBack)
{
    const TagCase &c = GetParam();
    const std::string pool = AdmAudioDelayMeasurement::PairTag(c.handle, c.stage).ToString();
    EXPECT_EQ(StageTag({c.handle, c.stage}).Text(), pool);
    const auto parsed = ParseStageTag(pool);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->handle, c.handle);
    EXPECT_EQ(parsed->stage, c.stage);
}

INSTANTIATE_TEST_SUITE_P(Tags, StageTagSpelling,
                         ::testing::Values(TagCase{13, "render"}, TagCase{0, ""}, TagCase{-2147483647 - 1, "a:b"},
                                           TagCase{2147483647, "with, Time=inside"}));

TEST(ParseStageTag, RefusesWhatIsNoTag)
{
    for (const char *text : {"render", "handle=:x", "handle=13", "handle=x:y", "Handle=13:x", " handle=13:x"}) {
        EXPECT_FALSE(ParseStageTag(text).has_value()) << text;
    }
}

} // namespace
} // namespace admtool
