/*
 * Tests small parts used to build controls: spring curves, button kinds and their titles,
 * bindings, number formats, a slider's configuration and a button that runs a coroutine. Bindings
 * and Gate refer to local variables of the test, which must outlive whatever uses them. The title
 * test changes the default locale and installs a translator, both global to the process, and
 * undoes both. In the coroutine tests tap starts a run, waitUntil waits for its progress, and
 * Gate::open lets the action finish.
 */
#include "support/Wait.h"
#include "ui/AsyncButtonController.h"
#include "ui/FloatingPointFormat.h"
#include "ui/Spring.h"
#include "ui/StandardButtonType.h"
#include "ui/TextSliderConfiguration_p.h"
#include "ui/ValueBinding.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <memory>

using namespace mivora;
using namespace std::chrono_literals;

TEST(Spring, motionAndCurve)
{
    // A damping below 1 makes the spring pass its target and swing back; at 1 and above it comes
    // to rest without passing it.
    struct Case
    {
        double response;
        double damping;
        bool overshoots;
    };
    for (const Case c :
        {Case {0.5, 1.0, false}, Case {0.15, 0.85, true}, Case {0.3, 0.7, true}, Case {0.4, 1.5, false}}) {
        const Spring spring(c.response, c.damping);
        EXPECT_DOUBLE_EQ(spring.progress(0), 0);
        EXPECT_NEAR(spring.velocity(0), 0, 1e-9);
        const double settle = spring.settlingDuration();
        EXPECT_GT(settle, 0.05);
        EXPECT_LT(settle, 3.0);
        // The spring is cut off at the settling time, so its progress there has to be close enough
        // to 1 that the last jump is not seen.
        EXPECT_NEAR(spring.progress(settle), 1, 0.0011);
        double peak = 0;
        // Samples the motion every millisecond. An ideal spring with damping 0.85 peaks near
        // 1.006, so the limit of 1.0005 still detects it while ignoring rounding errors.
        for (double t = 0; t < settle; t += 0.001)
            peak = std::max(peak, spring.progress(t));
        EXPECT_EQ(peak > 1.0005, c.overshoots) << c.response << " " << c.damping;

        // The spline runs from (0,0) to (1,1) in whole Bézier segments, forwards in time.
        const QList<qreal> curve = AnimationCurve::fromSpring(spring).bezierCurve();
        // A segment takes six numbers: two control points and the end point, each as x and y. The
        // start point is not stored.
        ASSERT_EQ(curve.size() % 6, 0);
        EXPECT_DOUBLE_EQ(curve.at(curve.size() - 2), 1.0);
        EXPECT_DOUBLE_EQ(curve.last(), 1.0);
        // Index 4 is the x of the first segment's end, and each step of 6 leads to the next. These
        // must rise because x is time: 12 numbers give one comparison, index 4 with index 10.
        for (qsizetype i = 4; i + 6 < curve.size(); i += 6)
            EXPECT_LT(curve[i], curve[i + 6]);
    }
    const AnimationCurve curve = AnimationCurve::fromSpring(Spring(0.5, 1.0));
    // Half the speed doubles the duration. A delay is given in seconds but read back in
    // milliseconds, so 0.4 becomes 400.
    EXPECT_EQ(curve.speed(0.5).duration(), curve.duration() * 2);
    EXPECT_EQ(curve.delayed(0.4).delay(), 400);
    EXPECT_TRUE(curve.repeatForever(true).autoreverses());
    EXPECT_EQ(AnimationCurve::standard().duration(), 350);
}

