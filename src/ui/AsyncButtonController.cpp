/*
 * Runs the action of a button one run at a time and tracks whether it is still going. tap()
 * numbers the run, makes its token and starts either the C++ coroutine or the script function.
 * Both paths end in finish() with that number, which is how a late completion is told from the
 * current run.
 */
#include "ui/AsyncButtonController.h"

#include "core/LoggingCategories.h"
#include "core/MainThread.h"
#include "ui/ScriptCallback.h"

#include <QCoro/QCoroQmlTask>
#include <QJSEngine>
#include <QQmlEngine>

namespace mivora {

void AsyncTask::cancel()
{
    // A second cancel does nothing, so cancelled() is emitted at most once from here, and after
    // the token has changed.
    if (m_token.isCancelled())
        return;
    m_token.cancel();
    emit cancelled();
}

AsyncButtonController::AsyncButtonController(QObject *parent)
    : QObject(parent)
{ }

AsyncButtonController::~AsyncButtonController() = default;

void AsyncButtonController::setAction(const QJSValue &action)
{
    m_action = action;
    // Setting one form of the action clears the other, so tap() finds at most one of them.
    m_taskAction = nullptr;
    emit actionChanged();
}

void AsyncButtonController::setTaskAction(TaskAction action)
{
    m_taskAction = std::move(action);
    m_action = QJSValue();
    emit actionChanged();
}

void AsyncButtonController::setCancellation(const QVariant &cancellation)
{
    if (m_cancellation == cancellation)
        return;
    m_cancellation = cancellation;
    emit cancellationChanged();
    // The latest run is cancelled, also one that already ended; nothing else changes.
    if (m_task)
        m_task->cancel();
    else if (m_token)
        m_token->cancel();
}

void AsyncButtonController::tap()
{
    if (m_running)
        return;
    const quint64 run = ++m_run;
    const CancellationToken token;
    m_token = token;
    // Drops the previous run's task, so a later cancellation does not reach it in place of this
    // run.
    m_task = nullptr;
    m_running = true;
    emit isRunningChanged();

    if (m_taskAction) {
        asyncOnMainActor([action = m_taskAction, token, self = QPointer(this), run]() -> QCoro::Task<> {
            try {
                co_await action(token);
            } catch (...) {
                // The run is ended before the exception goes on, or the button would stay running
                // after a failure.
                if (self)
                    self->finish(run);
                throw;
            }
            if (self)
                self->finish(run);
        });
        return;
    }
    startScriptRun(run, token);
}

void AsyncButtonController::startScriptRun(quint64 run, const CancellationToken &token)
{
    // Without an engine or a callable action the run ends at once: isRunning goes to true and
    // straight back to false.
    QJSEngine *engine = qjsEngine(this);
    if (!m_action.isCallable() || !engine) {
        finish(run);
        return;
    }
    auto *task = new AsyncTask(token);
    // The garbage collector may delete the task once the script lets go of it; m_task then turns
    // null and setCancellation falls back to the token.
    QJSEngine::setObjectOwnership(task, QJSEngine::JavaScriptOwnership);
    m_task = task;
    const QJSValue result = m_action.call({engine->newQObject(task)});
    if (result.isError()) {
        qCWarning(lcCore) << "Async button action failed:" << result.toString();
        finish(run);
        return;
    }

    const QJSValue finisher = onceCallback(engine, [self = QPointer(this), run] {
        if (self)
            self->finish(run);
    });

    const QVariant variant = result.toVariant();
    if (variant.metaType() == QMetaType::fromType<QCoro::QmlTask>()) {
        auto qmlTask = variant.value<QCoro::QmlTask>();
        qmlTask.then(finisher);
        return;
    }
    if (result.isObject() && result.property(QStringLiteral("then")).isCallable()) {
        // The same finisher serves both fulfilment and rejection, so either outcome ends the run.
        // Any object with a callable then is accepted.
        result.property(QStringLiteral("then")).callWithInstance(result, {finisher, finisher});
        return;
    }
    finish(run);
}

void AsyncButtonController::finish(quint64 run)
{
    // Ignores repeated and outdated calls: a second finish(3) finds nothing running, and one
    // arriving during run 4 fails the number check.
    if (run != m_run || !m_running)
        return;
    m_running = false;
    emit isRunningChanged();
}

} // namespace mivora

#include "moc_AsyncButtonController.cpp"
