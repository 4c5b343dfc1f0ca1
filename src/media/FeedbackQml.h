#pragma once

#include "core/Export.h"
#include "media/Audio.h"
#include "media/Feedback.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mivora {

class AppearanceWatcher;

// The feedback factories in QML, as the singleton Feedback:
//     Feedback.notification("success").combined(Feedback.flash())
//     Feedback.impact("soft", 0.666).delay(1)
//     Feedback.audio(Feedback.customAudioNamed("alert.wav"))
//     Feedback.perform(feedback)     // starts it in the background
// An unknown style name gives a feedback that plays nothing. GUI thread.
class MIVORA_EXPORT FeedbackFactory : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Feedback)
    QML_SINGLETON
    Q_PROPERTY(mivora::AnyFeedback newMessage READ newMessage CONSTANT)
    Q_PROPERTY(mivora::AnyFeedback tap READ tap CONSTANT)

public:
    using QObject::QObject;

    AnyFeedback newMessage() const;
    AnyFeedback tap() const;

    // System haptics: a notification by raw value, an impact by weight and
    // intensity, the selection tick.
    Q_INVOKABLE mivora::AnyFeedback notification(const QString &style = QStringLiteral("success")) const;
    Q_INVOKABLE mivora::AnyFeedback impact(
        const QString &style = QStringLiteral("medium"), double intensity = 1.0) const;
    Q_INVOKABLE mivora::AnyFeedback selection() const;
    // A pattern of events ({intensity, sharpness, relativeTime, duration} maps),
    // or from a pattern file.
    Q_INVOKABLE mivora::AnyFeedback pattern(const QVariantList &events) const;
    Q_INVOKABLE mivora::AnyFeedback patternFile(const QUrl &url) const;
    Q_INVOKABLE mivora::AnyFeedback flash() const;
    Q_INVOKABLE mivora::AnyFeedback flash(const QColor &color, double duration) const;
    Q_INVOKABLE mivora::AnyFeedback audio(const mivora::Audio &audio) const;

    // Sounds: a file URL, a sound of the library's bundle (undefined when it
    // has none), a system sound by member name (undefined for another name).
    Q_INVOKABLE mivora::Audio customAudio(const QUrl &url) const;
    Q_INVOKABLE QVariant customAudioNamed(const QString &name) const;
    Q_INVOKABLE QVariant systemAudio(const QString &name) const;

    Q_INVOKABLE mivora::AnyFeedback combined(
        const mivora::AnyFeedback &a, const mivora::AnyFeedback &b) const;
    Q_INVOKABLE mivora::AnyFeedback delay(const mivora::AnyFeedback &feedback, double seconds) const;
    // Starts `feedback` in the background and returns.
    Q_INVOKABLE void perform(const mivora::AnyFeedback &feedback) const;
};

// Plays `feedback` once each time `value` changes (by QML value equality),
// never for the first value:
//     FeedbackOnChange { feedback: Feedback.selection(); value: slider.value }
// GUI thread.
class MIVORA_EXPORT FeedbackOnChange : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(mivora::AnyFeedback feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    using QObject::QObject;

    AnyFeedback feedback() const { return m_feedback; }
    void setFeedback(const AnyFeedback &feedback);
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);

    void classBegin() override { }
    void componentComplete() override { m_complete = true; }

signals:
    void feedbackChanged();
    void valueChanged();

private:
    AnyFeedback m_feedback;
    QVariant m_value;
    bool m_complete = false;
};

// Plays `audio` through the environment's player (Media.audioPlayer) once
// each time the item it sits in appears; failures are dropped. Disappearing
// does not cut the sound off. `audio` is taken once, when the item is built:
// a value written later is ignored and plays nothing.
//     Item { PlaysAudio { audio: Feedback.systemAudio("tink") } }
// GUI thread.
class MIVORA_EXPORT PlaysAudio : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(mivora::Audio audio READ audio WRITE setAudio NOTIFY audioChanged)

public:
    explicit PlaysAudio(QObject *parent = nullptr);

    Audio audio() const { return m_audio; }
    void setAudio(const Audio &audio);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void audioChanged();

private:
    void play();

    QPointer<QQuickItem> m_item;
    AppearanceWatcher *m_watcher = nullptr;
    Audio m_audio;
    bool m_built = false;
};

} // namespace mivora
