#pragma once

#include "core/Export.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace mivora {

// The working path of one navigation stack: what its pages show, type-erased,
// with the LocalDestinationID elements of local destinations. The stack
// places it in the environment (ObservableEnvironment) for the items inside;
// `pathChanged` is emitted for every change of value (an equal value changes
// nothing). GUI thread only.
class MIVORA_EXPORT NavigationPathHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A navigation stack makes its working path")
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)

public:
    explicit NavigationPathHolder(QList<QVariant> path = {}, QObject *parent = nullptr);

    QList<QVariant> path() const { return m_path; }
    void setPath(const QList<QVariant> &path);

signals:
    void pathChanged();

private:
    QList<QVariant> m_path;
};

// The push channel of one navigation stack: links append their value through
// it. Without a closure (before the stack installed one) an append does
// nothing. Changing it redraws nothing. GUI thread only.
class MIVORA_EXPORT PathAppender : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A navigation stack makes its appender")

public:
    using Append = std::function<void(const QVariant &)>;

    explicit PathAppender(QObject *parent = nullptr);

    const Append &appendClosure() const { return m_append; }
    void setAppendClosure(Append append) { m_append = std::move(append); }

    // Calls the closure with `value`; false when there is none.
    Q_INVOKABLE bool append(const QVariant &value) const;

private:
    Append m_append;
};

} // namespace mivora
