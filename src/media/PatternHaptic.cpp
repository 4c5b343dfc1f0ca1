/*
 * Plays custom haptic patterns given as a list of events, a finished pattern or the URL of a
 * pattern file. perform() passes a copy of the style to play(), which gets an engine on the GUI
 * thread, has patternOf() produce the pattern, checks its length, and only then starts the engine
 * and a player. A scheduled closure stops the engine when the pattern is over. Failures along the
 * way are thrown as exceptions and end in play() as one console line.
 */
#include "media/PatternHaptic.h"

#include "core/Console.h"
#include "core/MainThread.h"
#include "core/NumberText.h"
#include "media/HapticStyle.h"
#include "ui/MainScheduler.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mivora {

namespace {

// Turns "qrc:/haptics/tap.json" into ":/haptics/tap.json", the form QFile opens. A URL that is
// neither a resource nor a local file gives an empty path, which readPattern() refuses.
QString filePath(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return u':' + url.path();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Read and parsed on a worker thread.
HapticPattern readPattern(const QString &path)
{
    QFile file(path);
    // Thrown on the worker thread; the future carries the exception to the co_await in
    // patternOf(), and from there it reaches play().
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw HapticsError("the pattern file cannot be read");
    return HapticPattern::fromJson(file.readAll());
}

// The pattern's length in whole milliseconds; refused when it is not a finite
// number of milliseconds a timer can hold.
std::chrono::milliseconds lengthOf(const HapticPattern &pattern)
{
    // Checks each event's times itself, so that the result does not depend on how duration()
    // combines them.
    for (const HapticPatternEvent &event : pattern.events()) {
        if (!std::isfinite(event.relativeTime) || !std::isfinite(event.duration))
            throw HapticsError("a pattern event without a finite time");
    }
    const double milliseconds = pattern.duration() * 1000;
    if (!std::isfinite(milliseconds) || milliseconds < 0
        || milliseconds >= double(std::numeric_limits<std::int32_t>::max()))
        throw HapticsError("the pattern's duration is out of range");
    // The cast drops the fraction: 1.2345 seconds are 1234.5 milliseconds and become 1234. The
    // range check has to come first, since casting NaN or a number too large for the type is
    // undefined.
    return std::chrono::milliseconds(static_cast<qint64>(milliseconds));
}

// Only the URL case suspends, while the file is read. The style is taken by value, so the pointers
// from get_if refer to this coroutine's own copy.
QCoro::Task<HapticPattern> patternOf(PatternHaptic::Style style)
{
    if (const auto *events = std::get_if<QList<HapticEvent>>(&style)) {
        QList<HapticPatternEvent> list;
        for (const HapticEvent &event : *events)
            list.append(event.patternEvent());
        co_return HapticPattern(std::move(list));
    }
    if (const auto *pattern = std::get_if<HapticPattern>(&style))
        co_return *pattern;
    const QString path = filePath(std::get<QUrl>(style));
    QFuture<HapticPattern> reading = QtConcurrent::run(&readPattern, path);
    co_return co_await std::move(reading);
}

QCoro::Task<> play(PatternHaptic::Style style)
{
    co_await ToGuiThread();
    try {
        const std::shared_ptr<HapticsBackend> backend = keys::hapticsBackend()();
        if (!backend)
            throw HapticsError("no haptics backend");
        std::shared_ptr<HapticEngine> engine = backend->makeEngine();
        engine->setPlaysHapticsOnly(true);
        QCoro::Task<HapticPattern> making = patternOf(std::move(style));
        const HapticPattern pattern = co_await std::move(making);
        // Measured before the engine starts, so a pattern with an unusable length leaves no
        // running engine behind.
        const std::chrono::milliseconds duration = lengthOf(pattern);
        QCoro::Task<> starting = engine->start();
        co_await std::move(starting);
        // The player lives as long as the engine plays.
        std::shared_ptr<HapticPatternPlayer> player = engine->makePlayer(pattern);
        player->start(0);
        // The closure keeps the engine and the player alive after this coroutine has returned;
        // without the captures both could be destroyed while the pattern is still playing.
        // perform() therefore completes when playback has begun, not when it ends.
        MainScheduler::shared().schedule(duration, [engine, player] { engine->stop(); });
    } catch (const std::exception &) {
        console::print(QStringLiteral("Haptic pattern could not be played"));
    }
}

} // namespace

QString HapticEvent::description() const
{
    return QStringLiteral("Haptic (intensity: ") + roundTripText(intensity())
        + QStringLiteral(", sharpness: ") + roundTripText(sharpness()) + QStringLiteral(", time: ")
        + roundTripText(relativeTime()) + QStringLiteral(", duration: ") + roundTripText(duration()) + u')';
}

QString PatternHaptic::description() const
{
    if (const auto *events = std::get_if<QList<HapticEvent>>(&m_style)) {
        QStringList lines;
        for (const HapticEvent &event : *events)
            lines.append(QStringLiteral("- ") + event.description());
        return lines.join(u'\n');
    }
    if (const auto *pattern = std::get_if<HapticPattern>(&m_style))
        return pattern->description();
    // Relies on the URL being the one alternative left; a further one in Style would make std::get
    // throw here and in patternOf().
    return std::get<QUrl>(m_style).toString();
}

// The token is ignored, so a pattern that was started plays to its end.
QCoro::Task<> PatternHaptic::perform(CancellationToken) const
{
    return play(m_style);
}

AnyFeedback AnyFeedback::haptic(double intensity, double sharpness, double relativeTime, double duration)
{
    // A single event takes the list path, so it is described as a one-line list starting with "-
    // ".
    return haptic(QList<HapticEvent> {HapticEvent(intensity, sharpness, relativeTime, duration)});
}

AnyFeedback AnyFeedback::haptic(const QList<HapticEvent> &events)
{
    return AnyFeedback(PatternHaptic(events));
}

AnyFeedback AnyFeedback::haptic(const HapticPattern &pattern)
{
    return AnyFeedback(PatternHaptic(pattern));
}

AnyFeedback AnyFeedback::haptic(const QUrl &url)
{
    return AnyFeedback(PatternHaptic(url));
}

} // namespace mivora
