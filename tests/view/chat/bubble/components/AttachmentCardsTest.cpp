/*
 * Checks the models behind the location, contact and product rows of a message's attachments: what
 * they show, what they log and which links they open. Most tests build a message, wrap it in an
 * `Entry` that makes the row state and the attachment ref, and hand both to a model through
 * `show`. Opened links go through an `OpenUrlAction` to a `RecordingOpener` created beforehand.
 * Log lines arrive with a delay, so the tests note the log's size before acting and wait
 * afterwards. Location descriptions come from a fake geocoder whose answers can be held back,
 * which lets tests look at the state between request and answer.
 */
#include "core/Bundle.h"
#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "platform/geocoding/Geocoder.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "ui/OpenUrlAction.h"
#include "view/chat/bubble/AttachmentRowState.h"
#include "view/chat/bubble/components/ContactRowModel.h"
#include "view/chat/bubble/components/LocationRowModel.h"
#include "view/chat/bubble/components/ProductRowModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace mivora;
using MapApp = LocationRowModel::MapApp;

namespace {

// The id and the date are fixed, so messages differ only in what a test passes in. By default the
// message is outbound and has neither text nor status.
std::shared_ptr<ChatMessage> messageWith(QList<AttachData> attachments, MsgBound type = MsgBound::outbound,
    std::optional<QString> text = std::nullopt, std::optional<MessageStatus> status = std::nullopt)
{
    return std::make_shared<ChatMessage>(ChatMessage::Parameters {.mid = QStringLiteral("m1"),
        .text = std::move(text),
        .status = status,
        .type = type,
        .date = QDateTime::fromSecsSinceEpoch(1709633100),
        .attachments = std::move(attachments)});
}

AttachData location(QMap<QString, double> coordinates, std::optional<QString> title = std::nullopt)
{
    return AttachData(std::make_shared<LocationAttachment>(
        LocationAttachment::Parameters {.title = std::move(title), .coordinates = std::move(coordinates)}));
}

QMap<QString, double> point(double latitude, double longitude)
{
    // The row looks up exactly these two keys; the "other keys" case below shows that "latitude"
    // and "longitude" are not accepted.
    return {{QStringLiteral("lat"), latitude}, {QStringLiteral("long"), longitude}};
}

// The row state of a message and the ref of its entry `index`, as the column gives them.
struct Entry
{
    explicit Entry(std::shared_ptr<ChatMessage> message, int index = 0,
        ChatBubbleShape::Direction direction = ChatBubbleShape::Direction::outbound)
        : state(std::make_unique<AttachmentRowState>(message, direction))
        , attachment(state->attachment(index))
    { }
    // Must stay declared before `attachment`: members are initialized in declaration order, and
    // the ref is obtained from this state.
    std::unique_ptr<AttachmentRowState> state;
    AttachmentRef attachment;
};

// Sets up whichever model it gets. A model without `setRowState` receives only the attachment,
// because the `requires` test is simply false for it and the call is not compiled.
template<class Model> void show(Model &model, const Entry &entry)
{
    model.setAttachment(entry.attachment);
    if constexpr (requires { model.setRowState(entry.state.get()); })
        model.setRowState(entry.state.get());
}

// The messages logged on the global logger since `from`.
QStringList globalLines(qsizetype from)
{
    // Only the texts are returned, without levels. As `from` is an index into the log, it has to
    // be read before the action under test.
    QStringList lines;
    for (const LogEvent &event : sharedLoggerService().global->logs().mid(from))
        lines.append(event.message());
    return lines;
}

// A fake geocoder in the container for one test, the desktop one after it.
class LocationRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda returns the base pointer type explicitly, since a plain `return fake` would
        // make it a factory of `FakeGeocoder` pointers. Each call gives the same fake, so its
        // recorded lookups and held answers are those the test sees.
        keys::geocoder().register_([fake = geocoder] { return std::shared_ptr<Geocoder>(fake); });
    }
    void TearDown() override
    {
        keys::geocoder().register_([] { return std::shared_ptr<Geocoder>(std::make_shared<DesktopGeocoder>()); });
    }

    std::shared_ptr<FakeGeocoder> geocoder = std::make_shared<FakeGeocoder>();
};

} // namespace

