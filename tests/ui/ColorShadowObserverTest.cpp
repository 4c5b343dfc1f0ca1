/*
 * Checks the values behind the colour picker bar, the shadow styles and the standard buttons, then
 * the timing of AnimationEndObserver. The first three tests compare results with expectations
 * written out in tables, and no event loop is involved. The shadow test also changes a preset
 * shared by the whole process and has to put it back. The observer test is one running sequence:
 * it writes values, lets the event loop deliver the queued calls, and reads a counter that carries
 * on from step to step, so its steps cannot be reordered.
 */
#include "support/Wait.h"
#include "ui/ColorPickerBarColors.h"
#include "ui/ColorPickerBarConfig.h"
#include "ui/GeometryObservers.h"
#include "ui/StandardButtonType.h"
#include "ui/SystemPalette.h"
#include "ui/ViewShadowStyle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointF>
#include <QRectF>

#include <memory>

using namespace mivora;

TEST(ColorPickerBarColors, compareByRgbaValue)
{
    const QColor red = ColorPickerBarColors::standardColors().at(3);
    // The same colour picked as HSV: QColor's == tells them apart, the bar does not.
    const QColor picked = QColor::fromHsvF(red.hsvHueF(), red.hsvSaturationF(), red.valueF());
    // QColor's == also compares the colour spec, so an HSV colour differs from an RGB one even
    // when both show the same red. This line proves that the two checks below meet that situation.
    EXPECT_NE(picked, red);
    EXPECT_TRUE(ColorPickerBarColors::same(picked, red));
    EXPECT_TRUE(ColorPickerBarColors::equal(QVariant::fromValue(picked), QVariant::fromValue(red)));

    struct Case
    {
        QVariant a;
        QVariant b;
        bool equal;
    };
    // An invalid QVariant and one holding nullptr both mean "no colour" and match each other. No
    // colour is not the same as a transparent one, and a single step of alpha, 255 against 254, is
    // enough to differ.
    const Case cases[] = {
        {QVariant(), QVariant(), true},
        {QVariant(), QVariant::fromValue(nullptr), true},
        {QVariant(), QVariant::fromValue(QColor(Qt::red)), false},
        {QVariant::fromValue(QColor(Qt::transparent)), QVariant(), false},
        {QVariant::fromValue(QColor(255, 0, 0, 255)), QVariant::fromValue(QColor(255, 0, 0, 254)), false},
        {QVariant::fromValue(QColor(Qt::transparent)), QVariant::fromValue(QColor(0, 0, 0, 0)), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorPickerBarColors::equal(c.a, c.b), c.equal) << c.a.typeName() << " " << c.b.typeName();

    const QList<QColor> standard = ColorPickerBarColors::standardColors();
    // ASSERT rather than EXPECT: the indexed reads below need a list of the full length.
    ASSERT_EQ(standard.size(), 15);
    EXPECT_EQ(standard.first(), QColor(Qt::black));
    EXPECT_EQ(standard.at(2), QColor(Qt::white));
    EXPECT_EQ(standard.last(), SystemPalette::colorOf(SystemPalette::Role::brown, ColorScheme::light));
    const QList<QColor> withClear = ColorPickerBarColors::colors(true);
    // Asking for the clear colour adds one entry at the front, 15 + 1 = 16, so every standard
    // colour moves up by one index.
    ASSERT_EQ(withClear.size(), 16);
    EXPECT_EQ(withClear.first().alpha(), 0);

    const ColorPickerBarConfig standardConfig = ColorPickerBarConfig::standard();
    EXPECT_TRUE(standardConfig.addOpacityToPicker);
    EXPECT_FALSE(standardConfig.addResetButton);
    EXPECT_FALSE(standardConfig.resetButtonValue.isValid());
}

TEST(ViewShadowStyle, presetsAndBlur)
{
    const ViewShadowStyle none = ViewShadowStyle::none();
    // The transparent colour is set explicitly. An unset one would be drawn as 33% black by
    // effectiveColor(), as the presets below show.
    EXPECT_EQ(none.color.alpha(), 0);
    EXPECT_EQ(none.radius, 0);
    const struct
    {
        ViewShadowStyle style;
        qreal radius, x, y;
    } presets[] = {{ViewShadowStyle::badge(), 1, 0, 1}, {ViewShadowStyle::elevated(), 3, 0, 2},
        {ViewShadowStyle::sticker(), 0, 0, 1}};
    for (const auto &p : presets) {
        // The presets leave their colour unset, and effectiveColor() fills in the default black
        // when asked.
        EXPECT_FALSE(p.style.color.isValid());
        EXPECT_EQ(p.style.radius, p.radius);
        EXPECT_EQ(p.style.x, p.x);
        EXPECT_EQ(p.style.y, p.y);
        EXPECT_EQ(p.style.effectiveColor(), QColor::fromRgbF(0, 0, 0, 0.33f));
    }
    // A given colour is used even when fully transparent.
    EXPECT_EQ((ViewShadowStyle {Qt::transparent, 2, 0, 0}).effectiveColor(), QColor(Qt::transparent));
    // One blur mapping: a deviation of `radius` points.
    EXPECT_EQ(ViewShadowStyle::sticker().effectRadius(), 0);
    // The expected numbers fit 10/3 × radius − 1, with 2 × effectRadius + 1 samples: elevated has
    // radius 3, which gives 9 and 19 samples. Radius 0 would come out as −1 but must give 0, and 1
    // sample.
    EXPECT_EQ(ViewShadowStyle::sticker().effectSamples(), 1);
    EXPECT_DOUBLE_EQ(ViewShadowStyle::elevated().effectRadius(), 9);
    EXPECT_EQ(ViewShadowStyle::elevated().effectSamples(), 19);
    // Runs the mapping backwards for badge: radius 1 gives about 2.3333, and (2.3333 + 1) / 3.3333
    // is 1 again. The tolerance covers the rounded constant.
    EXPECT_NEAR((ViewShadowStyle::badge().effectRadius() + 1) / 3.3333, 1.0, 1e-4);

    // Presets are read where they are used: an assignment reaches every later use.
    ViewShadowStyles styles;
    // A copy, so it keeps the old values when the shared preset is replaced.
    const ViewShadowStyle before = ViewShadowStyle::badge();
    styles.setBadge({Qt::red, 4, 1, 1});
    EXPECT_EQ(ViewShadowStyles::badge().radius, 4);
    // The setter works on state that outlives `styles`, so without this later tests would get the
    // red badge. The check above is an EXPECT, which lets this line run even when it fails.
    styles.setBadge(before);
}

TEST(StandardButtonType, bothTablesAgree)
{
    // The kinds as the button-style table lists them: title key, symbol, role.
    struct Row
    {
        StandardButtonType type;
        const char *raw, *title, *image;
        ButtonRole role;
    };
    // Rows stand in the order of allCases(), because the loop compares by index; a new kind needs
    // its row at the same place. Some kinds share a symbol, such as done and ok, so the image name
    // does not identify a kind.
    const Row table[] = {
        {StandardButtonType::add, "add", "Button.Add", "plus", ButtonRole::none},
        {StandardButtonType::addFavorite, "addFavorite", "Button.AddFavorite", "star.circle",
            ButtonRole::none},
        {StandardButtonType::addToFavorites, "addToFavorites", "Button.AddToFavorites", "star.circle",
            ButtonRole::none},
        {StandardButtonType::cancel, "cancel", "Button.Cancel", "xmark", ButtonRole::cancel},
        {StandardButtonType::call, "call", "Button.Call", "phone", ButtonRole::none},
        {StandardButtonType::copy, "copy", "Button.Copy", "doc.on.doc", ButtonRole::none},
        {StandardButtonType::delete_, "delete", "Button.Delete", "trash", ButtonRole::destructive},
        {StandardButtonType::deselect, "deselect", "Button.Deselect", "checkmark.circle.fill",
            ButtonRole::none},
        {StandardButtonType::done, "done", "Button.Done", "checkmark", ButtonRole::none},
        {StandardButtonType::edit, "edit", "Button.Edit", "pencil", ButtonRole::none},
        {StandardButtonType::email, "email", "Button.Email", "envelope", ButtonRole::none},
        {StandardButtonType::ok, "ok", "Button.OK", "checkmark", ButtonRole::none},
        {StandardButtonType::paste, "paste", "Button.Paste", "clipboard", ButtonRole::none},
        {StandardButtonType::removeFavorite, "removeFavorite", "Button.RemoveFavorite", "star.circle.fill",
            ButtonRole::none},
        {StandardButtonType::removeFromFavorites, "removeFromFavorites", "Button.RemoveFromFavorites",
            "star.circle.fill", ButtonRole::none},
        {StandardButtonType::select, "select", "Button.Select", "checkmark.circle", ButtonRole::none},
        {StandardButtonType::share, "share", "Button.Share", "square.and.arrow.up", ButtonRole::none},
    };
    const QList<StandardButtonType> all = standardButton::allCases();
    // Has to stop the test on a mismatch, since the loop bounds itself by `all` while indexing
    // `table`.
    ASSERT_EQ(all.size(), std::size(table));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Row &row = table[i];
        EXPECT_EQ(all[i], row.type) << row.raw;
        EXPECT_EQ(standardButton::rawValue(row.type), row.raw);
        EXPECT_EQ(standardButton::titleKey(row.type), row.title);
        EXPECT_EQ(standardButton::imageName(row.type), row.image);
        EXPECT_EQ(standardButton::role(row.type), row.role) << row.raw;
    }
}

