// The expandable card's state and its copy to the clipboard.
#include "view/chat/bubble/DroppableModel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

using namespace mivora;

// Checks that each card model keeps its own open state, and that copyText() replaces the clipboard
// with the text set last.
TEST(Droppable, togglesApartAndCopiesItsTextEvenEmpty)
{
    DroppableModel first;
    DroppableModel second;
    first.toggle();
    EXPECT_TRUE(first.show());
    EXPECT_FALSE(second.show());
    first.toggle();
    EXPECT_FALSE(first.show());

    for (const QString &text : {QStringLiteral("Order #42\nдва товара"), QString()}) {
        // Without this earlier content, the empty text could pass even if copyText() did nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        first.setTextToCopy(text);
        first.copyText();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
}