TEST(StandardButtonType, kindsAndRawValues)
{
    const QList<StandardButtonType> all = standardButton::allCases();
    ASSERT_EQ(all.size(), 17);
    EXPECT_EQ(all.first(), StandardButtonType::add);
    EXPECT_EQ(all.last(), StandardButtonType::share);
    // Together with the first and last entries this pins the order, which the count alone would
    // not: a kind inserted earlier moves index 14.
    EXPECT_EQ(all.at(14), StandardButtonType::removeFromFavorites);
    for (const StandardButtonType type : all)
        EXPECT_EQ(standardButton::fromRawValue(standardButton::rawValue(type)), type);

    // Raw values must match exactly, without trimming or folding case. delete is a C++ keyword, so
    // the enumerator is delete_ while its raw value stays "delete".
    const std::pair<QString, std::optional<StandardButtonType>> raws[] = {
        {"ok", StandardButtonType::ok},
        {"OK", std::nullopt},
        {"Ok", std::nullopt},
        {"", std::nullopt},
        {"add ", std::nullopt},
        {"delete", StandardButtonType::delete_},
        {"delete_", std::nullopt},
        {"addToFavorites", StandardButtonType::addToFavorites},
    };
    for (const auto &[raw, type] : raws)
        EXPECT_EQ(standardButton::fromRawValue(raw), type) << raw.toStdString();

    // Only delete and cancel carry a role, and a newly added kind is expected to have none.
    for (const StandardButtonType type : all) {
        const ButtonRole expected = type == StandardButtonType::delete_ ? ButtonRole::destructive
            : type == StandardButtonType::cancel                        ? ButtonRole::cancel
                                                                        : ButtonRole::none;
        EXPECT_EQ(standardButton::role(type), expected) << standardButton::rawValue(type).toStdString();
    }
    EXPECT_EQ(standardButton::titleKey(StandardButtonType::ok), "Button.OK");
    EXPECT_EQ(standardButton::imageName(StandardButtonType::delete_), "trash");
    EXPECT_EQ(standardButton::imageName(StandardButtonType::select), "checkmark.circle");
    EXPECT_EQ(standardButton::imageName(StandardButtonType::deselect), "checkmark.circle.fill");
}

