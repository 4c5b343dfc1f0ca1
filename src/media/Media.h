#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class AudioPlayer;
class EnvironmentKey;
class EnvironmentObserver;
class Feedbacks;

// The media values of the environment, in QML on any item:
//     Media.audioPlayer: myPlayer     // this item and all inside play through it
//     Media.audioPlayer = undefined   // back to the outer value
// Keys:
//   audioPlayer  the AudioPlayer sounds of views play through (PlaysAudio);
//                default: AudioPlayer.shared, read once
//   feedbacks    the chat's Feedbacks; default: Feedbacks::defaultFeedbacks()
// Objects are held weakly: one that is gone reads as the default. GUI thread only.
class MIVORA_EXPORT Media : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("media/AudioPlayer.h")
    Q_MOC_INCLUDE("media/Feedbacks.h")
    QML_ELEMENT
    QML_UNCREATABLE("Media is an attached property")
    QML_ATTACHED(Media)
    Q_PROPERTY(mivora::AudioPlayer *audioPlayer READ audioPlayer WRITE setAudioPlayer RESET resetAudioPlayer
            NOTIFY audioPlayerChanged)
    Q_PROPERTY(mivora::Feedbacks *feedbacks READ feedbacks WRITE setFeedbacks RESET resetFeedbacks NOTIFY
            feedbacksChanged)

public:
    static const EnvironmentKey audioPlayerKey;
    static const EnvironmentKey feedbacksKey;

    explicit Media(QObject *parent = nullptr);
    static Media *qmlAttachedProperties(QObject *object) { return new Media(object); }

    // What `item` sees (null item: the default).
    static AudioPlayer *audioPlayerOf(const QQuickItem *item);
    static Feedbacks *feedbacksOf(const QQuickItem *item);

    AudioPlayer *audioPlayer() const;
    void setAudioPlayer(AudioPlayer *player);
    void resetAudioPlayer();

    Feedbacks *feedbacks() const;
    void setFeedbacks(Feedbacks *feedbacks);
    void resetFeedbacks();

signals:
    void audioPlayerChanged();
    void feedbacksChanged();

private:
    void environmentChanged();

    QPointer<QQuickItem> m_item;
    EnvironmentObserver *m_observer = nullptr;
    mutable QPointer<AudioPlayer> m_seenPlayer;
    mutable QPointer<Feedbacks> m_seenFeedbacks;
};

} // namespace mivora
