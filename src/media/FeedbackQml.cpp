/*
 * Offers QML the feedback and sound factories, and two objects that play when a value changes or
 * an item appears. The factory methods turn names and maps into typed values and pass them to
 * AnyFeedback or Audio; an unknown name gives a silent feedback or an undefined value instead of
 * an error. Both objects depend on componentComplete(): FeedbackOnChange is silent before it, and
 * PlaysAudio fixes its sound there.
 */
#include "media/FeedbackQml.h"

#include "media/AudioPlayer.h"
#include "media/HapticStyle.h"
#include "media/Media.h"
#include "media/PatternHaptic.h"
#include "ui/Appearance.h"

#include <QQuickItem>

namespace mivora {

AnyFeedback FeedbackFactory::newMessage() const
{
    return AnyFeedback::newMessage();
}

AnyFeedback FeedbackFactory::tap() const
{
    return AnyFeedback::tap();
}

AnyFeedback FeedbackFactory::notification(const QString &style) const
{
    const std::optional<NotificationStyle> named = notificationStyleFromRawValue(style);
    // The default-made AnyFeedback wraps a null pointer, which performWrapped() checks for, so
    // callers can combine or delay the result without testing it.
    return named ? AnyFeedback::haptic(HapticStyle::notification(*named)) : AnyFeedback();
}

AnyFeedback FeedbackFactory::impact(const QString &style, double intensity) const
{
    const std::optional<ImpactStyle> named = impactStyleFromRawValue(style);
    return named ? AnyFeedback::haptic(HapticStyle::impact(*named, intensity)) : AnyFeedback();
}

AnyFeedback FeedbackFactory::selection() const
{
    return AnyFeedback::haptic(HapticStyle::selection());
}

AnyFeedback FeedbackFactory::pattern(const QVariantList &events) const
{
    QList<HapticEvent> list;
    for (const QVariant &each : events) {
        // A missing key reads as 0, so {intensity: 1} passes 1, 0, 0, 0 to HapticEvent. An entry
        // that is not a map becomes an empty one and passes four zeros.
        const QVariantMap map = each.toMap();
        list.append(HapticEvent(map.value(QStringLiteral("intensity")).toDouble(),
            map.value(QStringLiteral("sharpness")).toDouble(),
            map.value(QStringLiteral("relativeTime")).toDouble(),
            map.value(QStringLiteral("duration")).toDouble()));
    }
    return AnyFeedback::haptic(list);
}

AnyFeedback FeedbackFactory::patternFile(const QUrl &url) const
{
    return AnyFeedback::haptic(url);
}

AnyFeedback FeedbackFactory::flash() const
{
    return AnyFeedback::flash();
}

AnyFeedback FeedbackFactory::flash(const QColor &color, double duration) const
{
    return AnyFeedback::flash(color, duration);
}

AnyFeedback FeedbackFactory::audio(const Audio &audio) const
{
    return AnyFeedback::audio(audio);
}

Audio FeedbackFactory::customAudio(const QUrl &url) const
{
    return Audio::custom(url);
}

QVariant FeedbackFactory::customAudioNamed(const QString &name) const
{
    const std::optional<Audio> audio = Audio::customNamed(name);
    return audio ? QVariant::fromValue(*audio) : QVariant();
}

QVariant FeedbackFactory::systemAudio(const QString &name) const
{
    const std::optional<Audio> audio = Audio::systemNamed(name);
    return audio ? QVariant::fromValue(*audio) : QVariant();
}

AnyFeedback FeedbackFactory::combined(const AnyFeedback &a, const AnyFeedback &b) const
{
    return a.combined(b);
}

AnyFeedback FeedbackFactory::delay(const AnyFeedback &feedback, double seconds) const
{
    return feedback.delay(seconds);
}

void FeedbackFactory::perform(const AnyFeedback &feedback) const
{
    detail::startFeedback(feedback);
}

void FeedbackOnChange::setFeedback(const AnyFeedback &feedback)
{
    // Stored and signalled on every write, without comparing. Changing the feedback plays nothing
    // by itself.
    m_feedback = feedback;
    emit feedbackChanged();
}

void FeedbackOnChange::setValue(const QVariant &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
    // Values set while the object is being built are stored silently. After a 3 set at creation,
    // writing 3 again returns above, and writing 4 plays once.
    if (m_complete)
        detail::startFeedback(m_feedback);
}

PlaysAudio::PlaysAudio(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{ }

void PlaysAudio::setAudio(const Audio &audio)
{
    // Once the object is built, a write is dropped without a signal, so the property keeps reading
    // as the sound that plays.
    if (m_built || audio == m_audio)
        return;
    m_audio = audio;
    emit audioChanged();
}

void PlaysAudio::componentComplete()
{
    // Set before the early return below, so the sound is fixed even when there is no item.
    m_built = true;
    // The constructor may have run before a parent was set, so the parent is looked up once more.
    if (!m_item)
        m_item = qobject_cast<QQuickItem *>(parent());
    if (!m_item)
        return;
    m_watcher = new AppearanceWatcher(m_item, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, &PlaysAudio::play);
    // The item may have appeared before the connection was made. The signal covers later
    // appearances, this call the current one.
    if (m_watcher->isAppeared())
        play();
}

void PlaysAudio::play()
{
    try {
        // The player is looked up for each appearance and not kept between them.
        Media::audioPlayerOf(m_item)->play(m_audio);
    } catch (const std::exception &) {
        // A view's sound fails silently.
    }
}

} // namespace mivora

#include "moc_FeedbackQml.cpp"
