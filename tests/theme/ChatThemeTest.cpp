/*
 * Checks the default theme's texts, the JSON form of its colour sets, the properties QML reads,
 * installing a theme, and the identity of images and colours by name and bundle. The round-trip
 * checks run through encodeSorted, decodeSet and checkRoundTrip, which compare JSON bytes instead
 * of single fields. ChatTheme::install changes state that the container and the provider share, so
 * the test that calls it puts the default theme back before it ends.
 */
#include "theme/ChatTheme.h"
#include "core/di/Container.h"
#include "theme/ChatThemeProvider.h"
#include "theme/ColorResource.h"
#include "theme/ImageResource.h"
#include "json/Coding.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace mivora;

namespace {

// Sorted keys fix the member order, so two encodings of equal sets can be compared byte for byte.
template<class Set> QByteArray encodeSorted(const Set &set)
{
    JSONEncoder encoder;
    encoder.outputFormatting = JSONEncoder::OutputFormat::sortedKeys;
    return encoder.encode(set);
}

// The colour sets are QObjects, which cannot be copied, so they are decoded through a shared
// pointer.
template<class Set> std::shared_ptr<Set> decodeSet(const QByteArray &json)
{
    return JSONDecoder().decode<std::shared_ptr<Set>>(json);
}

// Every member of the encoded set, the set decoded again, and each member removed in turn.
template<class Set> void checkRoundTrip(const std::shared_ptr<Set> &set, qsizetype members)
{
    const QByteArray json = encodeSorted(set);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // ASSERT leaves only this helper and not the calling test, so the caller's next set is still
    // checked. The count is given by the caller, and a member added to a set has to be counted
    // there too.
    ASSERT_EQ(object.size(), members) << json.constData();
    // Comparing the bytes after a second encoding covers the whole set without naming a member:
    // one lost or changed in decoding changes the text.
    EXPECT_EQ(encodeSorted(decodeSet<Set>(json)), json);
    for (const QString &key : object.keys()) {
        SCOPED_TRACE(key.toStdString());
        // A fresh copy each time, so exactly one member is missing: a set of 4 is decoded 4 times,
        // with 3 members present.
        QJsonObject lacking = object;
        lacking.remove(key);
        try {
            decodeSet<Set>(QJsonDocument(lacking).toJson(QJsonDocument::Compact));
            ADD_FAILURE() << "decoded without a member";
        } catch (const DecodingError &error) {
            // Only the kind is compared. An exception of another type is not caught here and
            // leaves the helper.
            EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
        }
    }
}

} // namespace

TEST(ChatTheme, defaultThemeIsOneObjectWithTheTextsAsGiven)
{
    std::shared_ptr<ChatTheme> fromThread;
    // The worker thread asks first, then ends. The main thread must get the same object, and that
    // object must belong to the application's thread, because a QObject tied to a finished thread
    // gets no queued events.
    std::thread([&] { fromThread = ChatTheme::defaultTheme(); }).join();
    const std::shared_ptr<ChatTheme> theme = ChatTheme::defaultTheme();
    EXPECT_EQ(theme, fromThread);
    EXPECT_EQ(theme->thread(), QCoreApplication::instance()->thread());

    const GeneralColors &general = *theme->generalColors();
    const MessageColors &message = *theme->messageColors();
    const MessageFieldColors &field = *theme->messageFieldColors();
    const RateSheetColors &rate = *theme->rateSheetColors();
    // wrappedValue must return the text exactly as written: f5f5f6 keeps its lower case and has no
    // '#'. The colours parsed from such texts are compared separately below.
    const std::pair<const HexColor &, const char *> texts[] = {
        {general.primaryColor(), "#4676DA"},
        {general.chatBackgroundColor(), "#EFEFF4"},
        {general.inputTextColor(), "#000000"},
        {general.inputHintColor(), "#3C3C434D"},
        {message.outboundText(), "#000000"},
        {message.inboundText(), "#000000"},
        {message.outboundBackground(), "#FFFFFF"},
        {message.inboundBackground(), "#C6D9FE"},
        {message.borderStroke(), "#B5CADD"},
        {message.captionText(), "#8E8E93"},
        {message.buttonColor(), "#787880"},
        {field.messageButtonBackgroundColor(), "#4676DA"},
        {field.messageButtonTextColor(), "#FFFFFF"},
        {field.messageButtonPressedTextColor(), "#4676DA"},
        {field.messageFieldBackgroundColor(), "#FFFFFF"},
        {field.messageFieldStrokeColor(), "#787880"},
        {field.bottomBarBackgroundColor(), "f5f5f6"},
        {field.attachFileButtonColor(), "#8E8E93"},
        {rate.headerBackgroundColor(), "FFFFFF"},
        {rate.labelColor(), "000000"},
        {rate.ratingBarColor(), "#FADB14"},
    };
    for (const auto &[color, text] : texts)
        EXPECT_EQ(color.wrappedValue(), QString::fromLatin1(text));

    // Letter case and '#' do not affect the parsed colour, and six digits carry no alpha, so the
    // result is opaque.
    EXPECT_EQ(field.bottomBarBackgroundColor().projectedValue(),
        HexColor(QStringLiteral("#F5F5F6")).projectedValue());
    EXPECT_EQ(field.bottomBarBackgroundColor().projectedValue().alpha(), 255);
    // Eight digits start with alpha: in #3C3C434D the first pair, 0x3C, is 60.
    EXPECT_EQ(general.inputHintColor().projectedValue().alpha(), 60);
}