TEST(LocationRow, showsOnlyWithLatitudeAndLongitudeAndLogsItsAppearance)
{
    struct Case
    {
        const char *what;
        QMap<QString, double> coordinates;
        bool shown;
    };
    // Both coordinates are needed under their exact keys; with one of them missing the row is
    // hidden, rather than shown with a zero in its place.
    const Case cases[] = {
        {"both", point(55.75, 37.62), true},
        {"lat only", {{QStringLiteral("lat"), 55.75}}, false},
        {"long only", {{QStringLiteral("long"), 37.62}}, false},
        {"none", {}, false},
        {"other keys", {{QStringLiteral("latitude"), 1}, {QStringLiteral("longitude"), 2}}, false},
    };
    for (const Case &c : cases) {
        LocationRowModel model;
        const Entry entry(messageWith({location(c.coordinates)}));
        show(model, entry);
        EXPECT_EQ(model.isShown(), c.shown) << c.what;
        const qsizetype before = sharedLoggerService().global->logs().size();
        // The appearance is reported in every case, but only a shown row may write a line about
        // it.
        model.appeared();
        if (c.shown) {
            ASSERT_TRUE(test::waitUntil([&] { return globalLines(before).size() == 1; })) << c.what;
            const QString line = globalLines(before).first();
            EXPECT_TRUE(line.startsWith(QStringLiteral("LocationRow: onAppeared with location attachment {"))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("\"coordinates\":{\"lat\":55.75,\"long\":37.62}")))
                << line.toStdString();
        } else {
            // The absence of a line cannot be waited for, so a late one gets 30 ms to arrive
            // before the log is compared.
            test::spinFor(std::chrono::milliseconds(30));
            EXPECT_EQ(globalLines(before), QStringList()) << c.what;
            EXPECT_EQ(model.mapUrl(0), QUrl()) << c.what;
        }
    }

    // Another kind at the index, or no entry there: nothing.
    const auto contact
        = messageWith({AttachData(std::make_shared<ContactAttachment>(ContactAttachment::Parameters {}))});
    // Index 0 holds a contact, 1 lies past the end of the one-entry list and -1 before its start.
    // All three must give a hidden row instead of a failure.
    for (const int index : {0, 1, -1}) {
        LocationRowModel model;
        show(model, Entry(contact, index));
        EXPECT_FALSE(model.isShown()) << index;
    }
}

TEST(LocationRow, coordinatesAreWrittenShortestWithDegrees)
{
    struct Case
    {
        double latitude, longitude;
        const char *expected;
    };
    // Numbers take the fewest digits that read back as the same double, so 0.1 + 0.2 needs all of
    // 0.30000000000000004. Whole values keep a ".0", as in 55 to "55.0". 0.0001 is still written
    // out, while 0.00001 turns into "1e-05".
    const Case cases[] = {
        {55.75, 37.62, "55.75°, 37.62°"},
        {55, 37, "55.0°, 37.0°"},
        {0.00001, -33.8688, "1e-05°, -33.8688°"},
        {-0.0001, 0, "-0.0001°, 0.0°"},
        {0.1 + 0.2, 180, "0.30000000000000004°, 180.0°"},
    };
    for (const Case &c : cases) {
        LocationRowModel model;
        const Entry entry(messageWith({location(point(c.latitude, c.longitude))}));
        show(model, entry);
        EXPECT_EQ(model.coordinatesText(), QString::fromUtf8(c.expected));
    }
}

