// The keys of a probe's definition: what opens, and how a definition that
// cannot work is refused, naming the PCM and the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_pcm.h"

namespace vemo_test {
namespace {

// The null PCM discards what it is given, so these tests need no sound card.
const std::string kSink = "pcm.sink { type null }\n";

// The error is the negative errno value that the open returns. All the message parts must occur in
// the same message, so a PCM named in one and a key in another would not satisfy a case.
struct RefusalCase {
    const char *name;
    const char *definition;  // of pcm.probe
    int error;
    std::vector<std::string> message;  // parts alsa-lib's handler receives in one message
};

class RefusedDefinition : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedDefinition, FailsTheOpenNamingThePcmAndTheKey)
{
    const RefusalCase &c = GetParam();
    // Created before the open, since the refusal is reported while the open runs.
    AlsaMessages messages;
    Pcm pcm;
    // The definition is pasted in last, straight after "pcm.probe ", so a case can add further
    // PCMs behind its closing brace. The loop cases use this to define pcm.back and pcm.other.
    EXPECT_EQ(pcm.Open(ProbeConfig(kSink + "pcm.probe " + c.definition), "probe"), c.error);
    // Exactly one message may match, so a refusal that is repeated on its way out through the
    // chain fails the case as well.
    EXPECT_EQ(messages.CountContaining(c.message), 1u) << testing::PrintToString(messages.Take());
}

// The error tells the causes apart: a bad key or value gives -EINVAL, a slave name that is not
// defined -ENOENT, an unknown slave type -ENXIO and a loop -ELOOP. The handles 2147483648 and
// -2147483649 lie one step outside int32_t. A handle given as text must be a number to its last
// character, so "12ms" is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedDefinition,
    ::testing::Values(
        RefusalCase{"no_slave", "{ type admprobe stage \"app\" }", -EINVAL, {"admprobe PCM probe", "slave.pcm"}},
        RefusalCase{"slave_without_pcm", "{ type admprobe slave { } }", -EINVAL, {"admprobe PCM probe", "slave.pcm"}},
        // The slave named, and what to do about a PCM that is not there.
        RefusalCase{"unknown_slave", "{ type admprobe slave.pcm \"nowhere\" }", -ENOENT,
                    {"admprobe PCM probe", "cannot open its slave.pcm \"nowhere\": No such file or directory",
                     "aplay -L"}},
        RefusalCase{"inline_slave_of_unknown_type", "{ type admprobe slave.pcm { type nosuchtype } }", -ENXIO,
                    {"admprobe PCM probe", "cannot open its slave.pcm { type nosuchtype }"}},
        RefusalCase{"slave_definition", "{ type admprobe slave \"missing\" }", -EINVAL,
                    {"admprobe PCM probe", "cannot open its slave pcm_slave.missing"}},
        RefusalCase{"handle_text", "{ type admprobe slave.pcm \"sink\" handle \"one\" }", -EINVAL,
                    {"admprobe PCM probe", "handle"}},
        RefusalCase{"handle_real", "{ type admprobe slave.pcm \"sink\" handle 1.5 }", -EINVAL,
                    {"admprobe PCM probe", "handle"}},
        RefusalCase{"handle_above_32_bits", "{ type admprobe slave.pcm \"sink\" handle 2147483648 }", -EINVAL,
                    {"admprobe PCM probe", "handle"}},
        RefusalCase{"handle_below_32_bits", "{ type admprobe slave.pcm \"sink\" handle -2147483649 }", -EINVAL,
                    {"admprobe PCM probe", "handle"}},
        RefusalCase{"handle_trailing_text", "{ type admprobe slave.pcm \"sink\" handle \"12ms\" }", -EINVAL,
                    {"admprobe PCM probe", "handle"}},
        RefusalCase{"stage_empty", "{ type admprobe slave.pcm \"sink\" stage \"\" }", -EINVAL,
                    {"admprobe PCM probe", "stage"}},
        RefusalCase{"stage_not_text", "{ type admprobe slave.pcm \"sink\" stage 3 }", -EINVAL,
                    {"admprobe PCM probe", "stage"}},
        RefusalCase{"unknown_key", "{ type admprobe slave.pcm \"sink\" io_handle 3 }", -EINVAL,
                    {"admprobe PCM probe", "unknown field io_handle"}},
        // A slave that leads back to the probe: refused, as plug refuses
        // itself as its slave, instead of opening for ever.
        RefusalCase{"slave_is_itself", "{ type admprobe slave.pcm \"probe\" }", -ELOOP,
                    {"admprobe PCM probe", "its slave.pcm leads back to probe"}},
        RefusalCase{"loop_through_a_plug",
                    "{ type admprobe slave.pcm \"back\" }\npcm.back { type plug slave.pcm \"probe\" }", -ELOOP,
                    {"admprobe PCM probe", "its slave.pcm leads back to probe"}},
        RefusalCase{"loop_through_another_probe",
                    "{ type admprobe slave.pcm \"other\" }\npcm.other { type admprobe slave.pcm \"probe\" }", -ELOOP,
                    {"admprobe PCM probe", "its slave.pcm leads back to probe"}}),
    [](const auto &row) { return std::string(row.param.name); });

