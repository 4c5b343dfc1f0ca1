/*
 * Follows a link from an item through the openUrl action in its environment to the opener that
 * would launch it. The action comes from the nearest item upwards that sets a handler, and the
 * handler's result decides whether the URL goes on to the opener and what the caller is told. A
 * RecordingOpener stands at the end of that path and lists what reached it. It is not handed to
 * the action, so each test makes it before opening links. The same path is then run from QML and
 * for the Safari result.
 */
#include "platform/urlopener/SafeUrlOpener.h"
#include "support/QmlModule.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "ui/Environment.h"
#include "ui/EnvironmentValues.h"
#include "ui/OpenUrlAction.h"
#include "ui/SystemPalette.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QtQml/qqml.h>

#include <memory>

using namespace mivora;
using test::RecordingOpener;

namespace {

QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

// A handler that keeps what it is given and answers `result`.
OpenUrlAction recordingHandler(QList<QUrl> &received, OpenUrlResult result = OpenUrlResult::handled())
{
    // The list is captured by reference and must outlive every call of the action, also through
    // copies kept in an item's environment. The result is copied, so a temporary will do.
    return OpenUrlAction([&received, result](const QUrl &given) {
        received.append(given);
        return result;
    });
}

} // namespace

TEST(OpenUrlAction, theDefaultOpensThroughTheOpener)
{
    RecordingOpener opener;
    QQuickItem root;
    QQuickItem leaf;
    leaf.setParentItem(&root);
    // Neither the leaf nor its parent sets a handler, which leaves the system action.
    EXPECT_TRUE(Environment::openUrlOf(&leaf).isSystemAction());
    EXPECT_TRUE(Environment::openUrlOf(&leaf)(url("https://example.com/a")));
    // A refused scheme answers false and leaves no trace in the opener's list below.
    EXPECT_FALSE(Environment::openUrlOf(&leaf)(url("javascript:alert(1)")));
    EXPECT_EQ(opener.opened(), QList<QUrl> {url("https://example.com/a")});
}

