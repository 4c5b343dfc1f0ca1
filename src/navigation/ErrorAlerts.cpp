/*
 * Turns errors into alerts and keeps the alert that is being presented. A context stores a
 * producer rather than a finished alert: present() queues it on the main queue, currentAlert()
 * runs it and remembers the result, and respond() answers that remembered alert. ErrorAlerter's
 * static functions do the work for a given context, and its member functions supply the one from
 * alert(). Contexts are held by guarded pointers, so one that is destroyed before queued work runs
 * is skipped.
 */
#include "navigation/ErrorAlerts.h"

#include "core/Error.h"
#include "core/MainThread.h"
#include "logging/LogEvent.h"
#include "ui/ObservableEnvironment.h"

namespace mivora {

QStringList Alert::buttonTitles() const
{
    // Only the title is made up, not a button: respond(0) then finds no action to run and just
    // closes the alert.
    if (buttons.isEmpty())
        return {QStringLiteral("OK")};
    QStringList titles;
    for (const AlertButton &button : buttons)
        titles.append(button.title);
    return titles;
}

Alert Alert::forError(const ErrorAlertConvertible &error)
{
    return Alert {error.errorTitle(), error.errorMessage(), {AlertButton {error.errorButtonText(), {}, {}}}};
}

PresentationContext::PresentationContext(QObject *parent)
    : QObject(parent)
{ }

void PresentationContext::setIsActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    emit isActiveChanged();
}

void PresentationContext::setContent(Producer content)
{
    m_content = std::move(content);
    // Signalled before the flag, so a listener to isActiveChanged finds the new content in place.
    // If a presentation is already active, only contentChanged fires; an empty producer ends it.
    emit contentChanged();
    setIsActive(bool(m_content));
}

ValueBinding<bool> PresentationContext::isActiveBinding()
{
    // The binding may outlive the context; it then reads false and ignores writes.
    const QPointer<PresentationContext> self = this;
    return ValueBinding<bool>([self] { return self && self->isActive(); },
        [self](bool active) {
            if (self)
                self->setIsActive(active);
        });
}

void PresentationContext::presentContent(Producer content)
{
    const QPointer<PresentationContext> self = this;
    // mutable lets the producer be moved on; a captured value in a plain lambda is const and would
    // be copied.
    runOnMainQueue([self, content = std::move(content)]() mutable {
        if (self)
            self->setContent(std::move(content));
    });
}

void PresentationContext::dismiss()
{
    const QPointer<PresentationContext> self = this;
    runOnMainQueue([self] {
        // Only the flag falls; the content stays until it is replaced.
        if (self)
            self->setIsActive(false);
    });
}

AlertContext::AlertContext(QObject *parent)
    : PresentationContext(parent)
{ }

void AlertContext::present(std::function<Alert()> alert)
{
    presentContent([alert = std::move(alert)] { return QVariant::fromValue(alert()); });
}

Alert AlertContext::currentAlert()
{
    // Each reading runs the producer anew. The result is kept so that an index given to respond()
    // refers to the buttons last read, even if the content has been replaced since.
    m_shown = content() ? content()().value<Alert>() : Alert {};
    return m_shown;
}

void AlertContext::respond(int index)
{
    // A copy, because the action may cause another reading that overwrites m_shown while the
    // action is still running.
    const Alert shown = m_shown;
    if (index >= 0 && index < shown.buttons.size() && shown.buttons.at(index).action)
        shown.buttons.at(index).action();
    // An index out of range, such as -1, skips the action and only closes. An alert presented by
    // the action is queued, so it appears after this instead of being closed by it.
    setIsActive(false);
}

void AlertContext::provideTo(QQuickItem *item)
{
    if (item)
        ObservableEnvironment::set<AlertContext>(item, this);
}

ErrorAlerter::~ErrorAlerter() = default;

QString ErrorAlerter::descriptionOf(std::exception_ptr error)
{
    return describeError(error, QStringLiteral("The operation couldn’t be completed."));
}

void ErrorAlerter::alertIn(
    const QPointer<AlertContext> &context, std::exception_ptr error, const QString &okButtonText)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be stopped here.
    if (!context || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const ErrorAlertConvertible &convertible) {
        // Built inside the handler and captured by value, because the producer runs later, when
        // the exception may no longer exist.
        const Alert alert = Alert::forError(convertible);
        context->present([alert] { return alert; });
        return;
    } catch (...) { }
    // An error that is not convertible has its description as the title and no message.
    const QString title = descriptionOf(error);
    context->present([title, okButtonText] {
        return Alert {title, std::nullopt, {AlertButton {okButtonText, {}, {}}}};
    });
}

void ErrorAlerter::alertAsyncIn(
    QPointer<AlertContext> context, std::exception_ptr error, QString okButtonText)
{
    runOnMainQueue([context, error, okButtonText] { alertIn(context, error, okButtonText); });
}

void ErrorAlerter::alertError(std::exception_ptr error, const QString &okButtonText) const
{
    alertIn(alert(), std::move(error), okButtonText);
}

void ErrorAlerter::alertAsync(std::exception_ptr error, const QString &okButtonText) const
{
    // alert() is called now, in the caller; only the showing is queued.
    alertAsyncIn(alert(), std::move(error), okButtonText);
}

void ErrorAlerter::tryWithErrorAlert(std::function<QCoro::Task<>()> operation) const
{
    // Fetched before the task starts, so the task does not need this alerter to stay alive.
    const QPointer<AlertContext> context = alert();
    asyncOnMainActor([context, operation = std::move(operation)]() -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await operation();
        } catch (...) {
            // The exception stops here: the caller learns of a failure only through the alert.
            failure = std::current_exception();
        }
        if (failure)
            alertIn(context, failure, QStringLiteral("OK"));
    });
}

} // namespace mivora

#include "moc_ErrorAlerts.cpp"
