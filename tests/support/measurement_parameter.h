// The states of the system parameters in which users find measurement off
// (no parameter, a mistyped key, "true" for "1") and the one in which it is
// on, for the host plugins' tests of what a probe says then.
#ifndef VEMO_TESTS_MEASUREMENT_PARAMETER_H
#define VEMO_TESTS_MEASUREMENT_PARAMETER_H

#include <string>
#include <vector>

#include "property.h"

namespace vemo_test {

struct MeasurementParameter {
    const char *name;
    const char *key;    // the key the parameters hold
    const char *value;  // null: none
    bool on;            // measurement on
};

inline const std::vector<MeasurementParameter> &MeasurementParameters()
{
    static const std::vector<MeasurementParameter> parameters = {
        {"no_parameter", "audio.latencymeas.debug", nullptr, false},
        {"mistyped_key", "audio.latencymeas.debg", "1", false},
        {"true_for_1", "audio.latencymeas.debug", "true", false},
        {"on", "audio.latencymeas.debug", "1", true},
    };
    return parameters;
}

inline std::string MeasurementParameterName(const MeasurementParameter &parameter) { return parameter.name; }

// Sets the parameter for one scope and unsets it after.
class ScopedMeasurementParameter {
public:
    explicit ScopedMeasurementParameter(const MeasurementParameter &parameter) : key_(parameter.key)
    {
        property_set(key_, parameter.value);
    }
    ~ScopedMeasurementParameter() { property_set(key_, nullptr); }
    ScopedMeasurementParameter(const ScopedMeasurementParameter &) = delete;
    ScopedMeasurementParameter &operator=(const ScopedMeasurementParameter &) = delete;

private:
    const char *key_;
};

} // namespace vemo_test

#endif
