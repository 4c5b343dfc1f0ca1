/*
 * Checks the text form in which values are kept and its way back through a settings file. The
 * first test calls StorageCodable directly with lists, dictionaries, a struct and values that JSON
 * cannot hold. The second writes through one SceneStorage, lets it go out of scope, and reads
 * through another over the same INI file.
 */
#include "persistence/SceneStorage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace mivora;

namespace {

struct Thread
{
    QString id;
    QString title;
    friend bool operator==(const Thread &, const Thread &) = default;
};
// The members named here become the JSON keys, in this order, which the literal texts below depend
// on.
BOOST_DESCRIBE_STRUCT(Thread, (), (id, title))

TEST(StorageCodableTest, TextForms)
{
    EXPECT_EQ(StorageCodable::rawValue(QList<Thread> {}), QStringLiteral("[]"));
    EXPECT_EQ(StorageCodable::rawValue(QMap<QString, int> {}), QStringLiteral("{}"));
    EXPECT_EQ(StorageCodable::rawValue(Thread {"t1", "Поддержка"}),
        QStringLiteral(R"({"id":"t1","title":"Поддержка"})"));
    EXPECT_EQ(StorageCodable::fromRawValue<Thread>(R"({"id":"t1","title":"x"})"), (Thread {"t1", "x"}));

    // Values that cannot be encoded: "{}" for a dictionary (which reads back empty), else "".
    const QString dictionary = StorageCodable::rawValue(QMap<QString, double> {{"a", std::nan("")}});
    EXPECT_EQ(dictionary, QStringLiteral("{}"));
    using Doubles = QMap<QString, double>;
    EXPECT_EQ(StorageCodable::fromRawValue<Doubles>(dictionary), Doubles {});
    const QString array = StorageCodable::rawValue(QList<double> {1, std::nan("")});
    EXPECT_EQ(array, QString());
    EXPECT_FALSE(StorageCodable::fromRawValue<QList<double>>(array));

    // The empty text and JSON of another shape make no value.
    EXPECT_FALSE(StorageCodable::fromRawValue<Thread>(QString()));
    EXPECT_FALSE(StorageCodable::fromRawValue<QList<Thread>>(QString()));
    EXPECT_FALSE(StorageCodable::fromRawValue<Doubles>(QString()));
    EXPECT_FALSE(StorageCodable::fromRawValue<QList<Thread>>(R"({"id":"t1","title":"x"})"));
    // A lone surrogate has no valid UTF-8 form, yet the answer is still an empty optional and not
    // an exception.
    EXPECT_FALSE(
        StorageCodable::fromRawValue<Thread>(QStringLiteral("{") + QChar(0xd800) + QStringLiteral("}")));
}

TEST(SceneStorageTest, ValuesSurviveANewSettingsObject)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("scene.ini");
    // Commas and quotation marks have a meaning of their own in an INI file, so these titles show
    // whether the text comes back unchanged.
    const QList<Thread> threads {{"t1", "a, b"}, {"t2", "\"quoted\""}};
    {
        // The block ends the first settings object before the file is opened again; QSettings
        // writes pending changes when it is destroyed.
        SceneStorage scene("main", std::make_shared<QSettings>(file, QSettings::IniFormat));
        scene.setValue("threads", threads);
        scene.setText("sessions", "not json");
    }
    SceneStorage scene("main", std::make_shared<QSettings>(file, QSettings::IniFormat));
    EXPECT_EQ(scene.value("threads", QList<Thread> {}), threads);
    // Stored text that does not decode gives the caller's default, just as a key that was never
    // written does.
    EXPECT_EQ(scene.value("sessions", QList<Thread> {{"default", ""}}), (QList<Thread> {{"default", ""}}));
    EXPECT_EQ(scene.value("missing", QList<Thread> {}), QList<Thread> {});
    scene.remove("threads");
    EXPECT_FALSE(scene.text("threads"));

    // Scenes do not share keys.
    SceneStorage other("other", std::make_shared<QSettings>(file, QSettings::IniFormat));
    // "sessions" is still stored for "main" at this point, so an empty answer here comes from the
    // scene's name.
    EXPECT_FALSE(other.text("sessions"));
}

} // namespace
