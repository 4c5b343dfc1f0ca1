#include "ui/TextSliderConfiguration_p.h"
#include "ui/TextSliderFieldController.h"
#include "ui/TextSliderItem.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMetaProperty>

#include <cmath>
#include <functional>
#include <limits>

using namespace mivora;

namespace {

// A field over a value and phase kept here, with the focus requests applied
// at once as the QML field applies them.
struct Field
{
    double value = 0;
    TextSliderPhase phase = TextSliderPhase::ended;
    bool focused = false;
    QString text;
    std::unique_ptr<TextSliderConfiguration> configuration;
    TextSliderFieldController controller;

    Field(double initial, TextSliderConfiguration::Bounds bounds, double step)
        : value(initial)
        , configuration(TextSliderConfigurationAccess::make(
              ValueBinding<double>::of(value), ValueBinding<TextSliderPhase>::of(phase), bounds, step, [] {
                  FloatingPointFormat format = FloatingPointFormat::standard();
                  format.locale = QLocale::c();
                  return format;
              }()))
    {
        controller.setConfiguration(configuration.get());
        // The field shows the adjusted value whenever it changes, as the QML binding does.
        QObject::connect(&controller, &TextSliderFieldController::adjustedValueChanged,
            [this] { text = controller.displayText(); });
        text = controller.displayText();
        QObject::connect(&controller, &TextSliderFieldController::focusRequested, [this](bool focus) {
            focused = focus;
            controller.focusChanged(focus);
        });
    }

    // The user replaces the field's text.
    void type(const QString &typed)
    {
        text = typed;
        controller.textEdited(typed);
    }

    // The field loses keyboard focus (a tap elsewhere).
    void leave()
    {
        focused = false;
        controller.focusChanged(false);
    }

    // A drag from `start` through `moves` (offsets from the start), not ended.
    void drag(QPointF start, std::initializer_list<QPointF> moves)
    {
        for (const QPointF &move : moves)
            controller.dragChanged(start, start + move);
    }
};

} // namespace

TEST(TextSliderDrag, phasesAndTracking)
{
    Field field(0, {0, 1}, 0);
    const QPointF start(100, 200);
    field.drag(start, {{0, -10}});
    EXPECT_EQ(field.phase, TextSliderPhase::began);
    field.drag(start, {{0, -20}});
    EXPECT_EQ(field.phase, TextSliderPhase::dragging);
    EXPECT_EQ(field.value, 0) << "the first two changes move only the phase";
    // From the third change on the value follows the whole movement from the start.
    field.drag(start, {{0, -32}});
    EXPECT_DOUBLE_EQ(field.value, 0.1);
    field.controller.dragEnded();
    EXPECT_EQ(field.phase, TextSliderPhase::ended);
    EXPECT_EQ(field.controller.lockedAxisValue(), 0);
}

TEST(TextSliderDrag, values)
{
    struct Case
    {
        const char *name;
        double initial;
        TextSliderConfiguration::Bounds bounds;
        double step;
        std::vector<QPointF> moves; // after the two that start the drag
        double expected;
    };
    const Case cases[] = {
        {"sideways first: locked horizontal, later vertical movement ignored", 0, {0, 1}, 0,
            {{32, 5}, {64, -200}}, 0.2},
        {"diagonal locks vertical", 0, {0, 1}, 0, {{16, -16}, {300, -16}}, 0.05},
        {"320 up from the lower bound reaches the upper", 0, {0, 1}, 0, {{0, -320}}, 1},
        {"further keeps the upper bound", 0, {0, 1}, 0, {{0, -320}, {0, -500}}, 1},
        {"down past the lower bound", 0.5, {0, 1}, 0, {{0, 400}}, 0},
        {"step 1: whole numbers", 0, {0, 10}, 1, {{0, -50}}, 2},
        {"step 0: continuous", 0, {0, 10}, 0, {{0, -50}}, 50.0 / 32},
        {"snapped past the top: the largest step within", 0, {0, 1}, 0.4, {{0, -400}}, 0.8},
        {"equal bounds", 3, {3, 3}, 0.5, {{0, -100}}, 3},
        {"starts from the value's place in the bounds", 5, {0, 10}, 0.5, {{0, -64}}, 7},
        {"step 0.1 lands on a step", 0, {0, 0.3}, 0.1, {{0, -320}}, 0.3},
    };
    for (const Case &c : cases) {
        Field field(c.initial, c.bounds, c.step);
        const QPointF start(50, 50);
        field.drag(start, {{0, -5}, {0, -6}});
        for (const QPointF &move : c.moves)
            field.controller.dragChanged(start, start + move);
        EXPECT_NEAR(field.value, c.expected, 1e-12) << c.name;
        EXPECT_LE(field.value, std::max(c.bounds.upper, c.bounds.lower)) << c.name;
    }
    // Rounding halves away from zero.
    EXPECT_DOUBLE_EQ(textSlider::dragValue({0, 0}, {0, -16}, Qt::Vertical, 0, {0, 10}, 1), 1);
}

