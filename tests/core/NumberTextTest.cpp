/*
 * Checks the text of a double: the shortest digits that read back as the same value.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mivora;

TEST(NumberText, shortestRoundTripKeepsWholeNumbersPointZero)
{
    // Both ends of the plain notation are covered: 0.0001 stays plain but 0.00005 gets an
    // exponent, and a whole number in exponent form has no ".0".
    const std::pair<double, const char *> cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.666, "0.666"},
        {0.1, "0.1"},
        {1.7, "1.7"},
        {-0.2, "-0.2"},
        {1700000000.0, "1700000000.0"},
        {0.0001, "0.0001"},
        {0.00005, "5e-05"},
        {9007199254740992.0, "9.007199254740992e+15"},
        {1e16, "1e+16"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(roundTripText(value).toStdString(), text) << text;
}
