/*
 * Checks chat bubbles from their drawn outline up to the buttons and captions around them. The
 * geometry is probed as pure functions, by testing points against paths and by counting ink on a
 * painted canvas. A bubble built from a message and its neighbours decides which caption and text
 * to show, and the models expose those decisions to the view. Pressing a server button stores its
 * caption under the postback value, and a later bubble without text reads it back from there. That
 * cache and the keychain behind it are shared by the whole process, so the fixture resets them
 * around its tests.
 */
#include "logging/SUILoggerService.h"
#include "model/ActionDataSubject.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "persistence/Keychain.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "view/chat/bubble/BubbleBackground.h"
#include "view/chat/bubble/BubbleGeometry.h"
#include "view/chat/bubble/BubbleModels.h"
#include "view/chat/bubble/BubbleStateStore.h"
#include "view/chat/bubble/ButtonCaptions.h"
#include "view/chat/bubble/ChatBubble.h"
#include "view/chat/bubble/RowButtonModel.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTimeZone>

using namespace mivora;
using Direction = ChatBubbleShape::Direction;
using Position = BubbleGeometry::Position;

namespace {

// A name brings an originator with the service text "agent"; without one this helper sets no
// originator at all, so "no name" in the tables below also means that.
std::shared_ptr<ChatMessage> makeMessage(const QString &mid, MsgBound type, const QDateTime &date,
    std::optional<QString> text = QStringLiteral("text"), std::optional<QString> name = std::nullopt)
{
    ChatMessage::Parameters parameters {.mid = mid, .text = std::move(text), .type = type, .date = date};
    if (name)
        parameters.originator = Originator::withServiceText(QStringLiteral("agent"), std::nullopt, name);
    return std::make_shared<ChatMessage>(parameters);
}

// The day is a parameter so that two times with the same clock reading can fall on different
// dates.
QDateTime at(int hour, int minute, int day = 5)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone::systemTimeZone());
}

class BubbleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh in-memory backend keeps the tests away from the platform's keychain and from
        // entries of an earlier test. The caption cache is cleared as well, since a remembered
        // caption would answer before the keychain is asked.
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        ButtonCaptions::shared().clear();
    }
    void TearDown() override { ButtonCaptions::shared().clear(); }
};

} // namespace

