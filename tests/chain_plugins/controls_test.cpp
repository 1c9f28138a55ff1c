// A control's value, a float as the host gives it, as the integer a probe
// uses: the nearest one, halves away from zero, within the port's bounds;
// the default for a port not connected or a value that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "probe_controls.h"

namespace vemo_test {
namespace {

struct ControlCase {
    const char *name;
    float value;
    int32_t expected;
};

class ControlInteger : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlInteger, IsTheNearestWithinTheBounds)
{
    const ControlCase &c = GetParam();
    EXPECT_EQ(probe_control_integer(&c.value, 5, PROBE_HANDLE_MIN, PROBE_HANDLE_MAX), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ControlInteger,
    ::testing::Values(ControlCase{"whole", 7.0f, 7}, ControlCase{"below_half", 7.49f, 7},
                      ControlCase{"half", 7.5f, 8}, ControlCase{"negative_half", -7.5f, -8},
                      ControlCase{"negative_below_half", -7.25f, -7}, ControlCase{"negative_zero", -0.0f, 0},
                      // Above 2^23 a float holds no halves, and every integer to 2^24.
                      ControlCase{"odd_above_2_23", 8388609.0f, 8388609},
                      ControlCase{"largest", 16777216.0f, PROBE_HANDLE_MAX},
                      ControlCase{"above_the_bound", 3e9f, PROBE_HANDLE_MAX},
                      ControlCase{"below_the_bound", -3e9f, PROBE_HANDLE_MIN},
                      ControlCase{"infinity", std::numeric_limits<float>::infinity(), PROBE_HANDLE_MAX},
                      ControlCase{"not_a_number", std::numeric_limits<float>::quiet_NaN(), 5}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ControlIntegerPort, NotConnectedGivesTheDefault)
{
    EXPECT_EQ(probe_control_integer(nullptr, 5, PROBE_STAGE_MIN, PROBE_STAGE_MAX), 5);
}

} // namespace
} // namespace vemo_test