TEST(LocationRow, theFourMapLinksReachTheOpener)
{
    struct Case
    {
        double latitude, longitude;
        MapApp app;
        const char *url;
    };
    // The order of the coordinates depends on the app: the Google and Apple links put latitude
    // first, the Yandex and 2GIS links longitude first. The numbers are written as in the row's
    // text but without the degree sign, so the last case has "1e-05" inside a link.
    const Case cases[] = {
        {55.0, 37.0, MapApp::googleMaps, "comgooglemaps://?q=55.0,37.0&zoom=14"},
        {55.75, 37.62, MapApp::googleMaps, "comgooglemaps://?q=55.75,37.62&zoom=14"},
        {55.75, 37.62, MapApp::yandexMaps, "yandexmaps://maps.yandex.ru/?pt=37.62,55.75&z=14"},
        {55.75, 37.62, MapApp::twoGis, "dgis://2gis.ru/routeSearch/rsType/car/to/(37.62,55.75)"},
        {55.75, 37.62, MapApp::appleMaps, "http://maps.apple.com/?ll=55.75,37.62&q=55.75,37.62"},
        {-33.8688, 0.00001, MapApp::yandexMaps, "yandexmaps://maps.yandex.ru/?pt=1e-05,-33.8688&z=14"},
    };
    for (const Case &c : cases) {
        test::RecordingOpener opener;
        LocationRowModel model;
        const Entry entry(messageWith({location(point(c.latitude, c.longitude))}));
        show(model, entry);
        // The menu is open before the choice, so that the check below proves that `openMap` closes
        // it.
        model.setShowLocationOpener(true);
        EXPECT_TRUE(model.openMap(c.app, OpenUrlAction())) << c.url;
        ASSERT_EQ(opener.opened().size(), 1) << c.url;
        EXPECT_EQ(opener.opened().first().toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
        EXPECT_FALSE(model.showLocationOpener()) << c.url;
    }

    // The last title's key holds U+F8FF (the logo the menu draws as a symbol).
    EXPECT_EQ(LocationRowModel::mapActionTitleKey(MapApp::appleMaps).toUtf8().size(), 16);
}

TEST(LocationRow, theMapTitlesComeFromTheLibrarysTextsInTheUsersLanguage)
{
    struct Case
    {
        const char *locale;
        QStringList titles;
    };
    const Case cases[] = {
        {"en_US",
            {QStringLiteral("Open in Google Maps"), QStringLiteral("Open in Yandex Maps"),
                QStringLiteral("Open in 2GIS"), QStringLiteral("Open in \uF8FF Maps")}},
        {"ru_RU",
            {QStringLiteral("Открыть в Google Картах"), QStringLiteral("Открыть в Яндекс Картах"),
                QStringLiteral("Открыть в 2ГИС"), QStringLiteral("Открыть в \uF8FF Картах")}},
        // A language without a table reads the English one.
        {"de_DE",
            {QStringLiteral("Open in Google Maps"), QStringLiteral("Open in Yandex Maps"),
                QStringLiteral("Open in 2GIS"), QStringLiteral("Open in \uF8FF Maps")}},
    };
    // A default-constructed QLocale is a copy of the current default. It is put back after the
    // loop, because the default is global to the process and would leak into other tests.
    const QLocale before;
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // The model is created after the default locale changes, so each case reads its titles
        // under its own language.
        EXPECT_EQ(LocationRowModel().mapActionTitles(), c.titles) << c.locale;
    }
    QLocale::setDefault(before);

    // Every table holds each title, not only the English one that equals its key.
    const Bundle bundle = Bundle::framework();
    // Passed as the fallback for an absent key. It must be a text no table contains, otherwise a
    // real title could be mistaken for a missing one.
    const QString missing = QStringLiteral("\x01missing");
    for (const QString &language : bundle.localizations())
        for (const MapApp app : {MapApp::googleMaps, MapApp::yandexMaps, MapApp::twoGis, MapApp::appleMaps})
            EXPECT_NE(bundle.table(language).text(LocationRowModel::mapActionTitleKey(app), missing), missing)
                << language.toStdString() << " " << int(app);
}