TEST(BubbleGeometry, tailedOutlinesAt200x60)
{
    const qreal w = 200, h = 60;
    const QPainterPath outbound = ChatBubbleShape::path(Direction::outbound, QRectF(0, 0, w, h));
    const QPainterPath inbound = ChatBubbleShape::path(Direction::inbound, QRectF(0, 0, w, h));
    struct Case
    {
        // A reference, so the two paths have to outlive the table.
        const QPainterPath &path;
        QPointF point;
        bool inside;
        const char *what;
    };
    // The outbound body spans x from 4 to 200 and its tail fills the strip on the left only at the
    // bottom: at x = 2 the point is outside at y = 30 but inside at y = 59. The inbound outline
    // mirrors this, with a body from 0 to 196 and the tail on the right.
    const Case cases[] = {
        {outbound, {2, h / 2}, false, "outbound body starts at x = 4"},
        {outbound, {6, h / 2}, true, "outbound left edge"},
        {outbound, {w - 1, h / 2}, true, "outbound right edge at W"},
        {outbound, {2, h - 1}, true, "outbound tail at the bottom-left"},
        {outbound, {w - 2, h - 1}, false, "outbound bottom-right is rounded"},
        {inbound, {1, h / 2}, true, "inbound left edge at 0"},
        {inbound, {w - 2, h / 2}, false, "inbound body ends at W - 4"},
        {inbound, {w - 6, h / 2}, true, "inbound right edge"},
        {inbound, {w - 2, h - 1}, true, "inbound tail at the bottom-right"},
        {inbound, {2, h - 1}, false, "inbound bottom-left is rounded"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.path.contains(c.point), c.inside) << c.what;
    // Both start at (25, H); the tail ends in the hair-thin line past its corner.
    EXPECT_EQ(outbound.elementAt(0), QPointF(25, h));
    EXPECT_EQ(inbound.elementAt(0), QPointF(25, h));
    // The tail's tip lies slightly beyond the item, by at least 0.05 on its side. The rectangle
    // around the path's own points shows this without having to hit a sliver that has almost no
    // area.
    EXPECT_TRUE(outbound.controlPointRect().contains(QPointF(-0.05, h - 0.01)));
    EXPECT_TRUE(inbound.controlPointRect().contains(QPointF(w + 0.05, h - 0.01)));

    // Drawn from (0, 0) whatever the origin; none is the inbound outline.
    EXPECT_EQ(ChatBubbleShape::path(Direction::outbound, QRectF(50, 30, w, h)), outbound);
    EXPECT_EQ(ChatBubbleShape::path(Direction::none, QRectF(0, 0, w, h)), inbound);
    EXPECT_EQ(ChatBubbleShape::alignment(Direction::outbound), Qt::AlignLeading);
    EXPECT_EQ(ChatBubbleShape::alignment(Direction::none), Qt::AlignTrailing);
}

TEST(BubbleGeometry, backgroundsFollowTheNeighbourFlags)
{
    using Radii = BubbleGeometry::Radii;
    struct Case
    {
        bool pre, next;
        Direction direction;
        Position position;
        Radii radii;
        qreal inset;
    };
    // The flags alone choose the position and the direction then chooses the corners. The radii
    // run clockwise from the top left, so an outbound first has its 8 at the bottom left and an
    // inbound one at the bottom right; a middle has both corners of its sender's side at 8. Alone
    // and last have empty radii and no inset, because they use the tailed outline instead.
    const Case cases[] = {
        {false, false, Direction::inbound, Position::alone, {}, 0},
        {false, true, Direction::outbound, Position::first, {16, 16, 16, 8}, 2},
        {false, true, Direction::inbound, Position::first, {16, 16, 8, 16}, 2},
        {false, true, Direction::none, Position::first, {16, 16, 8, 16}, 2},
        {true, true, Direction::outbound, Position::middle, {8, 18, 18, 8}, 2},
        {true, true, Direction::inbound, Position::middle, {18, 8, 8, 18}, 2},
        {true, false, Direction::outbound, Position::last, {}, 0},
    };
    for (const Case &c : cases) {
        const Position position = BubbleGeometry::position(c.pre, c.next);
        EXPECT_EQ(position, c.position) << c.pre << c.next;
        EXPECT_EQ(BubbleGeometry::radii(c.direction, position), c.radii) << c.pre << c.next;
        EXPECT_EQ(BubbleGeometry::horizontalInset(position), c.inset);
    }
    EXPECT_EQ(BubbleGeometry::strokeWidth(Position::last), 1);
    EXPECT_EQ(BubbleGeometry::strokeWidth(Position::alone), 0.66);

    // A first background lies 2 inside the row; its sender's bottom corner is tight.
    const QPainterPath first = BubbleGeometry::outline(Direction::inbound, Position::first, QSizeF(100, 40));
    // 100 wide less 2 on either side leaves 96; the height is not inset, so backgrounds stacked in
    // a group keep their full rows.
    EXPECT_EQ(first.boundingRect(), QRectF(2, 0, 96, 40));
    // The right edge is at 98, so a corner of 8 has its centre at (90, 32). The point is 5.5 away
    // on both axes, about 7.8 in all, and inside; with a corner of 16 it would be about 19.1 from
    // (82, 24) and outside.
    EXPECT_TRUE(first.contains(QPointF(95.5, 37.5))) << "the 8 corner";
    EXPECT_FALSE(first.contains(QPointF(3, 1.5)));
}

TEST(BubbleGeometry, lastOfGroupSquaresTheTopCornerTowardsTheGroup)
{
    const QSizeF size(200, 60);
    struct Case
    {
        Direction direction;
        QPointF squared; // inside only with the 7.8 corner
        QPointF rounded; // outside: a 20 corner
    };
    // The probes lie 3 in from both edges of a corner, measured from the body and not from the
    // item, hence 4 + 3 on the outbound side. With a radius of 7.8 such a point is about 6.8 from
    // the corner's centre and inside; with 20 it is about 24 away and outside.
    const Case cases[] = {
        {Direction::outbound, {4 + 3, 3}, {200 - 3, 3}},
        {Direction::inbound, {196 - 3, 3}, {3, 3}},
        {Direction::none, {3, 3}, {196 - 3, 3}}, // the tail right, the squared corner left
    };
    // The lone outline is the control: it has the same body and tail, so a probe inside the last
    // one and outside this one proves that the corner itself changed. The opposite top corner has
    // to stay round.
    for (const Case &c : cases) {
        const QPainterPath last = BubbleGeometry::outline(c.direction, Position::last, size);
        const QPainterPath alone = BubbleGeometry::outline(c.direction, Position::alone, size);
        EXPECT_TRUE(last.contains(c.squared)) << int(c.direction);
        EXPECT_FALSE(alone.contains(c.squared)) << int(c.direction);
        EXPECT_FALSE(last.contains(c.rounded)) << int(c.direction);
    }
}

TEST(BubbleGeometry, backgroundPaintsItsImageInsideTheOutline)
{
    // No direction and no neighbour flags are set, so the defaults apply, which draw the lone
    // inbound outline.
    BubbleBackground background;
    background.setSize(QSizeF(120, 60));
    background.setFillColor(Qt::white);
    // Much smaller than the item but of the same 2:1 shape. The fill is white and the photo red,
    // so a red centre means the image was scaled up and covers the fill.
    QImage photo(30, 15, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    background.setImage(photo);
    // Starting from full transparency, an alpha of 0 shows that nothing was painted at a pixel.
    QImage canvas(120, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    background.paint(&painter);
    // Painting has to be finished before the canvas is read.
    painter.end();
    // The inbound body ends at 120 - 4 = 116, so x = 118 halfway down lies in the strip that only
    // the tail reaches, and the image must be clipped there.
    EXPECT_EQ(canvas.pixelColor(60, 30), QColor(Qt::red)) << "scaled to fill";
    EXPECT_EQ(canvas.pixelColor(118, 30).alpha(), 0) << "right of the inbound body";
    EXPECT_EQ(canvas.pixelColor(1, 1).alpha(), 0) << "outside the rounded corner";
}

// The border shows its whole weight on every side: the outline is stroked
// inside the item (the tailed one inset 0.66, first and middle 0.5), not on the
// item's edge, where half of it was cut away.
TEST(BubbleGeometry, borderHasOneWeightOnEverySide)
{
    const QSize size(200, 60);
    // The ink of the line across one side at its middle: 255 per pixel covered.
    const auto ink = [&](const QImage &canvas, int x0, int y0, int dx, int dy, int steps) {
        // An antialiased line spreads over neighbouring pixels, so no single pixel tells its
        // width. Black on white, the missing red of each pixel is its coverage, and the sum over
        // the steps is the width times 255 wherever the line falls.
        int sum = 0;
        for (int i = 0; i < steps; ++i)
            sum += 255 - qRed(canvas.pixel(x0 + i * dx, y0 + i * dy));
        return sum;
    };
    // Last is not among them: its line is 1 wide, outside the tolerance around the 0.66 expected
    // for these three.
    const struct
    {
        bool pre, next;
    } positions[] = {{false, false}, {false, true}, {true, true}};
    for (const auto &p : positions) {
        for (const Direction direction : {Direction::inbound, Direction::outbound}) {
            BubbleBackground background;
            background.setSize(size);
            background.setDirection(direction);
            background.setPre(p.pre);
            background.setNext(p.next);
            background.setFillColor(Qt::white);
            background.setStrokeColor(Qt::black);
            QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
            // White like the fill, so that neither the area outside the outline nor the inside
            // adds ink and the border is all that counts.
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            background.paint(&painter);
            painter.end();
            // Each walk starts at the outermost pixel and goes inwards through the middle of a
            // side, clear of corners and tail. The horizontal walks take 8 steps instead of 6,
            // because on the tail's side the body begins 4 pixels in.
            const int sides[] = {
                ink(canvas, 100, 0, 0, 1, 6), // top
                ink(canvas, 100, 59, 0, -1, 6), // bottom
                ink(canvas, 0, 30, 1, 0, 8), // left (a tail side inset 4)
                ink(canvas, 199, 30, -1, 0, 8), // right
            };
            // The target is about 168, with a margin of about 25 either way. A border with half
            // its width cut off would give about 84 and fail.
            for (int side = 0; side < 4; ++side)
                EXPECT_NEAR(sides[side], 0.66 * 255, 0.66 * 255 * 0.15)
                    << "side " << side << ", direction " << int(direction) << ", pre " << p.pre << ", next " << p.next;
        }
    }
}

TEST(ChatBubbleLogic, captionRule)
{
    struct Case
    {
        const char *what;
        MsgBound type;
        std::optional<QString> text;
        std::optional<QString> name;
        std::optional<QDateTime> next; // absent: no next neighbour
        std::optional<QString> nextName;
        ChatBubble::CaptionKind expected;
    };
    using K = ChatBubble::CaptionKind;
    const QDateTime ten = at(10, 5);
    // Without a next neighbour, or with one in another minute, a bubble with content has its full
    // caption; the minute is compared together with hour and date. Within the same minute the
    // caption goes, except that a change of name leaves the name: 10:05:00 by Ann and 10:05:30 by
    // Bob gives nameOnly. A name against none counts as a change, two missing names do not.
    const Case cases[] = {
        {"general never", MsgBound::general, "t", {}, {}, {}, K::none},
        {"alone inbound text", MsgBound::inbound, "t", {}, {}, {}, K::full},
        {"alone without text or attachments", MsgBound::inbound, {}, {}, {}, {}, K::none},
        {"alone with empty text", MsgBound::outbound, "", {}, {}, {}, K::none},
        {"next in another minute", MsgBound::inbound, "t", {}, at(10, 6), {}, K::full},
        {"10:05 then 11:05 differ", MsgBound::inbound, "t", {}, at(11, 5), {}, K::full},
        {"same minute another day differs", MsgBound::inbound, "t", {}, at(10, 5, 6), {}, K::full},
        {"same minute inbound", MsgBound::inbound, "t", {}, ten.addSecs(30), {}, K::none},
        {"same minute same sender", MsgBound::outbound, "t", "Ann", ten.addSecs(30), "Ann", K::none},
        {"same minute other sender", MsgBound::outbound, "t", "Ann", ten.addSecs(30), "Bob", K::nameOnly},
        {"same minute, one without name", MsgBound::outbound, "t", {}, ten.addSecs(30), "Bob", K::nameOnly},
        {"same minute, both without name", MsgBound::outbound, "t", {}, ten.addSecs(30), {}, K::none},
    };
    for (const Case &c : cases) {
        const auto message = makeMessage(QStringLiteral("m"), c.type, ten, c.text, c.name);
        BubbleNeighbours neighbours;
        // The neighbour has the type of the message under test, so the time and the name are what
        // differ.
        if (c.next)
            neighbours.next = makeMessage(QStringLiteral("n"), c.type, *c.next, QStringLiteral("x"), c.nextName);
        EXPECT_EQ(ChatBubble(message, neighbours).caption(), c.expected) << c.what;
    }

    // A failed message of the user's shows its mark also inside a group, also without
    // text; a failed message of the support side follows the rule.
    const auto failed = [&](MsgBound type, std::optional<QString> text) {
        auto message = makeMessage(QStringLiteral("e"), type, ten, std::move(text));
        message->status = MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("Not Connected"), {}, {}));
        // The next message follows 10 seconds later in the same minute, where the ordinary rule
        // gives none. A full caption can therefore only come from the error status.
        return ChatBubble(message, {.pre = nullptr, .next = makeMessage(QStringLiteral("n"), type, ten.addSecs(10))});
    };
    EXPECT_EQ(failed(MsgBound::inbound, QStringLiteral("t")).caption(), K::full);
    EXPECT_EQ(failed(MsgBound::inbound, std::nullopt).caption(), K::full);
    EXPECT_EQ(failed(MsgBound::outbound, QStringLiteral("t")).caption(), K::none);

    // Attachments alone earn the caption and make the text row a first of group.
    auto withFile = makeMessage(QStringLiteral("f"), MsgBound::inbound, ten, std::nullopt);
    withFile->attachments.append(AttachData(std::make_shared<FileAttachment>(FileAttachment::Parameters {})));
    const ChatBubble bubble(withFile);
    EXPECT_EQ(bubble.caption(), ChatBubble::CaptionKind::full);
    // There is no neighbour, yet the text row reports a next one, because the message's own
    // attachment counts as following it. By the geometry rule that combination is first, not
    // alone.
    EXPECT_FALSE(bubble.textPre());
    EXPECT_TRUE(bubble.textNext());
}

TEST(ChatBubbleLogic, textPartDirectionAndPlaceholder)
{
    // Two levels of answer: nullopt means that no caption is known for the value, while an
    // optional holding a null string means that one is stored and empty. Neither may show up as
    // text.
    const auto lookup = [](const QString &value) -> std::optional<QString> {
        if (value == QLatin1String("stored"))
            return QStringLiteral("Caption");
        if (value == QLatin1String("empty"))
            return QString();
        return std::nullopt;
    };
    struct Case
    {
        std::optional<QString> text;
        std::optional<QString> postback;
        std::optional<QString> expected;
    };
    // The message's own text wins over the stored caption, but empty text counts as missing and
    // falls through to the postback. When the lookup yields nothing usable the part is absent, not
    // an empty string.
    const Case cases[] = {
        {"own", "stored", "own"},
        {"", "stored", "Caption"},
        {{}, "stored", "Caption"},
        {{}, "empty", {}},
        {{}, "unknown", {}},
        {{}, {}, {}},
    };
    for (const Case &c : cases) {
        auto message = makeMessage(QStringLiteral("m"), MsgBound::inbound, at(9, 0), c.text);
        if (c.postback)
            message->postback = std::make_shared<Postback>(c.postback, QStringLiteral("sent"));
        EXPECT_EQ(ChatBubble(message).textPart(lookup), c.expected) << c.text.value_or("-").toStdString();
    }

    // The side is fixed when the bubble is made.
    auto message = makeMessage(QStringLiteral("m"), MsgBound::general, at(9, 0));
    // The bubble shares the message object but takes its side on construction. The change of type
    // below therefore leaves this bubble at none, while one made afterwards from the same message
    // is outbound.
    const ChatBubble bubble(message);
    message->type = MsgBound::outbound;
    EXPECT_EQ(bubble.direction(), Direction::none);
    EXPECT_EQ(ChatBubble(message).direction(), Direction::outbound);

    // The placeholder builds its own message, with "mock" put before the given id, so "7" becomes
    // "mock7". It has neither status nor neighbours.
    const ChatBubble mock = ChatBubble::placeholder(QStringLiteral("7"), QStringLiteral("❣❣"), MsgBound::outbound);
    EXPECT_EQ(mock.message()->mid, QStringLiteral("mock7"));
    EXPECT_EQ(mock.message()->text, QStringLiteral("❣❣"));
    EXPECT_EQ(mock.direction(), Direction::outbound);
    EXPECT_FALSE(mock.message()->status.has_value());
    EXPECT_EQ(mock.neighbours().pre, nullptr);
}

TEST(ChatBubbleLogic, equality)
{
    // A new object with equal content on every call, which lets the test tell identity from
    // equality.
    const auto base = [] { return makeMessage(QStringLiteral("m"), MsgBound::inbound, at(9, 0)); };
    const auto next = makeMessage(QStringLiteral("n"), MsgBound::inbound, at(9, 1));
    const auto a = base();
    const ChatBubble reference(a, {nullptr, next});
    EXPECT_EQ(reference.id(), ChatBubble(a).id());
    EXPECT_NE(reference.id(), ChatBubble(base()).id()) << "identity is the object, not the mid";

    struct Case
    {
        const char *what;
        std::function<void(ChatMessage &)> change;
        bool withNext;
        bool equal;
    };
    // Equality looks at status, text, mid, the date of the status change and the next neighbour.
    // It ignores attachments and the message's own date, so a change to those alone leaves two
    // bubbles equal.
    const Case cases[] = {
        {"same", [](ChatMessage &) {}, true, true},
        {"other attachments", [](ChatMessage &m) { m.attachments.append(AttachData(std::make_shared<FileAttachment>(FileAttachment::Parameters {}))); }, true, true},
        {"other date", [](ChatMessage &m) { m.date = m.date.addDays(1); }, true, true},
        {"other status", [](ChatMessage &m) { m.status = MessageStatus::Case::read; }, true, false},
        {"other text", [](ChatMessage &m) { m.text = QStringLiteral("x"); }, true, false},
        {"other mid", [](ChatMessage &m) { m.mid = QStringLiteral("z"); }, true, false},
        {"other status date", [](ChatMessage &m) { m.changedStatusAt = at(9, 2); }, true, false},
        {"no next", [](ChatMessage &) {}, false, false},
    };
    for (const Case &c : cases) {
        // The change is applied to a fresh copy, so the reference and the later rounds stay
        // untouched.
        auto b = base();
        c.change(*b);
        EXPECT_EQ(ChatBubble(b, {nullptr, c.withNext ? next : nullptr}) == reference, c.equal) << c.what;
    }
}

TEST_F(BubbleTest, storedCaptionsAreReadOffTheGuiThreadAndShow)
{
    // Three states of the keychain: v1 has a caption, v2 an empty one and v3 none, as it is never
    // written.
    Keychain::set(QStringLiteral("Pressed"), Keychain::Keys::caption(QStringLiteral("v1")));
    Keychain::set(QString(), Keychain::Keys::caption(QStringLiteral("v2")));
    struct Case
    {
        const char *value;
        bool shows;
    };
    for (const Case c : {Case {"v1", true}, Case {"v2", false}, Case {"v3", false}}) {
        auto message = makeMessage(QStringLiteral("m"), MsgBound::inbound, at(9, 0), std::nullopt);
        message->postback = std::make_shared<Postback>(QString::fromLatin1(c.value), QStringLiteral("x"));
        ChatBubbleModel model;
        model.setMessage(message);
        // Setting the message only starts the lookup, so right after it the model still has no
        // text.
        EXPECT_FALSE(model.hasText()) << "nothing read on the GUI thread";
        // The outer optional says that the lookup has finished, whatever it found. That is why the
        // wait also ends for v3, where there is nothing to find.
        ASSERT_TRUE(test::waitUntil([&] { return ButtonCaptions::shared().cached(c.value).has_value(); }));
        EXPECT_EQ(model.hasText(), c.shows) << c.value;
        EXPECT_EQ(model.text(), c.shows ? QStringLiteral("Pressed") : QString()) << c.value;
    }
}

TEST_F(BubbleTest, viewStateOutlivesTheBubble)
{
    BubbleStateStore store;
    auto message = makeMessage(QStringLiteral("m"), MsgBound::outbound, at(9, 0));
    {
        ChatBubbleModel first;
        // Set before the store and the message are known, and still kept: with nothing stored for
        // the mid yet, the model's own value counts and goes into the store.
        first.setShowActionButtons(false);
        first.setStateStore(&store);
        first.setMessage(message);
        EXPECT_FALSE(first.showActionButtons());
    }
    // This model never sets the flag, so the false it reports can only come from the store, found
    // under the message's mid. A stored value beats the model's own argument.
    ChatBubbleModel again; // a delegate made anew, with the default argument
    again.setStateStore(&store);
    again.setMessage(message);
    EXPECT_FALSE(again.showActionButtons());
    EXPECT_FALSE(again.bubble().showActionButtons());
    // With the entry gone the model falls back to its own default while it is still alive, without
    // a new message being set.
    store.remove(QStringLiteral("m"));
    EXPECT_TRUE(again.showActionButtons());
}

TEST_F(BubbleTest, captionSlots)
{
    struct Case
    {
        const char *what;
        MsgBound type;
        std::optional<Originator> originator;
        std::optional<MessageStatus> status;
        QString time;
        bool hasLabel;
        QString label;
        bool bullet;
        QString flag;
        bool trailing;
    };
    // Takes the name first, while withServiceText wants the service first and the name last.
    const auto named = [](std::optional<QString> name, std::optional<QString> service) {
        return Originator::withServiceText(service, std::nullopt, std::move(name));
    };
    // The service text stands in only for an absent name; an empty name is kept and still counts
    // as a label, bullet included. The bullet separates label from time and so needs both. The
    // status flag and the trailing alignment belong to inbound messages alone: a general message
    // with a read status shows neither.
    const Case cases[] = {
        {"outbound named", MsgBound::outbound, named("Ann", "agent"), {}, "10:05", true, "Ann", true, "", false},
        {"outbound service only", MsgBound::outbound, named({}, "agent"), {}, "10:05", true, "agent", true, "", false},
        {"outbound without time", MsgBound::outbound, named("Ann", {}), {}, "", true, "Ann", false, "", false},
        {"outbound empty name", MsgBound::outbound, named("", "bot"), {}, "10:05", true, "", true, "", false},
        {"outbound without originator", MsgBound::outbound, {}, {}, "10:05", false, "", false, "", false},
        {"inbound without status", MsgBound::inbound, {}, {}, "10:05", false, "", false, "", true},
        {"inbound read", MsgBound::inbound, {}, MessageStatus::Case::read, "10:05", false, "", false, "read", true},
        {"inbound sent", MsgBound::inbound, {}, MessageStatus::Case::sent, "", false, "", false, "sent", true},
        {"inbound sending", MsgBound::inbound, {}, MessageStatus::Case::sending, "", false, "", false, "sending", true},
        {"general with status", MsgBound::general, {}, MessageStatus::Case::read, "10:05", false, "", false, "", true},
    };
    for (const Case &c : cases) {
        auto message = makeMessage(QStringLiteral("m"), c.type, at(10, 5));
        // Replaces the originator directly, since makeMessage can make neither one without a name
        // nor one with a different service text.
        message->originator = c.originator;
        message->status = c.status;
        CaptionModel model;
        model.setMessage(message);
        model.setTime(c.time);
        EXPECT_EQ(model.hasLabel(), c.hasLabel) << c.what;
        EXPECT_EQ(model.label(), c.label) << c.what;
        EXPECT_EQ(model.showBullet(), c.bullet) << c.what;
        EXPECT_EQ(model.flagStatus(), c.flag) << c.what;
        EXPECT_EQ(model.alignTrailing(), c.trailing) << c.what;
    }
    EXPECT_EQ(CaptionModel().bullet(), QStringLiteral("\u25E6"));
}

TEST_F(BubbleTest, eachErrorTapLogsTheCarriedEventOnce)
{
    const std::shared_ptr<ChatLogger> ui = sharedLoggerService().ui.wrappedValue();
    // A logger of its own, used to obtain an event that carries a real exception. Logged through
    // the ui logger, the event would already be among those counted below.
    ChatLogger carrier;
    carrier.error(QStringLiteral("Upload failed"), std::make_exception_ptr(std::runtime_error("timeout")));
    // The log list fills with a delay, and first() below needs an element.
    ASSERT_TRUE(test::waitUntil([&] { return carrier.logs().size() == 1; }));

    auto message = makeMessage(QStringLiteral("m"), MsgBound::inbound, at(10, 5));
    message->status = MessageStatus::error(carrier.logs().first());
    CaptionModel model;
    model.setMessage(message);
    EXPECT_EQ(model.flagStatus(), QStringLiteral("error"));

    // The ui logger is shared by the process and may already hold events of other tests, so the
    // checks count from here instead of from zero.
    const qsizetype before = ui->logs().size();
    const BubbleText bubbleText;
    bubbleText.logStatusError(message);
    bubbleText.logStatusError(message);
    ASSERT_TRUE(test::waitUntil([&] { return ui->logs().size() == before + 2; }));
    // Waiting for two events does not show that there is no third. The extra 50 ms give a surplus
    // one time to arrive before the count is checked again.
    test::spinFor(std::chrono::milliseconds(50));
    ASSERT_EQ(ui->logs().size(), before + 2);
    for (const LogEvent &event : ui->logs().mid(before)) {
        EXPECT_EQ(event.level(), LogLevel::error);
        EXPECT_EQ(event.message(), QStringLiteral("Upload failed"));
        ASSERT_TRUE(event.error());
        // An exception_ptr can be looked into only by rethrowing it. The original type and text
        // have to come through, not just the event's message.
        try {
            std::rethrow_exception(event.error());
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "timeout");
        }
    }
}

