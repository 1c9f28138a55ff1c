// What a probe says when it finds measurement off: the parameter, and where
// a development host reads it from, as the environment says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "adm_measurement_off.h"

namespace vemo_test {
namespace {

struct TextCase {
    const char *name;
    const char *propertyFile;  // ADM_PROPERTY_FILE; null: unset
    const char *names;         // what the text must say of it
};

// SetUp changes the environment of the whole process, so TearDown puts back what was there;
// otherwise one case's setting would reach the tests that run after it.
class MeasurementOffText : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override
    {
        const char *before = std::getenv("ADM_PROPERTY_FILE");
        had_ = before != nullptr;
        // Copied into a string, as a later setenv or unsetenv may invalidate the pointer getenv
        // returned. had_ is kept apart because an empty value and an unset variable both leave
        // before_ empty.
        before_ = had_ ? before : "";
        if (GetParam().propertyFile == nullptr) {
            unsetenv("ADM_PROPERTY_FILE");
        } else {
            setenv("ADM_PROPERTY_FILE", GetParam().propertyFile, 1);
        }
    }
    void TearDown() override
    {
        if (had_) {
            setenv("ADM_PROPERTY_FILE", before_.c_str(), 1);
        } else {
            unsetenv("ADM_PROPERTY_FILE");
        }
    }

private:
    bool had_ = false;
    std::string before_;
};

TEST_P(MeasurementOffText, NamesTheParameterAndWhereItIsRead)
{
    char text[512];
    const std::string said = adm_measurement_off_text(text, sizeof text);
    EXPECT_NE(said.find("measurement is off"), std::string::npos) << said;
    EXPECT_NE(said.find("audio.latencymeas.debug=1"), std::string::npos) << said;
    EXPECT_NE(said.find(GetParam().names), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, MeasurementOffText,
    ::testing::Values(TextCase{"unset", nullptr, "ADM_PROPERTY_FILE is not set"},
                      TextCase{"empty", "", "ADM_PROPERTY_FILE is not set"},
                      TextCase{"set", "/home/me/adm.properties", "ADM_PROPERTY_FILE=/home/me/adm.properties"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MeasurementOffTextCut, StaysWithinItsRoomEndedByANul)
{
    char text[16];
    // The filler shows whether a byte past the given room was touched.
    std::memset(text, 'x', sizeof text);
    // Room for 12 bytes holds the 11 letters of "measurement" and the NUL at index 11, so index 12
    // is the first byte that must keep its filler. The returned pointer is the caller's own
    // buffer.
    EXPECT_EQ(adm_measurement_off_text(text, 12), text);
    EXPECT_EQ(std::string(text), "measurement");
    EXPECT_EQ(text[12], 'x');
}

} // namespace
} // namespace vemo_test
