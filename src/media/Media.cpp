/*
 * Connects the attached Media object to the environment values of the item it sits on. Reads go
 * through the static lookups and remember what they returned; when the observer reports a change,
 * environmentChanged() looks again and signals only the values that differ. On a parent that is
 * not an item, writes do nothing and reads give the defaults.
 */
#include "media/Media.h"

#include "media/AudioPlayer.h"
#include "media/Feedbacks.h"
#include "ui/EnvironmentValues.h"

namespace mivora {

namespace {

template<class T> T *objectOf(const QQuickItem *item, const EnvironmentKey &key)
{
    const QVariant value = item ? EnvironmentValues::value(item, key) : key.defaultValue();
    if (T *object = qobject_cast<T *>(value.value<QPointer<QObject>>()))
        return object;
    // A value set and gone since: the default.
    return qobject_cast<T *>(key.defaultValue().value<QPointer<QObject>>());
}

// Wraps as QPointer<QObject>, the exact type objectOf() asks the variant for; storing another
// pointer type would make the lookup miss.
QVariant held(QObject *object)
{
    return QVariant::fromValue(QPointer<QObject>(object));
}

} // namespace

const EnvironmentKey Media::audioPlayerKey("audioPlayer", [] { return held(AudioPlayer::shared()); });
const EnvironmentKey Media::feedbacksKey(
    "feedbacks", [] { return held(Feedbacks::defaultFeedbacks().get()); });

Media::Media(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
    if (m_item) {
        m_observer = new EnvironmentObserver(m_item, this);
        connect(m_observer, &EnvironmentObserver::changed, this, &Media::environmentChanged);
    }
}

AudioPlayer *Media::audioPlayerOf(const QQuickItem *item)
{
    return objectOf<AudioPlayer>(item, audioPlayerKey);
}

Feedbacks *Media::feedbacksOf(const QQuickItem *item)
{
    return objectOf<Feedbacks>(item, feedbacksKey);
}

AudioPlayer *Media::audioPlayer() const
{
    // Remembering the result is what lets environmentChanged() tell a real change from one that
    // leaves this value as it was.
    m_seenPlayer = audioPlayerOf(m_item);
    return m_seenPlayer;
}

void Media::setAudioPlayer(AudioPlayer *player)
{
    if (m_item)
        EnvironmentValues::set(m_item, audioPlayerKey, held(player));
}

void Media::resetAudioPlayer()
{
    if (m_item)
        EnvironmentValues::reset(m_item, audioPlayerKey);
}

Feedbacks *Media::feedbacks() const
{
    m_seenFeedbacks = feedbacksOf(m_item);
    return m_seenFeedbacks;
}

void Media::setFeedbacks(Feedbacks *feedbacks)
{
    if (m_item)
        EnvironmentValues::set(m_item, feedbacksKey, held(feedbacks));
}

void Media::resetFeedbacks()
{
    if (m_item)
        EnvironmentValues::reset(m_item, feedbacksKey);
}

void Media::environmentChanged()
{
    // A handler of the first signal may delete this object, so the guard is checked before any
    // member is touched again.
    const QPointer<Media> guard(this);
    if (audioPlayerOf(m_item) != m_seenPlayer) {
        // Updated before the signal, so a change made inside a handler is compared with the new
        // value.
        m_seenPlayer = audioPlayerOf(m_item);
        emit audioPlayerChanged();
        if (!guard)
            return;
    }
    if (feedbacksOf(m_item) != m_seenFeedbacks) {
        m_seenFeedbacks = feedbacksOf(m_item);
        emit feedbacksChanged();
    }
}

} // namespace mivora

#include "moc_Media.cpp"
