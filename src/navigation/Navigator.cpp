/*
 * Edits a navigation path held behind a binding, for C++ and QML callers. The push and pop methods
 * pass a small operation to apply(), which runs it on a copy of the path and writes the elements
 * back in one go. Only the withDelaysIfUnsupported pair may spread a change over several timed
 * writes.
 */
#include "navigation/Navigator.h"

#include "navigation/NavigationSteps.h"

#include <QJSEngine>

namespace mivora {

Navigator::Navigator(ValueBinding<QList<QVariant>> pathBinding, QObject *parent)
    : QObject(parent)
    , m_pathBinding(std::move(pathBinding))
{ }

// The write happens even when the operation reports false or changes nothing. The void case is
// separate because a void result cannot be stored while the binding is written.
template<class R> R Navigator::apply(const std::function<R(NBNavigationPath &)> &operation)
{
    NBNavigationPath path(m_pathBinding.value());
    if constexpr (std::is_void_v<R>) {
        operation(path);
        m_pathBinding.setValue(path.elements);
    } else {
        const R result = operation(path);
        m_pathBinding.setValue(path.elements);
        return result;
    }
}

void Navigator::setPath(const QVariantList &path)
{
    m_pathBinding.setValue(NBNavigationPath(path).elements);
}

void Navigator::modifyPath(const std::function<void(NBNavigationPath &)> &change)
{
    apply<void>(change);
}

void Navigator::push(const QVariant &screen)
{
    apply<void>([&](NBNavigationPath &path) { path.push(screen); });
}

void Navigator::pop(int count)
{
    apply<void>([&](NBNavigationPath &path) { path.pop(count); });
}

void Navigator::popToIndex(int index)
{
    apply<void>([&](NBNavigationPath &path) { path.popToIndex(index); });
}

void Navigator::popToRoot()
{
    apply<void>([](NBNavigationPath &path) { path.popToRoot(); });
}

bool Navigator::popTo(const QVariant &screen)
{
    return apply<bool>([&](NBNavigationPath &path) { return path.popTo(screen); });
}

bool Navigator::popToId(const QVariant &id)
{
    // The wanted id is normalized once, ahead of the search, and then compared with each tested
    // screen's identity.
    const QVariant wanted = navigation::normalized(id);
    return popToWhere(
        [&](const QVariant &screen) { return navigation::sameValue(navigation::identityOf(screen), wanted); });
}

bool Navigator::popToType(const QString &typeName)
{
    return apply<bool>([&](NBNavigationPath &path) { return path.popToType(typeName); });
}

bool Navigator::popToWhere(const std::function<bool(const QVariant &)> &predicate)
{
    return apply<bool>([&](NBNavigationPath &path) { return path.popToWhere(predicate); });
}

bool Navigator::popToWhere(const QJSValue &predicate)
{
    // Anything but a function leaves the binding unwritten.
    if (!predicate.isCallable())
        return false;
    // Without an engine the predicate gets the screen's text instead of a script value.
    QJSEngine *engine = qjsEngine(this);
    return popToWhere([&](const QVariant &screen) {
        QJSValue function = predicate;
        const QJSValue argument = engine ? engine->toScriptValue(screen) : QJSValue(screen.toString());
        return function.call({argument}).toBool();
    });
}

void Navigator::withDelaysIfUnsupported(
    const std::function<void(QList<QVariant> &)> &transform, const std::function<void()> &onCompletion)
{
    // The qualification is needed: the member of the same name hides the free function.
    mivora::withDelaysIfUnsupported(m_pathBinding, transform, onCompletion);
}

QCoro::Task<> Navigator::withDelaysIfUnsupportedAsync(
    std::function<void(QList<QVariant> &)> transform, CancellationToken token)
{
    // The task receives its own copy of the binding, so it does not read this member later.
    return mivora::withDelaysIfUnsupportedAsync(m_pathBinding, std::move(transform), std::move(token));
}

} // namespace mivora

#include "moc_Navigator.cpp"
