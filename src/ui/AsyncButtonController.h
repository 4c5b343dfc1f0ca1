#pragma once

#include "core/Export.h"
#include "ui/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

namespace mivora {

// A run of an async button's action as QML sees it: the action receives it and
// may read `isCancelled` or listen to `cancelled`. It lives as long as the
// script holds it, also after the button is gone.
class MIVORA_EXPORT AsyncTask : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isCancelled READ isCancelled NOTIFY cancelled)

public:
    explicit AsyncTask(CancellationToken token)
        : m_token(std::move(token))
    { }
    bool isCancelled() const { return m_token.isCancelled(); }
    void cancel();

signals:
    void cancelled();

private:
    CancellationToken m_token;
};

// The logic of AsyncButton: a tap marks the button running and starts its
// action; the button stays running until that action has finished. The action
// is, in QML, a function that may return a promise or a QCoro task (running
// ends when it settles; anything else ends the run at once), or in C++ a
// coroutine. Every change of `cancellation` cancels the latest run
// cooperatively: its token says so, and the run still ends only when the
// action returns. Taps while running do nothing. A destroyed controller writes
// nothing more; the action it started still runs to its end.
// GUI thread only.
class MIVORA_EXPORT AsyncButtonController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QJSValue action READ action WRITE setAction NOTIFY actionChanged)
    Q_PROPERTY(QVariant cancellation READ cancellation WRITE setCancellation NOTIFY cancellationChanged)

public:
    using TaskAction = std::function<QCoro::Task<>(CancellationToken)>;

    explicit AsyncButtonController(QObject *parent = nullptr);
    ~AsyncButtonController() override;

    bool isRunning() const { return m_running; }
    QJSValue action() const { return m_action; }
    void setAction(const QJSValue &action);
    // The C++ form of the action; replaces a QML one.
    void setTaskAction(TaskAction action);
    QVariant cancellation() const { return m_cancellation; }
    void setCancellation(const QVariant &cancellation);

    // The button was tapped.
    Q_INVOKABLE void tap();
    // Ends the run with this number if it is still the running one (used by
    // the completion of a script action).
    void finish(quint64 run);

signals:
    void isRunningChanged();
    void actionChanged();
    void cancellationChanged();

private:
    void startScriptRun(quint64 run, const CancellationToken &token);

    bool m_running = false;
    quint64 m_run = 0;
    QJSValue m_action;
    TaskAction m_taskAction;
    QVariant m_cancellation;
    std::optional<CancellationToken> m_token;
    QPointer<AsyncTask> m_task;
};

} // namespace mivora
