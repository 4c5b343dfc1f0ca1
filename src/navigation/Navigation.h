#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace mivora {

class AlertContext;
class DestinationBuilderHolder;
class EnvironmentObserver;
class NavigationPathHolder;
class Navigator;
class PathAppender;

// What an item sees of the navigation stack and presentations around it, in
// QML: Navigation.navigator.push(value), Navigation.pathHolder.path, ...
// The objects follow the environment (ObservableEnvironment); each is null
// outside a stack. GUI thread only.
class MIVORA_EXPORT Navigation : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("navigation/DestinationBuilderHolder.h")
    Q_MOC_INCLUDE("navigation/ErrorAlerts.h")
    Q_MOC_INCLUDE("navigation/NavigationPathHolder.h")
    Q_MOC_INCLUDE("navigation/Navigator.h")
    QML_ELEMENT
    QML_UNCREATABLE("Navigation is an attached property")
    QML_ATTACHED(Navigation)
    Q_PROPERTY(mivora::Navigator *navigator READ navigator NOTIFY environmentChanged)
    Q_PROPERTY(mivora::NavigationPathHolder *pathHolder READ pathHolder NOTIFY environmentChanged)
    Q_PROPERTY(mivora::PathAppender *pathAppender READ pathAppender NOTIFY environmentChanged)
    Q_PROPERTY(mivora::DestinationBuilderHolder *destinationBuilder READ destinationBuilder NOTIFY
            environmentChanged)
    Q_PROPERTY(mivora::AlertContext *alertContext READ alertContext NOTIFY environmentChanged)

public:
    explicit Navigation(QObject *parent = nullptr);
    static Navigation *qmlAttachedProperties(QObject *object) { return new Navigation(object); }

    Navigator *navigator() const;
    NavigationPathHolder *pathHolder() const;
    PathAppender *pathAppender() const;
    DestinationBuilderHolder *destinationBuilder() const;
    AlertContext *alertContext() const;

    // A link's tap: appends `value` to the enclosing stack's path. Nothing
    // happens for an absent value (undefined, null); outside a stack nothing
    // happens either and a warning is logged. Returns whether it appended.
    Q_INVOKABLE bool append(const QVariant &value) const;
    static bool append(const QQuickItem *item, const QVariant &value);

    // A presentation link's tap: presents `value` through the nearest
    // presentation declared for `valueType` (PresentationDestination); when
    // none is visible from the item, prints the line that says so. Returns
    // whether it presented.
    Q_INVOKABLE bool present(const QString &valueType, const QVariant &value) const;
    static bool present(const QQuickItem *item, const QString &valueType, const QVariant &value);

signals:
    void environmentChanged();

private:
    QPointer<QQuickItem> m_item;
    EnvironmentObserver *m_observer = nullptr;
};

// The look every navigation bar of the process takes where its environment
// sets none (Environment.navigationBarAppearance): the last one applied
// (NavigationBarAppearances.applyBarAppearance in the chat screens), for
// bars shown before the call and after it; none (undefined): the system's.
// In QML the singleton NavigationBarAppearanceProxy. GUI thread.
class MIVORA_EXPORT NavigationBarAppearanceProxy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariant appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)

public:
    static NavigationBarAppearanceProxy &shared();
    static NavigationBarAppearanceProxy *create(QQmlEngine *, QJSEngine *) { return &shared(); }

    QVariant appearance() const { return m_appearance; }
    void setAppearance(const QVariant &appearance);

Q_SIGNALS:
    void appearanceChanged();

private:
    // Only shared(): QML makes no other.
    NavigationBarAppearanceProxy() = default;

    QVariant m_appearance;
};

} // namespace mivora