TEST_F(LocationRowTest, theDescriptionTakesTheTitleAtOnceThenTheFirstName)
{
    using Placemarks = std::optional<QList<Placemark>>;
    struct Case
    {
        const char *what;
        std::optional<QString> title;
        Placemarks answer;
        QString atOnce;
        QString finally;
        int replaced;
    };
    const QString noValue = QStringLiteral("No value");
    const QString title = QStringLiteral("Office");
    const QString name = QStringLiteral("Red Square");
    // The title, or "No value" without one, is shown at once, and an answer replaces it only if
    // its first placemark has a name. A failure, an empty list and a nameless first entry all
    // leave the text alone; in the last case the name of the second entry is not used instead.
    const Case cases[] = {
        {"no title, a name", std::nullopt, QList<Placemark> {{name}}, noValue, name, 1},
        {"a title, a name", title, QList<Placemark> {{name}, {QStringLiteral("Moscow")}}, title, name, 1},
        {"a title, a failure", title, std::nullopt, title, title, 0},
        {"no title, a failure", std::nullopt, std::nullopt, noValue, noValue, 0},
        {"nothing found", title, QList<Placemark> {}, title, title, 0},
        {"first without a name", std::nullopt, QList<Placemark> {{std::nullopt}, {name}}, noValue, noValue, 0},
    };
    for (const Case &c : cases) {
        geocoder->setAnswer(c.answer);
        LocationRowModel model;
        const Entry entry(messageWith({location(point(55.75, 37.62), c.title)}));
        show(model, entry);
        // Until the load is started even a row with a title reads "No value".
        EXPECT_EQ(model.locationDescription(), noValue) << c.what;
        // The signal stands for a name from the geocoder only. In the "a title, a name" case the
        // text changes twice, first to "Office" and then to "Red Square", yet one signal is
        // expected.
        QSignalSpy replaced(&model, &LocationRowModel::descriptionReplaced);
        // The fake is shared by all cases of the loop, so lookups are counted relative to this
        // number.
        const qsizetype lookups = geocoder->lookups().size();
        model.loadLocationDescription();
        EXPECT_EQ(model.locationDescription(), c.atOnce) << c.what;
        ASSERT_TRUE(test::waitUntil([&] { return geocoder->lookups().size() == lookups + 1; })) << c.what;
        // The wait above only shows that the lookup was made. This leaves time for the answer to
        // be applied, or for an unwanted replacement to show itself.
        test::spinFor(std::chrono::milliseconds(20));
        EXPECT_EQ(model.locationDescription(), c.finally) << c.what;
        EXPECT_EQ(replaced.size(), c.replaced) << c.what;
    }
    const FakeGeocoder::Lookup lookup = geocoder->lookups().last();
    EXPECT_EQ(lookup.latitude, 55.75);
    EXPECT_EQ(lookup.longitude, 37.62);
    EXPECT_EQ(lookup.localeName, QLocale().name());
}

// The description and the menu flag live in the row state, not in the models. Two rows on one
// state therefore see each other's changes, and the last write wins.
TEST_F(LocationRowTest, rowsOfOneMessageShareTheTextAndTheMenuFlag)
{
    const auto message = messageWith({location(point(55.75, 37.62), QStringLiteral("First")),
        location(point(59.94, 30.31), QStringLiteral("Second"))});
    AttachmentRowState state(message, ChatBubbleShape::Direction::outbound);
    LocationRowModel first;
    LocationRowModel second;
    // The row state is set before the attachment here, the reverse of what `show` does; the models
    // have to work with either order.
    for (auto [model, index] : {std::pair {&first, 0}, std::pair {&second, 1}}) {
        model->setRowState(&state);
        model->setAttachment(state.attachment(index));
    }
    // Holding the answers keeps the texts written at once in place, so they can be checked before
    // any lookup replaces them.
    geocoder->setHolding(true);
    first.loadLocationDescription();
    // The second row's own title is "Second", but it shows "First" because it reads the text the
    // first row has just written to the shared state.
    EXPECT_EQ(second.locationDescription(), QStringLiteral("First"));
    second.loadLocationDescription();
    EXPECT_EQ(first.locationDescription(), QStringLiteral("Second"));
    ASSERT_TRUE(test::waitUntil([&] { return geocoder->heldCount() == 2; }));
    // The answer is set while both lookups are already held, so they receive it on release, not
    // the one in force when they were asked.
    geocoder->setAnswer(QList<Placemark> {{QStringLiteral("Nevsky Prospect")}});
    geocoder->releaseAll();
    EXPECT_EQ(first.locationDescription(), QStringLiteral("Nevsky Prospect"));
    EXPECT_EQ(second.locationDescription(), QStringLiteral("Nevsky Prospect"));

    first.setShowLocationOpener(true);
    EXPECT_TRUE(second.showLocationOpener());
    second.setShowLocationOpener(false);
    EXPECT_FALSE(first.showLocationOpener());
}

