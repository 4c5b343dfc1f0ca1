/*
 * Shared material for the navigation tests: a screen value, a screen class with a subclass, their
 * registration, and a fixture that moves the scheduler to a manual clock. Registry and scheduler
 * are shared objects, so the fixture restores the real clock for the tests that follow.
 */
#pragma once

#include "navigation/ScreenTypeRegistry.h"
#include "ui/MainScheduler.h"
#include "json/Coding.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include <boost/describe.hpp>

namespace mivora::test {

// A codable, identifiable screen value.
struct Screen
{
    // The gadget exposes id as a property, so code holding the value in a QVariant can look the id
    // up by name.
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)

public:
    int id = 0;
    QString title;
    friend bool operator==(const Screen &a, const Screen &b) { return a.id == b.id && a.title == b.title; }
};
BOOST_DESCRIBE_STRUCT(Screen, (), (id, title))

// Class screens: a card and its subclass.
class Card : public QObject
{
    Q_OBJECT
};
class PhotoCard : public Card
{
    Q_OBJECT
};

inline void registerTestScreens()
{
    ScreenTypeRegistry::shared().registerType<Screen>();
    ScreenTypeRegistry::shared().registerType<Card *>();
    ScreenTypeRegistry::shared().registerType<PhotoCard *>();
}

inline QList<QVariant> variants(std::initializer_list<QVariant> values)
{
    return QList<QVariant>(values);
}

// Runs its tests on the shared scheduler's manual clock.
class ManualClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestScreens();
        scheduler().useManualClock();
    }
    void TearDown() override { scheduler().useRealClock(); }
    static MainScheduler &scheduler() { return MainScheduler::shared(); }
};

} // namespace mivora::test

// Must stand outside the namespace and use the full name, since the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(mivora::test::Screen)
