// Numbers as admtool prints them: rounded to their decimals, never a
// negative zero, and any finite number stays that number, however large.
#include "output/number_text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace admtool {
namespace {

TEST(Rounded, RoundsToTheDecimalsAndKeepsEveryFiniteNumberFinite)
{
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {1.23456, 3, 1.235}, {-0.0001, 3, 0.0}, {35.27, 1, 35.3}, {1e308, 3, 1e308}, {-1e308, 3, -1e308},
        {1.7e305, 6, 1.7e305},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Rounded(c.value, c.decimals), c.rounded);
        EXPECT_FALSE(std::signbit(Rounded(c.value, c.decimals)) && c.rounded == 0.0) << "negative zero";
    }
}

TEST(MsText, PrintsALimitOf1e308MsAsItsDigits)
{
    const std::string text = MsText(1e308);
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(text.size(), 309u + 4u);  // 309 digits, then ".000"
}

} // namespace
} // namespace admtool
