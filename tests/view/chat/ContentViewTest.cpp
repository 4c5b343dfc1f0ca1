// The root view for C++ hosts: made by the view layer's maker in the parent's
// QML engine, with the host's theme, route, bar placement and content.
#include "sdk/MainMivoraChatSDK.h"
#include "support/Wait.h"
#include "theme/ChatTheme.h"
#include "theme/ChatThemeProvider.h"
#include "ui/ComponentPreload.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace mivora;

namespace {

std::unique_ptr<QQuickItem> makeHostItem(QQmlEngine &engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { width: 390; height: 700 }\n", QUrl());
    return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(component.create()));
}

// The chat screen's document in the library's module.
const QUrl chatScreen(QStringLiteral("qrc:/qt-project.org/imports/MivoraChat/view/chat/ChatView.qml"));

// Whether `engine` holds `source` loaded: a component of it is ready at once.
bool isLoaded(QQmlEngine &engine, const QUrl &source)
{
    QQmlComponent probe(&engine, source, QQmlComponent::Asynchronous);
    return probe.isReady();
}

} // namespace

TEST(ChatContentView, isTheRootViewOfTheHostsArgumentsInsideItsParent)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    const std::unique_ptr<QQuickItem> parent = makeHostItem(engine);
    ASSERT_TRUE(parent);
    QQmlComponent content(&engine);
    content.setData("import QtQuick\nText { text: \"Закрыть\" }\n", QUrl());
    const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
    const auto theme = std::make_shared<ChatTheme>(
        builtIn->generalColors(), builtIn->messageColors(), builtIn->messageFieldColors(), builtIn->rateSheetColors());

    QQuickItem *view = MainMivoraChatSDK::ChatContentView(
        theme, {QStringLiteral("no destination")}, ToolbarItemPlacement::leading, &content, parent.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentItem(), parent.get());
    EXPECT_EQ(view->parent(), parent.get());
    EXPECT_EQ(view->width(), 390);
    EXPECT_EQ(view->height(), 700);
    // The theme is the one every view draws with now.
    EXPECT_EQ(ChatThemeProvider::instance()->theme(), theme);
    // A var property: QML hands it out as a script value.
    EXPECT_EQ(view->property("route").value<QJSValue>().toVariant().toList(),
        QVariantList({QStringLiteral("no destination")}));
    EXPECT_EQ(view->property("toolbarPlacement").toString(), "leading");
    EXPECT_EQ(view->property("toolbar").value<QQmlComponent *>(), &content);
    ChatTheme::install(builtIn);
}

TEST(ChatContentView, nothingWithoutAParentInAnEngine)
{
    QQuickItem orphan;
    EXPECT_EQ(MainMivoraChatSDK::ChatContentView(
                  ChatTheme::defaultTheme(), {}, ToolbarItemPlacement::automatic, nullptr, &orphan),
        nullptr);
    EXPECT_EQ(MainMivoraChatSDK::ChatContentView(
                  ChatTheme::defaultTheme(), {}, ToolbarItemPlacement::automatic, nullptr, nullptr),
        nullptr);
}

// The chat screen's types and imports (multimedia, effects) load ahead, off the
// GUI thread, once the root view has been drawn: not as the view is made.
TEST(ChatContentView, loadsTheChatScreenAheadOnlyOnceDrawn)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown yet");
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
        QQuickWindow window;
        window.resize(390, 700);
        const std::unique_ptr<QQuickItem> parent = makeHostItem(engine);
        ASSERT_TRUE(parent);
        parent->setParentItem(window.contentItem());
        QQuickItem *view = MainMivoraChatSDK::ChatContentView(
            ChatTheme::defaultTheme(), {}, ToolbarItemPlacement::automatic, nullptr, parent.get());
        ASSERT_NE(view, nullptr);
        auto *preload = view->findChild<ComponentPreload *>(QStringLiteral("chatScreenPreload"));
        ASSERT_NE(preload, nullptr);
        EXPECT_EQ(preload->source(), chatScreen);
        if (!shown) {
            EXPECT_EQ(preload->status(), ComponentPreload::Status::waiting);
            EXPECT_FALSE(isLoaded(engine, chatScreen));
            continue;
        }
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return preload->status() == ComponentPreload::Status::ready; }));
        EXPECT_TRUE(isLoaded(engine, chatScreen));
    }
}
