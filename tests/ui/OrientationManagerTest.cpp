/*
 * Checks how screen orientations become device orientations, which edge the notch is on for each,
 * and that the shared manager is one object living on the GUI thread. The two mappings are plain
 * tables; the last test changes the shared state and puts it back.
 */
#include "ui/OrientationManager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <future>

using namespace mivora;

TEST(OrientationManager, mapsScreenOrientationsByName)
{
    // Primary names no actual direction, so it maps to unknown.
    const std::pair<Qt::ScreenOrientation, DeviceOrientation> cases[] = {
        {Qt::PrimaryOrientation, DeviceOrientation::unknown},
        {Qt::PortraitOrientation, DeviceOrientation::portrait},
        {Qt::InvertedPortraitOrientation, DeviceOrientation::portraitUpsideDown},
        {Qt::LandscapeOrientation, DeviceOrientation::landscapeLeft},
        {Qt::InvertedLandscapeOrientation, DeviceOrientation::landscapeRight},
    };
    for (const auto &[screen, device] : cases)
        EXPECT_EQ(OrientationManager::fromScreenOrientation(screen), device) << screen;
}

TEST(OrientationManager, notchSides)
{
    // Just the two landscape orientations move the notch to a side; lying flat or unknown counts
    // as top.
    const std::pair<DeviceOrientation, Edge> cases[] = {
        {DeviceOrientation::unknown, Edge::top},
        {DeviceOrientation::portrait, Edge::top},
        {DeviceOrientation::portraitUpsideDown, Edge::top},
        {DeviceOrientation::landscapeLeft, Edge::leading},
        {DeviceOrientation::landscapeRight, Edge::trailing},
        {DeviceOrientation::faceUp, Edge::top},
        {DeviceOrientation::faceDown, Edge::top},
    };
    for (const auto &[orientation, edge] : cases)
        EXPECT_EQ(notchSide(orientation), edge) << static_cast<int>(orientation);
}

TEST(OrientationManager, sharedInstanceIsOneGuiThreadObject)
{
    // First use from a worker thread still gives a GUI-thread object.
    auto fromWorker = std::async(std::launch::async, [] { return OrientationManager::shared(); }).get();
    // The test thread blocks in get() above, so shared() must finish on the worker without waiting
    // for that thread to handle events.
    EXPECT_EQ(fromWorker, OrientationManager::shared());
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());

    // A screen without a native orientation (a monitor) is not a rotating device.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->nativeOrientation() == Qt::PrimaryOrientation) {
        EXPECT_EQ(fromWorker->type(), DeviceOrientation::unknown);
    }

    const DeviceOrientation before = fromWorker->type();
    // No screen orientation in the first table maps to faceUp, so reading it back shows the value
    // set here.
    fromWorker->setType(DeviceOrientation::faceUp);
    EXPECT_EQ(OrientationManager::shared()->type(), DeviceOrientation::faceUp);
    // The shared object outlives this test, so later users must find the type it had.
    fromWorker->setType(before);
}