TEST_F(BubbleTest, serverButtons)
{
    struct Case
    {
        const char *what;
        std::optional<QString> type;
        QString value;
        std::optional<QString> caption;
        std::optional<QString> urlTarget;
        bool isLink;
        QString label;
        bool sends;
        QList<QUrl> opened;
    };
    // Two spaces, the arrow, and the variation selector that asks for its text form rather than an
    // emoji.
    const QString arrow = QStringLiteral("  \u2197\uFE0E");
    // A button is a link only if its type is url and its value parses as one; it then opens and
    // sends nothing. The others send their postback and afterwards open a target, if there is one
    // that is valid and allowed. A refused scheme stops the opening but not the sending, and a
    // refused link stays a link that does nothing. Without a caption the label is empty, arrow
    // included.
    const Case cases[] = {
        {"url with a URL", "url", "https://a.example/x", "Site", {}, true, "Site" + arrow, false, {QUrl("https://a.example/x")}},
        {"url without caption", "url", "https://a.example/x", {}, {}, true, "", false, {QUrl("https://a.example/x")}},
        {"url whose value is no URL", "url", "not a url", "Go", {}, false, "Go", true, {}},
        {"template", "template", "t1", "Menu", {}, false, "Menu", true, {}},
        {"custom type", "phone", "c1", "Call", {}, false, "Call", true, {}},
        {"no type", {}, "n1", "None", {}, false, "None", true, {}},
        {"no caption", "template", "e1", {}, {}, false, "", true, {}},
        {"target after the postback", "template", "p1", "Pay", "https://pay.example", false, "Pay", true, {QUrl("https://pay.example")}},
        {"target that is no URL", "template", "p2", "Pay", "::", false, "Pay", true, {}},
        {"refused scheme", "template", "p3", "Run", "javascript:alert(1)", false, "Run", true, {}},
        {"refused link", "url", "file:///etc/passwd", "File", {}, true, "File" + arrow, false, {}},
    };
    for (const Case &c : cases) {
        test::RecordingOpener opener;
        QList<QString> order;
        QList<ActionData> sent;
        // The subject is shared by the process, so this listener would go on hearing later presses
        // until it is disconnected.
        const QMetaObject::Connection connection = QObject::connect(&actionDataSubject(), &ActionDataSubject::sent,
            [&](const ActionData &action) {
                sent.append(action);
                order.append(QStringLiteral("send"));
            });
        // The environment's default action, watched for its order against the send.
        const OpenUrlAction open([&](const QUrl &) {
            order.append(QStringLiteral("open"));
            // Lets the URL go on to the system's handling, where the recording opener sees it;
            // claiming it as handled here would leave the opened list empty.
            return OpenUrlResult::systemAction();
        });

        RowButtonModel model;
        model.setButton(ButtonInfo::withTypeText(c.type, c.value, c.caption, c.urlTarget));
        EXPECT_EQ(model.isLink(), c.isLink) << c.what;
        EXPECT_EQ(model.label(), c.label) << c.what;
        model.press(open);
        // The lambda refers to lists that end with this round, so the connection must not outlive
        // them.
        QObject::disconnect(connection);

        EXPECT_EQ(opener.opened(), c.opened) << c.what;
        // Asserted because sent.first() and order.first() below need an element.
        ASSERT_EQ(sent.size(), c.sends ? 1 : 0) << c.what;
        if (!c.sends) {
            // A link leaves no caption behind, because there is no postback for a later bubble to
            // look up.
            EXPECT_FALSE(ButtonCaptions::shared().cached(c.value).has_value()) << c.what;
            continue;
        }
        const auto postback = std::get<std::shared_ptr<Postback>>(sent.first().action());
        EXPECT_EQ(postback->value, c.value) << c.what;
        EXPECT_EQ(postback->caption, c.caption.value_or(QString())) << c.what;
        // The very object that was sent, compared by pointer, so the model and the receiver share
        // one postback.
        EXPECT_EQ(model.postback(), postback);
        // The postback has to go out before the target is opened. For the button with a valid
        // target the list also holds "open", and it must come second.
        EXPECT_EQ(order.first(), QStringLiteral("send")) << c.what;
        // Kept at once, in the keychain soon after.
        EXPECT_EQ(ButtonCaptions::shared().cached(c.value), std::optional(std::optional(c.caption.value_or(QString()))));
        // The keychain is written with a delay, hence the wait. A missing caption is stored as an
        // empty string, which a later bubble treats as nothing to show.
        EXPECT_TRUE(test::waitUntil([&] {
            return Keychain::key(Keychain::Keys::caption(c.value)) == c.caption.value_or(QString());
        })) << c.what;
    }
}