TEST(OpenUrlAction, theNearestHandlerGetsTheUrlInsteadOfTheOpener)
{
    RecordingOpener opener;
    QQuickItem root;
    QQuickItem middle;
    QQuickItem leaf;
    middle.setParentItem(&root);
    leaf.setParentItem(&middle);
    QList<QUrl> outer;
    QList<QUrl> inner;
    EnvironmentValues::set(&root, Environment::openUrlKey, QVariant::fromValue(recordingHandler(outer)));
    EnvironmentValues::set(&middle, Environment::openUrlKey, QVariant::fromValue(recordingHandler(inner)));

    EXPECT_TRUE(Environment::openUrlOf(&leaf)(url("https://example.com/in")));
    // The lookup starts at the item itself, so root gets its own handler and not the one on
    // middle.
    EXPECT_TRUE(Environment::openUrlOf(&root)(url("https://example.com/out")));
    EXPECT_EQ(inner, QList<QUrl> {url("https://example.com/in")});
    EXPECT_EQ(outer, QList<QUrl> {url("https://example.com/out")});
    EXPECT_TRUE(opener.opened().isEmpty());

    // Without its own handler, middle no longer stands in the way: the leaf reaches root's
    // handler, not the system action, and outer grows from 1 to 2.
    EnvironmentValues::reset(&middle, Environment::openUrlKey);
    EXPECT_TRUE(Environment::openUrlOf(&leaf)(url("https://example.com/again")));
    EXPECT_EQ(outer.size(), 2);
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST(OpenUrlAction, whatTheHandlerAnswersDecides)
{
    struct Case
    {
        const char *name;
        OpenUrlResult result;
        const char *url;
        bool accepted;
        QList<QUrl> opened;
    };
    // accepted is what the action returns, opened what arrives at the opener. They part ways for a
    // handled link, which is accepted with nothing opened. With another URL in the result, that
    // one is opened in place of the given one.
    const Case cases[] = {
        {"handled", OpenUrlResult::handled(), "https://a.example", true, {}},
        {"discarded", OpenUrlResult::discarded(), "https://a.example", false, {}},
        {"system action", OpenUrlResult::systemAction(), "https://a.example", true, {url("https://a.example")}},
        {"system action, other URL", OpenUrlResult::systemAction(url("mailto:help@example.com")),
            "https://a.example", true, {url("mailto:help@example.com")}},
        {"system action, refused", OpenUrlResult::systemAction(), "javascript:alert(1)", false, {}},
    };
    for (const Case &c : cases) {
        RecordingOpener opener;
        QList<QUrl> received;
        const OpenUrlAction action = recordingHandler(received, c.result);
        EXPECT_EQ(action(url(c.url)), c.accepted) << c.name;
        // The handler sees the URL before the opener judges it, so it receives the javascript:
        // link too.
        EXPECT_EQ(received, QList<QUrl> {url(c.url)}) << c.name;
        EXPECT_EQ(opener.opened(), c.opened) << c.name;
    }
}

TEST(OpenUrlAction, aChangeOfTheHandlerNotifiesNoOtherKey)
{
    // The QML module is imported first because attached objects depend on the type being
    // registered with QML.
    ASSERT_TRUE(test::importLibraryModule());
    RecordingOpener opener;
    QQuickItem root;
    QQuickItem leaf;
    leaf.setParentItem(&root);
    auto *reader = qobject_cast<Environment *>(qmlAttachedPropertiesObject<Environment>(&leaf));
    ASSERT_TRUE(reader);
    // Read every key, so that every key is watched, and listen to each.
    const QMetaObject *meta = reader->metaObject();
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    // Starting at the offset leaves out what the base class declares, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.hasNotifySignal())
            continue;
        property.read(reader);
        spies.emplace_back(QString::fromLatin1(property.name()),
            std::make_unique<QSignalSpy>(reader, property.notifySignal()));
    }
    // Guards the loops below: with no spies they would pass without checking anything.
    ASSERT_GE(spies.size(), 11u);

    QList<QUrl> received;
    EnvironmentValues::set(&root, Environment::openUrlKey, QVariant::fromValue(recordingHandler(received)));
    for (const auto &[name, spy] : spies)
        EXPECT_EQ(spy->count(), name == QLatin1String("openUrl") ? 1 : 0) << name.toStdString();
    // The same handler again changes nothing; another one is a change.
    const QVariant same = EnvironmentValues::value(&root, Environment::openUrlKey);
    EnvironmentValues::set(&root, Environment::openUrlKey, same);
    // Made by the same function over the same list, yet a different handler. The count for openUrl
    // stays 1 after the repeat above, becomes 2 here and 3 with the reset.
    EnvironmentValues::set(&root, Environment::openUrlKey, QVariant::fromValue(recordingHandler(received)));
    EnvironmentValues::reset(&root, Environment::openUrlKey);
    for (const auto &[name, spy] : spies)
        EXPECT_EQ(spy->count(), name == QLatin1String("openUrl") ? 3 : 0) << name.toStdString();
}

