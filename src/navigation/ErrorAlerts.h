#pragma once

#include "core/ErrorAlertConvertible.h"
#include "core/Export.h"
#include "ui/ValueBinding.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace mivora {

// One button of an alert: its title and what it does besides closing the alert.
struct MIVORA_EXPORT AlertButton
{
    enum class Role { standard, cancel, destructive };
    QString title;
    Role role = Role::standard;
    std::function<void()> action;
};

// What an alert shows: a title, an optional message and its buttons; an
// alert without buttons gets the standard dismiss button ("OK"). Texts are
// shown as they are, never as rich text. Value type; in QML `alert`.
class MIVORA_EXPORT Alert
{
    Q_GADGET
    QML_VALUE_TYPE(alert)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message READ messageText)
    Q_PROPERTY(bool hasMessage READ hasMessage)
    Q_PROPERTY(QStringList buttonTitles READ buttonTitles)

public:
    QString title;
    std::optional<QString> message;
    QList<AlertButton> buttons;

    QString messageText() const { return message.value_or(QString()); }
    bool hasMessage() const { return message.has_value(); }
    // The titles of the buttons shown, the standard one included.
    QStringList buttonTitles() const;

    // The alert of an error that brings its own texts: its title and message,
    // one standard button titled with its button text that only closes.
    static Alert forError(const ErrorAlertConvertible &error);
};

// Whether something is presented, and what: `content` is a producer, called
// only when the content is shown. presentContent() and dismiss() take effect
// one turn later on the GUI thread (also when called on it); a later
// presentation replaces the content; dismissing keeps the last content.
// The read and write of `isActive` are GUI thread only; presentContent() and
// dismiss() may be called from any thread.
class MIVORA_EXPORT PresentationContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use AlertContext")
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged)

public:
    using Producer = std::function<QVariant()>;

    explicit PresentationContext(QObject *parent = nullptr);

    bool isActive() const { return m_isActive; }
    void setIsActive(bool active);
    const Producer &content() const { return m_content; }
    bool hasContent() const { return bool(m_content); }
    // Reads and writes isActive. Refers to the context weakly, not strongly: a
    // QObject's life belongs to its parent or the QML engine, and no binding
    // can extend it; so a binding that outlives the context reads false and
    // its writes do nothing (it never touches a destroyed context).
    ValueBinding<bool> isActiveBinding();

    void presentContent(Producer content);
    Q_INVOKABLE void dismiss();

signals:
    void isActiveChanged();
    void contentChanged();

private:
    void setContent(Producer content);

    bool m_isActive = false;
    Producer m_content;
};

// The presentation state of alerts (AlertPresenter shows it): present()
// shows the alert one turn later. GUI thread, except present() (any thread).
class MIVORA_EXPORT AlertContext : public PresentationContext
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AlertContext(QObject *parent = nullptr);

    // `alert` is called when the alert is shown.
    void present(std::function<Alert()> alert);

    // The alert to show now: the content's, or one with an empty title and no
    // message when there is no content. Kept for respond().
    Q_INVOKABLE mivora::Alert currentAlert();
    // The user chose button `index` of the alert last shown: its action runs
    // and the context becomes inactive.
    Q_INVOKABLE void respond(int index);

    // Makes the context the one `item` and the items inside see
    // (Navigation.alertContext).
    Q_INVOKABLE void provideTo(QQuickItem *item);

private:
    Alert m_shown;
};

// Something that shows errors as alerts in its `alert()` context: the errors'
// own texts when they are ErrorAlertConvertible, else their description with
// the caller's button text. The operations keep the context weakly.
class MIVORA_EXPORT ErrorAlerter
{
public:
    virtual ~ErrorAlerter();
    virtual AlertContext *alert() const = 0;

    // Presents the alert of `error` (shown a turn later).
    void alertError(std::exception_ptr error, const QString &okButtonText) const;
    // The same, started on a later turn of the GUI thread; any thread.
    void alertAsync(std::exception_ptr error, const QString &okButtonText) const;

    // Calls `operation` at once with a callback through which it reports (before
    // it returns) success (nothing) or a failure; a failure queues its alert with
    // "OK"; then `completion` receives the outcome as it came, on the thread of
    // the callback. The callback holds its own copy of `completion`: one called
    // after the operation has returned still reaches it.
    template<class E>
    void tryWithErrorAlert(
        const std::function<void(const std::function<void(const std::optional<E> &)> &)> &operation,
        std::function<void(const std::optional<E> &)> completion) const
    {
        const QPointer<AlertContext> context = alert();
        operation([context, completion = std::move(completion)](const std::optional<E> &failure) {
            if (failure)
                alertAsyncIn(context, std::make_exception_ptr(*failure), QStringLiteral("OK"));
            if (completion)
                completion(failure);
        });
    }

    // Starts `operation` on a later turn of the GUI thread; what it throws is
    // shown with "OK". Returns at once.
    void tryWithErrorAlert(std::function<QCoro::Task<>()> operation) const;

    // The texts of an error that brings none of its own.
    static QString descriptionOf(std::exception_ptr error);

private:
    static void alertIn(
        const QPointer<AlertContext> &context, std::exception_ptr error, const QString &okButtonText);
    static void alertAsyncIn(QPointer<AlertContext> context, std::exception_ptr error, QString okButtonText);
};

} // namespace mivora
