// A document loaded ahead once the window has drawn the preload's item: never
// before that frame, never in a window that is not shown.
#include "ui/ComponentPreload.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using namespace mivora;

namespace {

class ComponentPreloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_engine.addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
    }

    // A document of its own (the engine caches documents by URL).
    QUrl document(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { objectName: \"preloaded\" }\n");
        return QUrl::fromLocalFile(file.fileName());
    }

    // A preload of `source` in `window`'s scene (the window not shown).
    ComponentPreload *preloadIn(QQuickWindow &window, const QUrl &source)
    {
        QQmlComponent component(&m_engine);
        component.setData("import MivoraChat\nComponentPreload {}\n", QUrl());
        auto *preload = qobject_cast<ComponentPreload *>(component.create());
        EXPECT_TRUE(preload) << qPrintable(component.errorString());
        if (!preload)
            return nullptr;
        preload->setSource(source);
        preload->setParent(window.contentItem());
        preload->setParentItem(window.contentItem());
        return preload;
    }

    // Whether the engine holds `source` loaded: a component of it is ready at once.
    bool isLoaded(const QUrl &source)
    {
        QQmlComponent probe(&m_engine, source, QQmlComponent::Asynchronous);
        return probe.isReady();
    }

    QTemporaryDir m_folder;
    QQmlEngine m_engine;
};

} // namespace

TEST_F(ComponentPreloadTest, loadsOnceTheWindowHasDrawnAFrameWithIt)
{
    const QUrl source = document(QStringLiteral("Screen.qml"));
    QQuickWindow window;
    window.resize(100, 100);
    std::atomic<int> swapped = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&swapped] { ++swapped; }, Qt::DirectConnection);
    ComponentPreload *preload = preloadIn(window, source);
    ASSERT_TRUE(preload);
    int swappedAtStart = -1;
    QObject::connect(preload, &ComponentPreload::statusChanged, preload, [&] {
        if (swappedAtStart < 0)
            swappedAtStart = swapped;
    });
    EXPECT_EQ(preload->status(), ComponentPreload::Status::waiting);

    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return preload->status() == ComponentPreload::Status::ready; }));
    EXPECT_GE(swappedAtStart, 1);
    EXPECT_TRUE(isLoaded(source));
}

TEST_F(ComponentPreloadTest, loadsNothingInAWindowThatIsNotShown)
{
    const QUrl hiddenSource = document(QStringLiteral("Hidden.qml"));
    const QUrl shownSource = document(QStringLiteral("Shown.qml"));
    QQuickWindow hidden;
    QQuickWindow shown;
    shown.resize(100, 100);
    ComponentPreload *notShown = preloadIn(hidden, hiddenSource);
    ComponentPreload *drawn = preloadIn(shown, shownSource);
    ASSERT_TRUE(notShown && drawn);

    // Frames are drawn, and a preload ran, in the other window.
    shown.show();
    ASSERT_TRUE(test::waitUntil([&] { return drawn->status() == ComponentPreload::Status::ready; }));
    EXPECT_EQ(notShown->status(), ComponentPreload::Status::waiting);
    EXPECT_FALSE(isLoaded(hiddenSource));
}