TEST(ChatTheme, initialisersFillTheFieldsTheirLabelsName)
{
    // Each text is different, so a mix-up between two fields shows. The inMessage labels feed the
    // outbound fields and the outMessage labels the inbound ones: #111111, given as
    // inMessageTextColor, is read back from outboundText.
    const MessageColors message({
        .inMessageTextColor = QStringLiteral("#111111"),
        .outMessageTextColor = QStringLiteral("#222222"),
        .inMessageBackgroundColor = QStringLiteral("#333333"),
        .outMessageBackgroundColor = QStringLiteral("#444444"),
        .borderStrokeMessageColor = QStringLiteral("#555555"),
        .messageDateColor = QStringLiteral("#666666"),
        .buttonColor = QStringLiteral("#777777"),
    });
    EXPECT_EQ(message.outboundText().wrappedValue(), "#111111");
    EXPECT_EQ(message.inboundText().wrappedValue(), "#222222");
    EXPECT_EQ(message.outboundBackground().wrappedValue(), "#333333");
    EXPECT_EQ(message.inboundBackground().wrappedValue(), "#444444");
    EXPECT_EQ(message.borderStroke().wrappedValue(), "#555555");
    EXPECT_EQ(message.captionText().wrappedValue(), "#666666");
    EXPECT_EQ(message.buttonColor().wrappedValue(), "#777777");

    // Words such as "stroke" are no colours, but the constructor stores any text unchecked, so
    // they can mark the fields. Designated initialisers must follow the order in which the
    // parameters are declared.
    const MessageFieldColors field({
        .messageButtonBackgroundColor = QStringLiteral("#A1"),
        .messageButtonTextColor = QStringLiteral("#A2"),
        .messageButtonPressedTextColor = QStringLiteral("#A3"),
        .messageFieldStrokeColor = QStringLiteral("stroke"),
        .messageFieldBackgroundColor = QStringLiteral("background"),
        .attachFileButtonColor = QStringLiteral("attach"),
        .bottomBarBackgroundColor = QStringLiteral("bar"),
    });
    EXPECT_EQ(field.messageFieldStrokeColor().wrappedValue(), "stroke");
    EXPECT_EQ(field.messageFieldBackgroundColor().wrappedValue(), "background");
    EXPECT_EQ(field.attachFileButtonColor().wrappedValue(), "attach");
    EXPECT_EQ(field.bottomBarBackgroundColor().wrappedValue(), "bar");
}