TEST(OpenUrlAction, qmlSetsHandlersAndOpensLinks)
{
    RecordingOpener opener;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    QQmlComponent component(&engine);
    // Three branches side by side. Nothing above plain sets a handler, so it uses the system
    // action. The parent of handled notes the link in received and ends it there; the parent of
    // browser answers with the Safari result. The browser item first stores the action in a
    // constant, which checks that it can be called apart from Environment.
    component.setData(R"(
        import QtQuick
        import MivoraChat
        Item {
            property string received
            property alias plain: plain
            property alias handled: handled
            property alias browser: browser
            Item {
                id: plain
                function open(link) { return Environment.openUrl(link) }
            }
            Item {
                Environment.openUrl: function(link) { received += link + ";"; return OpenUrlResults.handled() }
                Item {
                    id: handled
                    function open(link) { return Environment.openUrl(link) }
                }
            }
            Item {
                Environment.openUrl: link => OpenUrlResults.safari(link)
                Item {
                    id: browser
                    function open(link) { const open = Environment.openUrl; return open(link) }
                }
            }
        }
    )",
        QUrl::fromLocalFile(QStringLiteral(MIVORA_BINARY_DIR "/openurl.qml")));
    // The component may load asynchronously, and create() needs it finished.
    ASSERT_TRUE(test::waitUntil([&] { return !component.isLoading(); }));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // A QML function without type annotations takes and returns QVariant, so the arguments must be
    // wrapped that way for invokeMethod to find it.
    const auto open = [&](const char *item, const char *link) {
        QVariant accepted;
        QMetaObject::invokeMethod(object->property(item).value<QObject *>(), "open", Q_RETURN_ARG(QVariant, accepted),
            Q_ARG(QVariant, QString::fromUtf8(link)));
        return accepted.toBool();
    };

    EXPECT_TRUE(open("plain", "https://example.com/plain"));
    EXPECT_FALSE(open("plain", "file:///etc/passwd"));
    EXPECT_TRUE(open("handled", "https://example.com/handled"));
    EXPECT_TRUE(open("browser", "https://example.com/browser"));
    // The Safari result reports a link as handled even when the opener refuses it; the opener's
    // list below shows it went nowhere.
    EXPECT_TRUE(open("browser", "javascript:alert(1)"));
    EXPECT_EQ(object->property("received").toString(), QStringLiteral("https://example.com/handled;"));
    EXPECT_EQ(opener.opened(), (QList<QUrl> {url("https://example.com/plain"), url("https://example.com/browser")}));
}

TEST(SafariResult, linksLeaveThroughTheOpenerAndAreAlwaysHandled)
{
    RecordingOpener opener;
    QWindow window;
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    // The window must be active before the first call, since the configuration callback runs just
    // when there is one to present on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);

    int configured = 0;
    // Checks the defaults on every call, so the change made at its end must not carry over into
    // the next configuration.
    const auto configure = [&](SafariConfiguration &configuration) {
        ++configured;
        EXPECT_FALSE(configuration.prefersReader);
        EXPECT_TRUE(configuration.barCollapsingEnabled);
        EXPECT_EQ(configuration.dismissStyle, SafariConfiguration::DismissStyle::done);
        EXPECT_EQ(configuration.presentationStyle, SafariConfiguration::PresentationStyle::automatic);
        EXPECT_EQ(configuration.tintColor,
            SystemPalette::colorOf(SystemPalette::Role::accent, SystemPalette::applicationScheme()));
        configuration.prefersReader = true; // kept, changes nothing
    };
    EXPECT_EQ(OpenUrlResult::safari(url("http://example.com"), configure), OpenUrlResult::handled());
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(opener.opened(), QList<QUrl> {url("http://example.com")});
    EXPECT_EQ(OpenUrlResult::safari(url("mailto:help@example.com")), OpenUrlResult::handled());
    EXPECT_EQ(OpenUrlResult::safari(url("javascript:alert(1)"), configure), OpenUrlResult::handled());
    // The mailto: call passed no callback, so the second run came from the javascript: link:
    // configuring happens before the opener refuses it.
    EXPECT_EQ(configured, 2);
    EXPECT_EQ(opener.opened(), (QList<QUrl> {url("http://example.com"), url("mailto:help@example.com")}));

    // No active window: nothing to present on, so nothing to configure.
    window.destroy();
    // Focus may go a little after the window does, so wait for it.
    ASSERT_TRUE(test::waitUntil([] { return !QGuiApplication::focusWindow(); }));
    // The callback is skipped, but the link still leaves through the opener as its third URL.
    EXPECT_EQ(OpenUrlResult::safari(url("https://example.com/later"), configure), OpenUrlResult::handled());
    EXPECT_EQ(configured, 2);
    EXPECT_EQ(opener.opened().size(), 3);
    EXPECT_EQ(opener.opened().last(), url("https://example.com/later"));
}
