#pragma once

#include "core/Export.h"
#include "navigation/NavigationPath.h"
#include "ui/CancellationToken.h"
#include "ui/ValueBinding.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace mivora {

// A handle on a path that lives elsewhere (a stack's typed path, a caller's
// variable), reached through a binding; it keeps no copy. Each operation reads
// the path once, applies the operation of NavigationPath and writes the result
// once, also when nothing changed. A stack places one in the environment
// (Navigation.navigator in QML). GUI thread only.
class MIVORA_EXPORT Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A navigation stack provides its navigator")

public:
    explicit Navigator(ValueBinding<QList<QVariant>> pathBinding, QObject *parent = nullptr);

    const ValueBinding<QList<QVariant>> &pathBinding() const { return m_pathBinding; }

    Q_INVOKABLE QVariantList path() const { return m_pathBinding.value(); }
    Q_INVOKABLE void setPath(const QVariantList &path);
    // One read, `change`, one write.
    void modifyPath(const std::function<void(NBNavigationPath &)> &change);

    Q_INVOKABLE void push(const QVariant &screen);
    Q_INVOKABLE void pop(int count = 1);
    Q_INVOKABLE void popToIndex(int index);
    Q_INVOKABLE void popToRoot();
    Q_INVOKABLE bool popTo(const QVariant &screen);
    // The topmost screen whose `id` (see navigation::identityOf) equals `id`.
    Q_INVOKABLE bool popToId(const QVariant &id);
    // The topmost screen of the registered type `typeName` (objects: or a subclass).
    Q_INVOKABLE bool popToType(const QString &typeName);
    bool popToWhere(const std::function<bool(const QVariant &)> &predicate);
    // From QML: a function taking a screen and returning a boolean.
    Q_INVOKABLE bool popToWhere(const QJSValue &predicate);

    // A change that pushes several screens, applied one at a time (see
    // withDelaysIfUnsupported in NavigationSteps.h).
    void withDelaysIfUnsupported(const std::function<void(QList<QVariant> &)> &transform,
        const std::function<void()> &onCompletion = {});
    QCoro::Task<> withDelaysIfUnsupportedAsync(
        std::function<void(QList<QVariant> &)> transform, CancellationToken token = {});

private:
    template<class R> R apply(const std::function<R(NBNavigationPath &)> &operation);

    ValueBinding<QList<QVariant>> m_pathBinding;
};

} // namespace mivora