TEST(TextSliderField, tapsFocusAndTyping)
{
    Field field(4, {0, 10}, 1);
    field.controller.tapped();
    EXPECT_TRUE(field.focused);
    EXPECT_EQ(field.phase, TextSliderPhase::editing);

    // Drags while editing change nothing; their end still ends the phase.
    field.drag({10, 10}, {{0, -50}, {0, -60}, {0, -70}});
    EXPECT_EQ(field.value, 4);
    field.controller.dragEnded();
    EXPECT_EQ(field.phase, TextSliderPhase::ended);

    // Typed past the bounds: clamped; the field shows the written value and lets go of focus.
    field.controller.tapped();
    field.type("15");
    field.controller.submitted();
    EXPECT_EQ(field.value, 10);
    EXPECT_EQ(field.controller.displayText(), "10");
    EXPECT_FALSE(field.focused);
    EXPECT_EQ(field.phase, TextSliderPhase::ended);

    // What is not a finite number is refused.
    for (const char *typed : {"inf", "nan", "abc", "1e400"}) {
        field.controller.tapped();
        field.type(typed);
        field.controller.submitted();
        EXPECT_EQ(field.value, 10) << typed;
        EXPECT_EQ(field.controller.displayText(), "10") << typed;
    }

    // Leaving the field writes what was typed.
    field.controller.tapped();
    field.type("7");
    field.controller.focusChanged(false);
    EXPECT_EQ(field.value, 7);
    EXPECT_EQ(field.phase, TextSliderPhase::ended);
}

TEST(TextSliderField, outsideChangeAndTapWhileDragging)
{
    Field field(2, {0, 10}, 1);
    field.controller.tapped();
    ASSERT_TRUE(field.focused);
    // An outside change shows the new value and drops focus; the commit finds nothing to write.
    field.value = 6;
    TextSliderConfigurationAccess::refresh(*field.configuration);
    EXPECT_EQ(field.controller.adjustedValue(), 6);
    EXPECT_FALSE(field.focused);
    EXPECT_EQ(field.value, 6);
    EXPECT_EQ(field.phase, TextSliderPhase::ended);
    EXPECT_EQ(field.controller.prompt(), "6");

    field.drag({0, 0}, {{0, -5}, {0, -6}});
    ASSERT_EQ(field.phase, TextSliderPhase::dragging);
    field.controller.tapped();
    EXPECT_FALSE(field.focused) << "a tap while dragging does not focus";
}

// The field shows the value rounded to one fraction digit; only what the user
// typed is written, never that rounding.
TEST(TextSliderField, theShownNumberIsNotWrittenBack)
{
    struct Case
    {
        const char *name;
        double initial;
        std::function<void(Field &)> act;
    };
    const auto outsideChange = [](Field &field) {
        field.value = 2.54;
        TextSliderConfigurationAccess::refresh(*field.configuration);
    };
    const Case cases[] = {
        {"tapped into and out of", 2.54, [](Field &field) { field.leave(); }},
        {"Return without typing", 2.54, [](Field &field) { field.controller.submitted(); }},
        {"changed outside while focused", 1, outsideChange},
        {"changed outside after typing", 1,
            [&](Field &field) {
                field.type("7");
                outsideChange(field);
            }},
    };
    for (const Case &c : cases) {
        Field field(c.initial, {0, 10}, 0.01);
        field.controller.tapped();
        ASSERT_TRUE(field.focused) << c.name;
        c.act(field);
        EXPECT_EQ(field.value, 2.54) << c.name;
        EXPECT_EQ(field.controller.adjustedValue(), 2.54) << c.name;
        EXPECT_EQ(field.text, "2.5") << c.name;
        EXPECT_FALSE(field.focused) << c.name;
        EXPECT_EQ(field.phase, TextSliderPhase::ended) << c.name;
    }
}

