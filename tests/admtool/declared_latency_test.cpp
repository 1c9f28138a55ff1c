/*
 * Checks the delay declared between two stages' records and the lookup of a stage's latest record,
 * on records that differ only in stage name and declared values.
 */
#include "analysis/declared_latency.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TapRecordLine Stage(const char *stage, std::optional<double> input_ms, std::optional<double> output_ms)
{
    TapRecordLine record;
    record.tag = StageTag{7, stage};
    // Both members get one value, so no case here tells a range's two ends apart.
    record.input = {input_ms, input_ms};
    record.output = {output_ms, output_ms};
    return record;
}

TEST(DeclaredBetweenMs, TakesTheLargerOfTheTwoDirections)
{
    // Input counts as to minus from, output as from minus to: "both, the larger" gives 4 - 0 = 4
    // and 30 - 20 = 10, hence 10. A direction unset at either port drops out.
    const struct {
        const char *name;
        TapRecordLine from;
        TapRecordLine to;
        std::optional<double> declared_ms;
    } cases[] = {
        {"nothing declared", Stage("in", 0.0, 0.0), Stage("out", 0.0, 0.0), 0.0},
        {"capture direction grows", Stage("in", 1.0, 0.0), Stage("out", 11.0, 0.0), 10.0},
        {"playback direction falls", Stage("in", 0.0, 30.0), Stage("out", 0.0, 20.0), 10.0},
        {"both, the larger", Stage("in", 0.0, 30.0), Stage("out", 4.0, 20.0), 10.0},
        {"one direction at one port only", Stage("in", std::nullopt, 30.0), Stage("out", 4.0, 20.0), 10.0},
        {"neither at both ports", Stage("in", std::nullopt, 30.0), Stage("out", 4.0, std::nullopt), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeclaredBetweenMs(c.from, c.to), c.declared_ms);
    }
}

TEST(DeclaredLatencies, KeepsEachStagesLastLine)
{
    DeclaredLatencies declared;
    declared.Add(Stage("out", 0.0, 0.0));
    declared.Add(Stage("in", 1.0, 1.0));
    // Replaces the first "out" in place: still two stages, "out" still first.
    declared.Add(Stage("out", 5.0, 5.0));
    ASSERT_EQ(declared.Stages().size(), 2u);
    EXPECT_EQ(declared.Stages()[0].tag.stage, "out");
    EXPECT_EQ(declared.Find(StageTag{7, "out"})->input.min_ms, 5.0);
    // The stage name alone does not match; the tag's number must too.
    EXPECT_EQ(declared.Find(StageTag{8, "out"}), nullptr);
}

} // namespace
} // namespace admtool