TEST(AnimationEndObserver, exactEndsQueuedAndDroppedWhenGone)
{
    // Held by pointer so that the last step can destroy it while a call is still pending.
    auto observer = std::make_unique<AnimationEndObserver>();
    observer->setEndValue(1.0);
    int ended = 0;
    QObject::connect(observer.get(), &AnimationEndObserver::ended, [&] { ++ended; });
    // None of these equals the end value; 0.999999999 shows that no tolerance is applied.
    for (const double v : {0.25, 0.5, 0.999999999})
        observer->setValue(v);
    observer->setValue(1.0);
    EXPECT_EQ(ended, 0) << "never inside the write";
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    // Each matching write schedules a call of its own.
    observer->setValue(1.0);
    observer->setValue(1.0);
    QCoreApplication::processEvents();
    // Two equal writes in a row are not merged: 1 + 2 = 3.
    EXPECT_EQ(ended, 3);
    // Points compare exactly, component by component.
    observer->setEndValue(QPointF(1, 2));
    // Misses in y alone, so of these two writes the second one schedules the single call that
    // takes the count from 3 to 4.
    observer->setValue(QPointF(1, 2.0000001));
    observer->setValue(QPointF(1, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 4);
    // A call due for an observer that is gone is dropped.
    observer->setValue(QPointF(1, 2));
    // Destroyed after the matching write but before the events run, so the count must stay at 4.
    observer.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 4);

    EXPECT_TRUE(AnimationEndObserver::exactlyEqual(QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1)));
    // One side differs by 1e-10, which already counts as different.
    EXPECT_FALSE(AnimationEndObserver::exactlyEqual(QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1.0000000001)));
}