TEST(ChatTheme, colourSetsRoundTripAndNeedEveryMember)
{
    const std::shared_ptr<ChatTheme> theme = ChatTheme::defaultTheme();
    // The number is how many members the set must write, and so also how many decodes with one
    // member missing are tried.
    checkRoundTrip(theme->generalColors(), 4);
    checkRoundTrip(theme->messageColors(), 7);
    checkRoundTrip(theme->messageFieldColors(), 7);
    checkRoundTrip(theme->rateSheetColors(), 3);

    // General colours are written chatBackgroundColor first.
    const QByteArray general = JSONEncoder().encode(theme->generalColors());
    // The plain encoder is used here and not encodeSorted, because the order the set itself writes
    // is what is being checked.
    EXPECT_TRUE(general.startsWith(R"({"chatBackgroundColor":{"wrappedValue":"#EFEFF4"},"primaryColor")"))
        << general.constData();
}

TEST(ChatTheme, qmlSeesColoursAndTextsUnderFieldNames)
{
    const std::shared_ptr<ChatTheme> theme = ChatTheme::defaultTheme();
    // Properties are looked up by name, as QML does, so a renamed one fails here at run time and
    // not when compiling. An unknown name gives an invalid QVariant, which turns into a null
    // pointer and is stopped by the ASSERT.
    const QObject *general = theme->property("generalColors").value<GeneralColors *>();
    ASSERT_TRUE(general);
    EXPECT_EQ(general->property("primaryColor").value<QColor>(), QColor(0x46, 0x76, 0xDA));
    // The name with Hex at its end gives the text, the plain name the parsed QColor.
    EXPECT_EQ(general->property("inputHintColorHex").toString(), "#3C3C434D");
    const QObject *field = theme->property("messageFieldColors").value<MessageFieldColors *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("bottomBarBackgroundColor").value<QColor>(), QColor(0xF5, 0xF5, 0xF6));
}

TEST(ChatTheme, installReachesContainerAndProvider)
{
    ChatThemeProvider *provider = ChatThemeProvider::instance();
    // The installed theme is shared by the whole process. If another theme were still in place,
    // the counts and comparisons below would mean nothing, so the test stops before it changes
    // anything.
    ASSERT_EQ(provider->theme(), ChatTheme::defaultTheme());
    QSignalSpy changed(provider, &ChatThemeProvider::themeChanged);

    // Only the general colours are new. The other three sets are the default theme's own objects,
    // held by both themes through shared pointers.
    const auto host = std::make_shared<ChatTheme>(
        std::make_shared<GeneralColors>(GeneralColors::Parameters {.primaryColor = QStringLiteral("#FF0000"),
            .chatBackgroundColor = QStringLiteral("#00FF00"),
            .inputTextColor = QStringLiteral("#0000FF"),
            .inputHintColor = QStringLiteral("#FFFF00")}),
        ChatTheme::defaultTheme()->messageColors(), ChatTheme::defaultTheme()->messageFieldColors(),
        ChatTheme::defaultTheme()->rateSheetColors());
    ChatTheme::install(host);
    EXPECT_EQ(keys::chatTheme()(), host);
    EXPECT_EQ(provider->theme(), host);
    EXPECT_EQ(changed.count(), 1);
    // The property hands out a raw pointer, which does not keep the theme alive; the shared
    // pointers do.
    EXPECT_EQ(provider->property("theme").value<ChatTheme *>(), host.get());

    // Putting the default back counts as a second change, and it keeps later tests in this process
    // from seeing the colours of host.
    ChatTheme::install(ChatTheme::defaultTheme());
    EXPECT_EQ(provider->theme(), ChatTheme::defaultTheme());
    EXPECT_EQ(changed.count(), 2);
}

TEST(ImageResource, libraryImagesLoadAndCompareByNameAndBundle)
{
    // The two arrays run in parallel: an image added here needs its name at the same position in
    // names, and a higher loop bound.
    const ImageResource *symbols[] = {&ImageResource::vantiroLogo(), &ImageResource::doubleTick(),
        &ImageResource::pattern(), &ImageResource::tick()};
    const char *names[] = {"VantiroLogo", "DoubleTick", "Pattern", "Tick"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(symbols[i]->name(), QString::fromLatin1(names[i]));
        const QImage image = symbols[i]->image(2);
        ASSERT_FALSE(image.isNull());
        // The scale has to be recorded in the image, or Qt would draw it at twice its intended
        // size.
        EXPECT_EQ(image.devicePixelRatio(), 2);
    }
    // An object built from the same name and bundle must equal the library's own. Equal objects
    // must also hash alike, or a QSet would treat them as different.
    const ImageResource again(QStringLiteral("Pattern"), Bundle::framework());
    EXPECT_EQ(again, ImageResource::pattern());
    EXPECT_EQ(qHash(again), qHash(ImageResource::pattern()));
    EXPECT_FALSE(again == ImageResource::tick());
    // An unknown name gives a null image and no exception, so callers have to test for it.
    EXPECT_TRUE(ImageResource(QStringLiteral("NoSuchImage"), Bundle::framework()).image().isNull());
    // The pattern is a tile of its natural size with empty and drawn parts.
    const QImage tile = ImageResource::pattern().image();
    EXPECT_EQ(tile.size(), QSize(64, 64));
    // Alpha 255 at (16, 16) is a drawn spot, and alpha 0 at (34, 40) is a gap that lets the
    // background show through.
    EXPECT_EQ(qAlpha(tile.pixel(16, 16)), 255);
    EXPECT_EQ(qAlpha(tile.pixel(34, 40)), 0);
}

TEST(ColorResource, comparesAndHashesByNameAndBundle)
{
    const ColorResource accent(QStringLiteral("Accent"), Bundle::framework());
    EXPECT_EQ(accent.name(), QStringLiteral("Accent"));
    EXPECT_EQ(accent.bundle(), Bundle::framework());
    EXPECT_EQ(accent, ColorResource(QStringLiteral("Accent"), Bundle::framework()));
    // Names are compared with regard to case.
    EXPECT_FALSE(accent == ColorResource(QStringLiteral("accent"), Bundle::framework()));
    const QSet<ColorResource> set {accent, ColorResource(QStringLiteral("Accent"), Bundle::framework()),
        ColorResource(QStringLiteral("Other"), Bundle::framework())};
    // Three entries go in and two are equal, so the second Accent is dropped. This needs equality
    // and hash to agree.
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(set.contains(ColorResource(QStringLiteral("Other"), Bundle::framework())));
}