TEST_F(LocationRowTest, anAnswerAfterTheRowWentWritesTheStateOnly)
{
    geocoder->setHolding(true);
    geocoder->setAnswer(QList<Placemark> {{QStringLiteral("Red Square")}});
    BubbleStateStore store;
    const auto message = messageWith({location(point(55.75, 37.62))});
    // This state comes from the store, not from the row, so it is still there when the row goes
    // out of scope below.
    AttachmentRowState *state
        = AttachmentRowState::of(&store, message, ChatBubbleShape::Direction::outbound, nullptr);
    {
        LocationRowModel gone;
        gone.setRowState(state);
        gone.setAttachment(state->attachment(0));
        gone.loadLocationDescription();
        ASSERT_TRUE(test::waitUntil([&] { return geocoder->heldCount() == 1; }));
    }
    // The model that asked is already destroyed. The answer must therefore reach the state without
    // going through the row.
    geocoder->releaseAll();
    EXPECT_EQ(state->locationDescription(), QStringLiteral("Red Square"));

    // A row made again finds it; a lookup whose state went has nowhere to write.
    LocationRowModel again;
    again.setRowState(AttachmentRowState::of(&store, message, ChatBubbleShape::Direction::outbound, nullptr));
    again.setAttachment(state->attachment(0));
    EXPECT_EQ(again.locationDescription(), QStringLiteral("Red Square"));
    {
        // This state is a local, so the row and then the state are destroyed while their lookup is
        // still held.
        AttachmentRowState alone(message, ChatBubbleShape::Direction::outbound);
        LocationRowModel row;
        row.setRowState(&alone);
        row.setAttachment(alone.attachment(0));
        row.loadLocationDescription();
        ASSERT_TRUE(test::waitUntil([&] { return geocoder->heldCount() == 1; }));
    }
    // Neither the row nor its state exists any more, so the answer has to be dropped without
    // touching either. The zero below shows that the lookup was completed and is not still
    // waiting.
    geocoder->releaseAll();
    EXPECT_EQ(geocoder->heldCount(), 0);
}

