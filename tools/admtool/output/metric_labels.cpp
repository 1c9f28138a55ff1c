/*
 * Checks one NAME=VALUE text step by step and turns it into a label, or into a usage error for the
 * first rule it breaks.
 */
#include "output/metric_labels.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "output/json_text.h"

namespace admtool {
namespace {

// isalnum follows the C locale in force and may accept bytes above ASCII, so these are ruled out
// first. The casts matter because a negative char is undefined input for the cctype functions.
bool IsLabelName(std::string_view name)
{
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front())) == 0 &&
           std::all_of(name.begin(), name.end(), [&](char c) { return static_cast<unsigned char>(c) < 0x80 && word(c); });
}

} // namespace

Result<MetricLabel> ParseMetricLabel(std::string_view text, const MetricLabels &given)
{
    // The first '=' splits the text, so a value may hold more of them: "a=b=c" gives the name a
    // and the value b=c.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return UsageError(fmt::format("'{}': expected NAME=VALUE", text));
    }
    const std::string name(text.substr(0, equals));
    const std::string value(text.substr(equals + 1));
    if (!IsLabelName(name)) {
        return UsageError(fmt::format("'{}': a label name is letters, digits and '_', not starting with a digit", name));
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind("__", 0) == 0) {
        return UsageError(fmt::format("'{}': names starting with '__' are Prometheus' own", name));
    }
    const auto &own = OwnLabelNames();
    if (std::find(own.begin(), own.end(), name) != own.end()) {
        return UsageError(fmt::format("'{}': the metrics have a label of that name ({})", name, fmt::join(own, ", ")));
    }
    if (std::any_of(given.begin(), given.end(), [&](const MetricLabel &label) { return label.name == name; })) {
        return UsageError(fmt::format("'{}' is given twice", name));
    }
    if (value.empty()) {
        return UsageError(fmt::format("'{}': the value is empty, and an empty label is no label", name));
    }
    return MetricLabel{name, JsonSafeText(value)};
}

} // namespace admtool