namespace {

// A host translator with one text of its own.
class HostTranslator : public QTranslator
{
public:
    // The null string tells Qt that this translator has no entry, so the lookup goes on elsewhere.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return qstrcmp(context, "Localizable") == 0 && qstrcmp(source, "Button.Delete") == 0
            ? QStringLiteral("Remove")
            : QString();
    }
    // No translation file is loaded, so the base class would report this translator as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(StandardButtonType, titlesComeFromTheHostElseFromTheLibrary)
{
    // A fixed locale makes the expected titles independent of the machine's language.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(standardButton::localizedTitle("Button.Delete"), "Delete");
    EXPECT_EQ(standardButton::localizedTitle("Button.RemoveFromFavorites"), "Remove from Favorites");
    EXPECT_EQ(standardButton::localizedTitle("Button.Unknown"), "Button.Unknown");
    {
        HostTranslator host;
        QCoreApplication::installTranslator(&host);
        EXPECT_EQ(standardButton::localizedTitle("Button.Delete"), "Remove");
        // The second argument replaces the Localizable context. The host answers for Localizable
        // only, so the library's own text is used.
        EXPECT_EQ(standardButton::localizedTitle("Button.Delete", "Other"), "Delete");
        EXPECT_EQ(standardButton::localizedTitle("Button.OK"), "OK");
        // Taken out before host is destroyed, and so that the Russian lookup of Button.Delete
        // below does not find "Remove".
        QCoreApplication::removeTranslator(&host);
    }
    // Nothing is reloaded after the switch, so titles must follow the default locale in force at
    // the time of the call.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(standardButton::localizedTitle("Button.Delete"), "Удалить");
    EXPECT_EQ(standardButton::localizedTitle("Retry"), "Повторить");
    // Later tests would otherwise run with Russian as the default locale.
    QLocale::setDefault(QLocale::system());
}

TEST(ValueBinding, unwrappedReadsTheFallbackWhileTheSourceIsEmpty)
{
    std::optional<int> source;
    const auto binding = ValueBinding<std::optional<int>>::of(source);
    // Two bindings on one source, each with its own fallback. Reading a fallback must not store it
    // in the source, or nine would give 5 once five had been read.
    const ValueBinding<int> five = binding.unwrapped(5);
    const ValueBinding<int> nine = OptionalBinding(binding, 9);
    EXPECT_EQ(five.value(), 5);
    EXPECT_EQ(nine.value(), 9);
    five.setValue(7);
    EXPECT_EQ(source, 7);
    EXPECT_EQ(five.value(), 7);
    EXPECT_EQ(nine.value(), 7);
    // With the source empty again the fallbacks return and not the last value, 7, so neither
    // binding keeps a copy.
    source.reset();
    EXPECT_EQ(five.value(), 5);
    EXPECT_EQ(nine.value(), 9);
}

TEST(FloatingPointFormat, standardFormat)
{
    FloatingPointFormat format = FloatingPointFormat::standard();
    format.locale = QLocale::c();
    // At most one decimal is written, and none when it would be zero. 2.24 goes down to 2.2 and
    // 2.26 up to 2.3, while -0.04 rounds to zero and loses its minus sign.
    const std::pair<double, QString> cases[] = {
        {1500, "1500"},
        {500, "500"},
        {0.5, "0.5"},
        {2.24, "2.2"},
        {2.26, "2.3"},
        {-0.04, "0"},
        {-1000, "-1000"},
        {12345.6, "12345.6"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(format.format(value), text) << value;
    format.locale = QLocale(QLocale::German);
    EXPECT_EQ(format.format(1234.5), "1234,5");
    // Grouping is off until it is set, which is why the same number had no separator above.
    format.grouping = true;
    EXPECT_EQ(format.format(1234.5), "1.234,5");
    EXPECT_EQ(format.parse("12,5"), 12.5);
    EXPECT_EQ(format.parse("abc"), std::nullopt);
}

TEST(TextSliderConfiguration, readsThroughItsBindings)
{
    double value = 500;
    TextSliderPhase phase = TextSliderPhase::ended;
    const auto made = TextSliderConfigurationAccess::make(ValueBinding<double>::of(value),
        ValueBinding<TextSliderPhase>::of(phase), {200, 1500}, 1, FloatingPointFormat::standard());
    TextSliderConfiguration &configuration = *made;
    int valueSignals = 0;
    QObject::connect(&configuration, &TextSliderConfiguration::valueChanged, [&] { ++valueSignals; });
    EXPECT_EQ(configuration.value(), 500);
    value = 700;
    // Assigning to a plain double notifies nobody. refresh makes the configuration read its
    // binding again, and the change from 500 to 700 is signalled once.
    TextSliderConfigurationAccess::refresh(configuration);
    EXPECT_EQ(configuration.value(), 700);
    EXPECT_EQ(valueSignals, 1);
    // The phase goes the other way: the write passes through the binding into the local variable.
    TextSliderConfigurationAccess::writePhase(configuration, TextSliderPhase::dragging);
    EXPECT_EQ(phase, TextSliderPhase::dragging);
    EXPECT_EQ(configuration.upperBound(), 1500);
}

namespace {

// A coroutine action that finishes when told to.
struct Gate
{
    QTimer timer;
    bool started = false;
    bool finished = false;
    std::optional<CancellationToken> token;
    AsyncButtonController::TaskAction action()
    {
        // The captured pointer is stored in the lambda object and not in the coroutine's frame, so
        // both that object and the Gate must live until the action ends.
        return [this](CancellationToken t) -> QCoro::Task<> {
            started = true;
            token = t;
            // Runs until open() fires the timer.
            timer.setSingleShot(true);
            // The timer is started before the await, because awaiting an inactive QTimer continues
            // at once. The hour only keeps it active until open() is called.
            timer.start(std::chrono::hours(1));
            co_await timer;
            finished = true;
        };
    }
    // Restarts the same timer with 0 ms, so it fires from the event loop soon after. Callers wait
    // for started first: if opened earlier, the action would set the timer back to an hour.
    void open() { timer.start(0); }
};

} // namespace

TEST(AsyncButtonController, runsUntilTheActionReturns)
{
    Gate gate;
    AsyncButtonController controller;
    controller.setTaskAction(gate.action());
    controller.tap();
    EXPECT_TRUE(controller.isRunning()); // before the action starts
    ASSERT_TRUE(test::waitUntil([&] { return gate.started; }));
    controller.tap(); // ignored while running
    // Cancelling tells the action, and does not end the run by itself.
    controller.setCancellation(1);
    // This action does not look at its token and goes on waiting, so the token is cancelled while
    // the run is still active.
    EXPECT_TRUE(gate.token->isCancelled());
    EXPECT_TRUE(controller.isRunning());
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isRunning(); }));
    EXPECT_TRUE(gate.finished);
}

TEST(AsyncButtonController, destroyedMidRunLetsTheActionFinish)
{
    // Declared before the controller and therefore destroyed after it: the action writes to gate
    // after the controller is gone.
    Gate gate;
    auto controller = std::make_unique<AsyncButtonController>();
    controller->setTaskAction(gate.action());
    controller->tap();
    ASSERT_TRUE(test::waitUntil([&] { return gate.started; }));
    // The action is still waiting on its timer here, so the run has to go on without the
    // controller that started it.
    controller.reset();
    gate.open();
    EXPECT_TRUE(test::waitUntil([&] { return gate.finished; }));
}
