/*
 * Makes JS functions out of C++ ones by reading an invokable method of a small QObject as a
 * property value. The object holds its function until the first call, which empties the field,
 * schedules the object's deletion and then runs the function; an object that is not called goes
 * with the engine, its parent.
 */
#include "ui/ScriptCallback.h"

#include <QJSEngine>
#include <QObject>

namespace mivora {

namespace {

class OnceCallback : public QObject
{
    Q_OBJECT

public:
    explicit OnceCallback(std::function<void()> done)
        : m_done(std::move(done))
    { }

    Q_INVOKABLE void call()
    {
        if (!m_done)
            return;
        // Emptied before it runs, so a call made from inside done() returns at the check above.
        // The deletion is deferred because this method is still running on the object.
        const std::function<void()> done = std::exchange(m_done, nullptr);
        deleteLater();
        done();
    }

private:
    std::function<void()> m_done;
};

class SettleCallback : public QObject
{
    Q_OBJECT

public:
    explicit SettleCallback(std::function<void(bool)> settled)
        : m_settled(std::move(settled))
    { }

    Q_INVOKABLE void fulfil() { settle(true); }
    Q_INVOKABLE void reject() { settle(false); }

private:
    void settle(bool fulfilled)
    {
        if (!m_settled)
            return;
        // Both outcomes take from this one field, so the first leaves the other nothing to run.
        const std::function<void(bool)> settled = std::exchange(m_settled, nullptr);
        deleteLater();
        settled(fulfilled);
    }

    std::function<void(bool)> m_settled;
};

} // namespace

QJSValue onceCallback(QJSEngine *engine, std::function<void()> done)
{
    auto *callback = new OnceCallback(std::move(done));
    callback->setParent(engine);
    QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
    return engine->newQObject(callback).property(QStringLiteral("call"));
}

SettleCallbacks settleCallbacks(QJSEngine *engine, std::function<void(bool fulfilled)> settled)
{
    auto *callback = new SettleCallback(std::move(settled));
    callback->setParent(engine);
    QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
    const QJSValue object = engine->newQObject(callback);
    return {object.property(QStringLiteral("fulfil")), object.property(QStringLiteral("reject"))};
}

} // namespace mivora

#include "ScriptCallback.moc"