// Each probe a chain holds multiplies the time alsa-lib takes to set the
// chain up; past the limit the open is refused, naming the PCM and the limit.
struct ChainCase {
    const char *name;
    int probes;
    int error;
};

class ProbeChain : public ::testing::TestWithParam<ChainCase> {};

// Builds c1 in front of c2 and so on down to the null sink, then opens c1 alone, which makes the
// open go through the whole chain.
TEST_P(ProbeChain, OpensUpToTheLimit)
{
    const ChainCase &c = GetParam();
    std::string config = kSink;
    for (int i = 1; i <= c.probes; ++i) {
        // The last probe leads to the sink and the others to the next number: with 16 probes, c15
        // leads to c16 and c16 to sink.
        const std::string slave = i == c.probes ? "sink" : "c" + std::to_string(i + 1);
        config += "pcm.c" + std::to_string(i) + " { type admprobe slave.pcm \"" + slave + "\" }\n";
    }
    AlsaMessages messages;
    Pcm pcm;
    EXPECT_EQ(pcm.Open(ProbeConfig(config), "c1"), c.error);
    // Looks for the limit's own wording, since -EINVAL alone is also what a bad key returns.
    const size_t refusals = messages.CountContaining({"more than 16 admprobe PCMs one behind another are refused"});
    EXPECT_EQ(refusals, c.error == 0 ? 0u : 1u) << testing::PrintToString(messages.Take());
}

// 16 and 17 pin the limit from both sides; if it changes, these counts and the number in the
// expected message must change together.
INSTANTIATE_TEST_SUITE_P(Lengths, ProbeChain,
                         ::testing::Values(ChainCase{"at_the_limit", 16, 0}, ChainCase{"past_it", 17, -EINVAL}),
                         [](const auto &row) { return std::string(row.param.name); });

// The tag is "handle=N:stage", so looking up detections by it checks both keys at once.
struct AcceptedCase {
    const char *name;
    const char *definition;  // of pcm.probe
    const char *tag;         // of its detection lines
};

// Takes the parameter through WithParamInterface because ProbeTest already brings the test base
// class; TestWithParam would bring in a second one.
class AcceptedDefinition : public ProbeTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedDefinition, MeasuresAtItsStageAndHandle)
{
    const AcceptedCase &c = GetParam();
    Pcm pcm;
    ASSERT_EQ(pcm.Open(ProbeConfig(kSink + "pcm.probe " + c.definition), "probe"), 0);
    const StreamParams params;
    ASSERT_EQ(SetParams(pcm.Get(), params), 0);
    // Counted from the start of the stream: writes begin at frames 0, 480 and 960, so the click
    // falls 40 frames into the third. The 20 writes make 9600 frames, which leaves plenty of
    // stream behind it.
    constexpr int64_t kClick = 1000;
    for (int64_t first = 0; first < 20 * 480; first += 480) {
        ASSERT_EQ(WriteFrames(pcm.Get(), params, ClickFrames(1, params.channels, first, 480, {kClick})), 480);
    }
    // Closed before the log is read, so whatever the stream still logs while it ends is counted
    // too.
    ASSERT_EQ(pcm.Close(), 0);
    // One click must give one detection; a second would mean it was measured twice under this tag.
    EXPECT_EQ(DetectionTimesMs(log_.Messages(), c.tag).size(), 1u) << testing::PrintToString(log_.Messages());
    // A definition that is accepted must also be accepted silently, and a notice that measurement
    // is off would fail here too.
    EXPECT_EQ(alsa_.Take(), std::vector<std::string>{});
}

// Without keys the handle is 0 and the stage is the PCM's own name, "probe". A handle may be
// quoted, so "-7" reads as -7, and the lowest int32_t still fits. A slave may be a name, an inline
// definition or a compound with its own pcm key. The key "comment" is let through, unlike the
// unknown io_handle among the refusals.
INSTANTIATE_TEST_SUITE_P(
    Keys, AcceptedDefinition,
    ::testing::Values(AcceptedCase{"defaults", "{ type admprobe slave.pcm \"sink\" }", "handle=0:probe"},
                      AcceptedCase{"stage_and_handle", "{ type admprobe slave.pcm \"sink\" stage \"app\" handle 13 }",
                                   "handle=13:app"},
                      AcceptedCase{"handle_as_text", "{ type admprobe slave.pcm \"sink\" handle \"-7\" }",
                                   "handle=-7:probe"},
                      AcceptedCase{"handle_extremes", "{ type admprobe slave.pcm \"sink\" handle -2147483648 }",
                                   "handle=-2147483648:probe"},
                      AcceptedCase{"slave_inline", "{ type admprobe slave.pcm { type null } comment \"inline\" }",
                                   "handle=0:probe"},
                      AcceptedCase{"slave_through_plug", "{ type admprobe slave { pcm { type plug slave.pcm \"sink\" } } }",
                                   "handle=0:probe"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
