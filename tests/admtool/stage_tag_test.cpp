// Stage tags as the library logs them, "handle=N:stage", read back.
#include "log/stage_tag.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// An empty stage is a legal value here: the pair 0 and "" must give "handle=0:" and come back as
// the same pair.
struct TagCase {
    int32_t handle;
    const char *stage;
    const char *text;
};

class StageTagSpelling : public ::testing::TestWithParam<TagCase> {};

TEST_P(StageTagSpelling, IsTheLibrarysAndReadsBack)
{
    const TagCase &c = GetParam();
    EXPECT_EQ(StageTag({c.handle, c.stage}).Text(), c.text);
    const auto parsed = ParseStageTag(c.text);
    // Stops the case before the two dereferences below, which need a parsed value.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->handle, c.handle);
    EXPECT_EQ(parsed->stage, c.stage);
}

// The handles reach both ends of int32_t; the lowest is spelled -2147483647 - 1 because 2147483648
// does not fit an int. "a:b" shows that only the first colon separates, so a stage may hold
// colons, commas and spaces.
INSTANTIATE_TEST_SUITE_P(Tags, StageTagSpelling,
                         ::testing::Values(TagCase{13, "render", "handle=13:render"}, TagCase{0, "", "handle=0:"},
                                           TagCase{-2147483647 - 1, "a:b", "handle=-2147483648:a:b"},
                                           TagCase{2147483647, "with, Time=inside",
                                                   "handle=2147483647:with, Time=inside"}));

TEST(ParseStageTag, RefusesWhatIsNoTag)
{
    // The last two show that matching starts at the first character and minds case.
    for (const char *text : {"render", "handle=:x", "handle=13", "handle=x:y", "Handle=13:x", " handle=13:x"}) {
        EXPECT_FALSE(ParseStageTag(text).has_value()) << text;
    }
}

} // namespace
} // namespace admtool
