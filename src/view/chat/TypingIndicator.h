#pragma once

#include "core/Export.h"
#include "ui/MainScheduler.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace mivora {

// The logic of TypingIndicator.qml: the label "<text> typing" from the library's
// tables ("%@ typing", the text put in as it is), the dot text and the count of
// visible dots. While running, a cycle starts at once and then every 0.8 s: the
// count drops to 0 and rises to 1, 2 and 3 after 0.3, 0.6 and 0.9 s, so cycles
// overlap (0, 1@0.3, 2@0.6, 0@0.8, 3@0.9, 1@1.1, ...). Steps run on the shared
// MainScheduler and end with stop() or the controller. GUI thread.
class MIVORA_EXPORT TypingIndicatorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString label READ label NOTIFY textChanged)
    // One dot, through the host's translators.
    Q_PROPERTY(QString dot READ dot CONSTANT)
    Q_PROPERTY(int dotsCount READ dotsCount NOTIFY dotsCountChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    static constexpr std::chrono::milliseconds cycle {800};
    static constexpr std::chrono::milliseconds step {300};

    explicit TypingIndicatorController(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString label() const { return label(m_text); }
    QString dot() const;
    int dotsCount() const { return m_dotsCount; }
    bool running() const { return m_running; }
    void setRunning(bool running);

    // "%@ typing" from the library's tables with every "%@" replaced by `text`
    // (inserted text is not searched again); "<text> typing" without an entry.
    static QString label(const QString &text);
    // The colour with red, green and blue inverted, alpha kept.
    Q_INVOKABLE static QColor inverted(const QColor &color);

    // One cycle of the dots.
    Q_INVOKABLE void animateDots();

Q_SIGNALS:
    void textChanged();
    void dotsCountChanged();
    void runningChanged();

private:
    void setDotsCount(int count);
    void tick();
    void cancelAll();

    QString m_text;
    int m_dotsCount = 0;
    bool m_running = false;
    QList<ScheduledAction> m_pending;
};

// The logic of TypingRaw.qml. `typingEvent` is the chat state's current typing
// event in its JSON form ({} for none): the indicator shows while it names an
// originator. Each showing starts one hide timer of the event's timeout (ms;
// not a number: 60000; clamped to 0...300000); a new event while it shows starts
// none. When the timer fires, `expired` asks the owner to clear the event. The
// timer belongs to its showing: it is cancelled when the indicator goes (the
// owner cleared or replaced the event) and with the controller, so it never
// clears a later showing early. Timers run on the shared MainScheduler. GUI thread.
class MIVORA_EXPORT TypingRawController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap typingEvent READ typingEvent WRITE setTypingEvent NOTIFY typingEventChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY typingEventChanged)
    Q_PROPERTY(QString originator READ originator NOTIFY typingEventChanged)

public:
    static constexpr double defaultTimeout = 60000;
    static constexpr double longestTimeout = 300000;

    explicit TypingRawController(QObject *parent = nullptr);
    ~TypingRawController() override;

    QVariantMap typingEvent() const { return m_event; }
    void setTypingEvent(const QVariantMap &event);
    bool shown() const;
    QString originator() const;

    // The hide delay of a timeout in milliseconds, as above.
    static std::chrono::milliseconds hideDelay(double timeout);
    // Whether a hide timer is waiting.
    bool isTimerPending() const { return m_timer.isPending(); }

Q_SIGNALS:
    void typingEventChanged();
    // The shown event's timeout has run out: clear it.
    void expired();

private:
    QVariantMap m_event;
    ScheduledAction m_timer;
};

} // namespace mivora