TEST(ContactRow, theNumberFillsThePhoneMask)
{
    struct Case
    {
        const char *number, *masked;
    };
    // Only digits are used, and they fill "+# (###) ### ## ##" from the left. The mask stops after
    // the last digit, so "9161" gives "+9 (161" without a closing bracket, and digits beyond the
    // eleventh are dropped, here the final "89". A leading 8 stays an 8, and a text without digits
    // gives an empty string, not a lone plus.
    const Case cases[] = {
        {"+7 916 123-45-67", "+7 (916) 123 45 67"},
        {"89161234567", "+8 (916) 123 45 67"},
        {"9161", "+9 (161"},
        {"7916123456789", "+7 (916) 123 45 67"},
        {"call us", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContactRowModel::maskedNumber(QString::fromUtf8(c.number)), QString::fromUtf8(c.masked))
            << c.number;
}

TEST(ContactRow, theNameIsCapitalisedWordByWord)
{
    struct Case
    {
        std::optional<QString> name;
        const char *locale;
        const char *line;
    };
    // The rest of each word is lowered, and a hyphen or an apostrophe starts a new word. An absent
    // name gives a single space, whereas a name that is present but empty gives an empty line.
    const Case cases[] = {
        {QStringLiteral("support desk"), "en_US", "Support Desk"},
        {QStringLiteral("служба ПОДДЕРЖКИ"), "ru_RU", "Служба Поддержки"},
        {QStringLiteral("ANNA-MARIA o'neil"), "en_US", "Anna-Maria O'Neil"},
        {std::nullopt, "en_US", " "},
        {QString(), "en_US", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContactRowModel::nameLine(c.name, QLocale(QString::fromLatin1(c.locale))),
            QString::fromUtf8(c.line))
            << c.line;
}

TEST(ContactRow, theCardCallsTheNumberAsReceived)
{
    struct Case
    {
        std::optional<QString> number;
        bool shown;
        const char *linkText;
        const char *opened;
    };
    const Case cases[] = {
        {QStringLiteral("+7 916 123-45-67"), true, "tel://+7 916 123-45-67", "tel:+7%20916%20123-45-67"},
        {QStringLiteral("89161234567"), true, "tel://89161234567", "tel:89161234567"},
        {QStringLiteral("112"), true, "tel://112", "tel:112"}, // never a host "0.0.0.112"
        {QStringLiteral("+7 (916) 123"), true, "tel://+7 (916) 123", "tel:+7%20%28916%29%20123"},
        {QStringLiteral("1/../x?y#z"), true, "tel://1/../x?y#z", "tel:1%2F..%2Fx%3Fy%23z"},
        {std::nullopt, false, "", ""},
    };
    for (const Case &c : cases) {
        test::RecordingOpener opener;
        ContactRowModel model;
        const Entry entry(messageWith({AttachData(std::make_shared<ContactAttachment>(
            ContactAttachment::Parameters {.name = QStringLiteral("desk"), .phone_number = c.number}))}));
        show(model, entry);
        EXPECT_EQ(model.isShown(), c.shown) << c.linkText;
        EXPECT_EQ(model.linkText(), QString::fromUtf8(c.linkText));
        const qsizetype before = sharedLoggerService().global->logs().size();
        model.appeared();
        // The return value tells whether there was a number to call; without one, nothing may
        // reach the opener.
        EXPECT_EQ(model.call(OpenUrlAction()), c.shown) << c.linkText;
        if (c.shown) {
            ASSERT_EQ(opener.opened().size(), 1) << c.linkText;
            EXPECT_EQ(opener.opened().first().toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
            ASSERT_TRUE(test::waitUntil([&] { return globalLines(before).size() == 1; }));
            EXPECT_TRUE(globalLines(before).first().startsWith(QStringLiteral("ContactRow: onAppeared with contact attachment {")));
        } else {
            EXPECT_TRUE(opener.opened().isEmpty());
            test::spinFor(std::chrono::milliseconds(30));
            EXPECT_EQ(globalLines(before), QStringList());
        }
    }
}

TEST(ProductRow, theCaptionIsForTheUsersOwnMessagesAndMarksOnlyAStatus)
{
    struct Case
    {
        const char *what;
        MsgBound type;
        std::optional<MessageStatus> status;
        bool caption;
        const char *flag;
    };
    // The direction alone decides on the caption, so an inbound message without a status still has
    // one, with an empty flag. An outbound or general message gets no flag even though it carries
    // a status.
    const Case cases[] = {
        {"inbound, read", MsgBound::inbound, MessageStatus(MessageStatus::Case::read), true, "read"},
        {"inbound, sending", MsgBound::inbound, MessageStatus(MessageStatus::Case::sending), true, "sending"},
        {"inbound, no status", MsgBound::inbound, std::nullopt, true, ""},
        {"outbound", MsgBound::outbound, MessageStatus(MessageStatus::Case::read), false, ""},
        {"general", MsgBound::general, MessageStatus(MessageStatus::Case::sent), false, ""},
    };
    const AttachData product(std::make_shared<ProductAttachment>(ProductAttachment::sample()));
    for (const Case &c : cases) {
        ProductRowModel model;
        const Entry entry(messageWith({product}, c.type, QStringLiteral("Look"), c.status));
        show(model, entry);
        EXPECT_EQ(model.showsCaption(), c.caption) << c.what;
        EXPECT_EQ(model.flagStatus(), QString::fromLatin1(c.flag)) << c.what;
        // The time belongs to the caption: it is filled exactly when the caption is shown,
        // although every message here has the same date.
        EXPECT_EQ(model.time().isEmpty(), !c.caption) << c.what;
    }
}

TEST(ProductRow, theMessageTextIsInlineMarkdown)
{
    struct Case
    {
        std::optional<QString> text;
        std::vector<const char *> contains;
    };
    // Bold text and links are converted, but a heading or list marker stays in the output as
    // typed. Markup in the text is escaped, so an image tag appears as characters and does not
    // become an element.
    const Case cases[] = {
        {QStringLiteral("A **bold** [deal](https://shop.example/d)"),
            {"<b>bold</b>", "<a href=\"https://shop.example/d\">deal</a>"}},
        {QStringLiteral("# Heading\n- item"), {"# Heading", "- item"}},
        {QStringLiteral("<img src=x>"), {"&lt;img src=x&gt;"}},
        {std::nullopt, {}},
    };
    const AttachData product(std::make_shared<ProductAttachment>(ProductAttachment::sample()));
    for (const Case &c : cases) {
        ProductRowModel model;
        const Entry entry(messageWith({product}, MsgBound::outbound, c.text));
        show(model, entry);
        // The list of expected parts is empty for an absent text, so the loop below would check
        // nothing; the empty result is asserted here instead.
        if (!c.text) {
            EXPECT_EQ(model.messageHtml(), QString());
        }
        for (const char *part : c.contains)
            EXPECT_TRUE(model.messageHtml().contains(QString::fromUtf8(part)))
                << model.messageHtml().toStdString() << " lacks " << part;
    }
}

TEST(ProductRow, thePageAndThePictureOpenOnlyAsURLs)
{
    struct Case
    {
        const char *page, *image;
        bool opens;
        const char *source;
    };
    // The page and the picture are judged separately, so in the last case the page does not open
    // while the picture is still used. For the picture, http and https addresses pass and the file
    // and javascript ones give an empty source. The page is refused when it is empty, plain words
    // or a javascript address.
    const Case cases[] = {
        {"https://shop.example/p/1", "https://shop.example/p/1.jpg", true, "https://shop.example/p/1.jpg"},
        {"not a url", "file:///etc/passwd", false, ""},
        {"", "javascript:alert(1)", false, ""},
        {"javascript:alert(1)", "http://shop.example/i.png", false, "http://shop.example/i.png"},
    };
    for (const Case &c : cases) {
        test::RecordingOpener opener;
        ProductRowModel model;
        const Entry entry(messageWith({AttachData(std::make_shared<ProductAttachment>(ProductAttachment::Parameters {
            .urlProduct = QString::fromLatin1(c.page),
            .name = QStringLiteral("Chair"),
            .price = QStringLiteral("1 990 ₽"),
            .urlImage = QString::fromLatin1(c.image)}))}));
        show(model, entry);
        EXPECT_EQ(model.openProductPage(OpenUrlAction()), c.opens) << c.page;
        // Checks the opener as well as the return value, so a refused page cannot have been opened
        // along the way.
        EXPECT_EQ(opener.opened().size(), c.opens ? 1 : 0) << c.page;
        EXPECT_EQ(model.imageSource().toString(), QString::fromLatin1(c.source)) << c.image;
        EXPECT_EQ(model.price(), QStringLiteral("1 990 ₽"));
    }
}