TEST(TextSliderValues, integerWritesAndHints)
{
    int whole = 0;
    const ValueBinding<double> binding = textSlider::doubleBinding(ValueBinding<int>::of(whole));
    const std::pair<double, int> writes[] = {
        {3.7, 3},
        {-3.7, -3},
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
    };
    for (const auto &[written, stored] : writes) {
        binding.setValue(written);
        EXPECT_EQ(whole, stored) << written;
        EXPECT_EQ(binding.value(), static_cast<double>(stored));
    }
    binding.setValue(std::nan(""));
    EXPECT_EQ(whole, std::numeric_limits<int>::max()) << "not a number writes nothing";
    EXPECT_EQ(textSlider::integerValue<qint64>(9.3e18), std::numeric_limits<qint64>::max());
    EXPECT_EQ(textSlider::integerValue<quint8>(-4.0), 0);

    // A drag result of 3.7 on an integer slider stores 3.
    int count = 0;
    TextSliderPhase sliderPhase = TextSliderPhase::ended;
    const auto configuration
        = TextSliderConfigurationAccess::make(textSlider::doubleBinding(ValueBinding<int>::of(count)),
            ValueBinding<TextSliderPhase>::of(sliderPhase), {0, 10}, 0.1, FloatingPointFormat::standard());
    TextSliderConfigurationAccess::writeValue(*configuration, 3.7);
    EXPECT_EQ(count, 3);

    for (const auto &[step, hints] :
        {std::pair {0.5, Qt::ImhFormattedNumbersOnly}, std::pair {0.1, Qt::ImhFormattedNumbersOnly},
            std::pair {1.0, Qt::ImhDigitsOnly}, std::pair {2.0, Qt::ImhDigitsOnly}}) {
        EXPECT_EQ(textSlider::inputMethodHints(step), hints) << step;
    }
}

// The slider's own writes through the configuration it hands its style:
// whole numbers for an integer slider, and valueModified for each one.
TEST(TextSliderItem, fieldWritesReachTheSliderIntegerOnesWhole)
{
    TextSliderItem slider;
    slider.setFrom(-2.5);
    slider.setTo(99.9);
    slider.setInteger(true);
    TextSliderConfiguration &configuration = *slider.configuration();
    EXPECT_EQ(configuration.lowerBound(), -2);
    EXPECT_EQ(configuration.upperBound(), 99);
    int modified = 0;
    int phaseSignals = 0;
    QObject::connect(&slider, &TextSliderItem::valueModified, [&] { ++modified; });
    QObject::connect(&configuration, &TextSliderConfiguration::phaseChanged, [&] { ++phaseSignals; });
    TextSliderConfigurationAccess::writeValue(configuration, 3.7);
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(configuration.value(), 3);
    TextSliderConfigurationAccess::writeValue(configuration, std::nan(""));
    EXPECT_EQ(slider.value(), 3) << "not a number writes nothing";
    EXPECT_EQ(modified, 1);
    TextSliderConfigurationAccess::writePhase(configuration, TextSliderPhase::dragging);
    EXPECT_EQ(slider.phase(), TextSliderPhase::dragging);
    EXPECT_EQ(phaseSignals, 1);
    slider.setValue(8);
    EXPECT_EQ(configuration.value(), 8);
    EXPECT_EQ(modified, 1) << "the host's own writes are not the user's";
}

// A style is handed the configuration: it can read everything and write nothing.
TEST(TextSliderConfiguration, isReadOnlyToItsStyle)
{
    const QMetaObject &meta = TextSliderConfiguration::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        EXPECT_FALSE(meta.property(i).isWritable()) << meta.property(i).name();
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        EXPECT_EQ(meta.method(i).methodType(), QMetaMethod::Signal)
            << meta.method(i).methodSignature().constData();
}
