// Sets "audio.latencymeas.debug" (null: unset) for one scope and unsets it after.
#ifndef VEMO_TESTS_DEBUG_PARAMETER_H
#define VEMO_TESTS_DEBUG_PARAMETER_H

#include "property.h"

namespace vemo_test {

class DebugParameter {
public:
    static constexpr const char *kKey = "audio.latencymeas.debug";

    explicit DebugParameter(const char *text) { property_set(kKey, text); }
    ~DebugParameter() { property_set(kKey, nullptr); }
    DebugParameter(const DebugParameter &) = delete;
    DebugParameter &operator=(const DebugParameter &) = delete;
};

} // namespace vemo_test

#endif
