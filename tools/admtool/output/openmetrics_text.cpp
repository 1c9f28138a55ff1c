/*
 * Writes metric families as OpenMetrics text, appending to one string. OpenMetricsText puts out a
 * family's header lines and then its samples: a gauge or counter is one line, while AddHistogram
 * spreads a histogram over several. Both build their labels with LabelSet, which escapes the
 * values.
 */
#include "output/openmetrics_text.h"

#include <cmath>

#include <fmt/format.h>

namespace admtool {
namespace {

// The shortest text that reads back as the same double.
std::string NumberText(double value)
{
    // fmt would write "inf", where the format's own spelling is "+Inf" and "-Inf".
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    return fmt::format("{}", value == 0.0 ? 0.0 : value);  // no "-0"
}

// A bucket bound as a float even when whole ("1.0"), its canonical form.
std::string BoundText(double bound)
{
    std::string text = NumberText(bound);
    // A point, an exponent or an infinity already marks a float: "1" becomes "1.0", while "0.005",
    // "1e-05" and "+Inf" stay as they are.
    if (text.find_first_of(".eI") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// `le`, when given, comes last and is not escaped, being a number's text. With no labels at all
// the result is empty, not "{}".
std::string LabelSet(const MetricLabels &labels, const char *le = nullptr)
{
    std::string text;
    for (const auto &label : labels) {
        text += fmt::format("{}{}=\"{}\"", text.empty() ? "" : ",", label.name, OpenMetricsLabelValue(label.value));
    }
    if (le != nullptr) {
        text += fmt::format("{}le=\"{}\"", text.empty() ? "" : ",", le);
    }
    return text.empty() ? text : "{" + text + "}";
}

const char *TypeName(MetricType type)
{
    switch (type) {
    case MetricType::kCounter:
        return "counter";
    case MetricType::kHistogram:
        return "histogram";
    case MetricType::kGauge:
        break;
    }
    return "gauge";
}

void AddHistogram(const MetricFamily &family, const MetricSample &sample, std::string &out)
{
    const DelayHistogram &histogram = sample.histogram;
    // Runs one index past the bounds: that last turn writes the "+Inf" bucket.
    for (size_t i = 0; i <= kDelayBucketBoundsSeconds.size(); ++i) {
        const std::string bound = i < kDelayBucketBoundsSeconds.size() ? BoundText(kDelayBucketBoundsSeconds[i]) : "+Inf";
        out += fmt::format("{}_bucket{} {}\n", family.name, LabelSet(sample.labels, bound.c_str()),
                           histogram.CumulativeCount(i));
    }
    out += fmt::format("{}_count{} {}\n", family.name, LabelSet(sample.labels), histogram.Count());
    // A histogram with negative observations has no sum: it would not be a counter.
    if (!histogram.AnyNegative()) {
        out += fmt::format("{}_sum{} {}\n", family.name, LabelSet(sample.labels), NumberText(histogram.SumSeconds()));
    }
}

} // namespace

std::string OpenMetricsLabelValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    // Going byte by byte is right for UTF-8 too, since the bytes of a multibyte character are
    // never ASCII.
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string OpenMetricsText(const std::vector<MetricFamily> &families)
{
    std::string out;
    for (const auto &family : families) {
        out += fmt::format("# TYPE {} {}\n", family.name, TypeName(family.type));
        if (!family.unit.empty()) {
            out += fmt::format("# UNIT {} {}\n", family.name, family.unit);
        }
        // Help goes out as it stands, without the escaping label values get, so a column's help
        // text has to stay on one line.
        out += fmt::format("# HELP {} {}\n", family.name, family.help);
        for (const auto &sample : family.samples) {
            if (family.type == MetricType::kHistogram) {
                AddHistogram(family, sample, out);
            } else {
                const char *suffix = family.type == MetricType::kCounter ? "_total" : "";
                out += fmt::format("{}{}{} {}\n", family.name, suffix, LabelSet(sample.labels), NumberText(sample.value));
            }
        }
    }
    // The end marker is written even with no families, so the text is never empty, and
    // ReplaceFile, which refuses an empty file, accepts it.
    return out + "# EOF\n";
}

} // namespace admtool
