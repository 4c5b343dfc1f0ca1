/*
 * Checks that device orientation follows from where the screen's origin lands in its fixed space,
 * with each corner of a 1024 by 768 area giving a different orientation.
 */
#include "ui/Screen.h"

#include <gtest/gtest.h>

using namespace mivora;

TEST(Screen, OrientationFromTheOriginInFixedSpace)
{
    EXPECT_EQ(Screen::orientation(QPointF(0, 0)), DeviceOrientation::portrait);
    EXPECT_EQ(Screen::orientation(QPointF(0, 768)), DeviceOrientation::landscapeRight);
    EXPECT_EQ(Screen::orientation(QPointF(1024, 0)), DeviceOrientation::landscapeLeft);
    EXPECT_EQ(Screen::orientation(QPointF(1024, 768)), DeviceOrientation::portraitUpsideDown);
    // A desktop screen's space is its fixed space.
    EXPECT_EQ(Screen::orientation(), DeviceOrientation::portrait);
}
