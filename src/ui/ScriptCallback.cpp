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
        const std::function<void()> done = std::exchange(m_done, nullptr);
        deleteLater();
        done();
    }

private:
    std::function<void()> m_done;
};

} // namespace

QJSValue onceCallback(QJSEngine *engine, std::function<void()> done)
{
    auto *callback = new OnceCallback(std::move(done));
    callback->setParent(engine);
    QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
    return engine->newQObject(callback).property(QStringLiteral("call"));
}

} // namespace mivora

#include "ScriptCallback.moc"
