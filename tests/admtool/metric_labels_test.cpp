// Constant labels for the metrics, named as Prometheus takes label names.
#include "output/metric_labels.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(ParseMetricLabel, TakesANameAsPrometheusDoesAndAnyValue)
{
    // A label accepted earlier, there so that a second "device" is refused as a repeat.
    const MetricLabels given = {{"device", "dut1"}};
    struct Case {
        const char *text;
        const char *name;   // nullptr: refused
        const char *value;  // or a piece of the message
    };
    // The text is split at its first '=', so "_lab=a=b" has the value "a=b". A stray byte in a
    // value is spelled out, while quotes and a backslash stay as they are: unlike in JsonSafeText,
    // the backslash is not doubled. Names are held to ASCII letters, digits and underscores, so an
    // accented letter is fine in a value but not in a name.
    const Case cases[] = {
        {"build=1234", "build", "1234"},
        {"_lab=a=b", "_lab", "a=b"},
        {"site=caf\xc3\xa9 \"x\"\\", "site", "caf\xc3\xa9 \"x\"\\"},
        {"stray=\xff", "stray", "\\xff"},
        {"build", nullptr, "expected NAME=VALUE"},
        {"=x", nullptr, "a label name is letters"},
        {"1st=x", nullptr, "not starting with a digit"},
        {"dev-ice=x", nullptr, "a label name is letters"},
        {"caf\xc3\xa9=x", nullptr, "a label name is letters"},
        {"__name__=x", nullptr, "names starting with '__' are Prometheus' own"},
        {"from=x", nullptr, "the metrics have a label of that name"},
        {"le=x", nullptr, "the metrics have a label of that name"},
        {"device=dut2", nullptr, "'device' is given twice"},
        {"build=", nullptr, "the value is empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto label = ParseMetricLabel(c.text, given);
        // The name says which outcome is due; value is then either the label's exact value or a
        // piece of the message.
        if (c.name != nullptr) {
            ASSERT_TRUE(label.ok()) << label.error().message;
            EXPECT_EQ(label->name, c.name);
            EXPECT_EQ(label->value, c.value);
        } else {
            ASSERT_FALSE(label.ok());
            // Every refusal is a usage error, whichever rule the label broke.
            EXPECT_EQ(label.error().kind, ErrorKind::kUsage);
            EXPECT_NE(label.error().message.find(c.value), std::string::npos) << label.error().message;
        }
    }
}

} // namespace
} // namespace admtool
