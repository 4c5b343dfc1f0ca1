#pragma once

#include "core/Export.h"
#include "navigation/LocalDestinationID.h"
#include "navigation/ScreenTypeRegistry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace mivora {

class EnvironmentObserver;
class NavigationPathHolder;

// The page that shows one path element: a component, made when the page is
// shown; with `passesValue`, its root receives the element as `value` (its
// root declares `property var value`, or a more precise type).
struct MIVORA_EXPORT DestinationView
{
    QPointer<QQmlComponent> component;
    QVariant value;
    bool passesValue = false;
};

// The destinations of one navigation stack: which page shows a path element.
// Builders are kept under a text key: the registered name of a value type
// (ScreenTypeRegistry), or the UUID text of a local destination. The stack
// places the holder in the environment; NBNavigationDestination registers into
// it. Registering never redraws anything. GUI thread only.
class MIVORA_EXPORT DestinationBuilderHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A navigation stack makes its destinations")

public:
    // A page for the element, or nothing when the builder does not serve it.
    using Builder = std::function<std::optional<DestinationView>(const QVariant &element)>;

    explicit DestinationBuilderHolder(QQmlComponent *emptyView = nullptr, QObject *parent = nullptr);

    QHash<QString, Builder> builders;
    // Shown for an element that no builder serves.
    QPointer<QQmlComponent> mockEmptyView;

    // A builder for the values of the type named `typeName` (objects: of it or a
    // subclass); replaces an earlier one for the name.
    void addBuilder(const QString &typeName, const std::function<DestinationView(const QVariant &)> &builder);
    // The same for C++ type T (its registered name).
    template<class T> void addBuilder(const std::function<DestinationView(const T &)> &builder)
    {
        addBuilder(ScreenTypeRegistry::shared().name(QMetaType::fromType<T>()),
            [builder](const QVariant &element) { return builder(element.value<T>()); });
    }
    // Pages of `component`, which receives the element as `value`.
    void addBuilder(const QString &typeName, QQmlComponent *component);

    void addLocalBuilder(
        const LocalDestinationID &identifier, const std::function<DestinationView()> &builder);
    void removeLocalBuilder(const LocalDestinationID &identifier);

    // The page of `element`: a local destination's page for its identifier (the
    // empty view once it is removed); else the builder of the element's type,
    // then (objects) of each super-class in turn; else the empty view. An
    // unknown type is not reported.
    DestinationView build(const QVariant &element) const;

    static QString localKey(const LocalDestinationID &identifier);

private:
    DestinationView emptyView() const;
};

// Registers a destination with the navigation stack around it, in QML:
//
//     NBNavigationDestination {                 // pages for values of a type
//         valueType: "Session"
//         ChatView { property var value }       // the destination; gets the element
//     }
//     NBNavigationDestination {                 // a local destination
//         id: details
//         Details {}
//     }
//     ... details.isPresented = true            // pushes it; false pops it
//
// Declared inside an item within a stack; it registers again whenever what the
// item sees changes. A local destination pushes its LocalDestinationID when
// `isPresented` becomes true and removes it (the topmost one) when it becomes
// false; when the user goes back past it, `isPresented` turns false. When the
// object goes, its page builder is removed on a later turn. Outside a stack it
// does nothing. GUI thread only.
class MIVORA_EXPORT NavigationDestination : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(NBNavigationDestination)
    Q_PROPERTY(QString valueType READ valueType WRITE setValueType NOTIFY valueTypeChanged)
    Q_PROPERTY(bool isPresented READ isPresented WRITE setIsPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QQmlComponent *destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_CLASSINFO("DefaultProperty", "destination")

public:
    explicit NavigationDestination(QObject *parent = nullptr);
    ~NavigationDestination() override;

    QString valueType() const { return m_valueType; }
    void setValueType(const QString &valueType);
    bool isPresented() const { return m_isPresented; }
    void setIsPresented(bool presented);
    QQmlComponent *destination() const { return m_destination; }
    void setDestination(QQmlComponent *destination);

    LocalDestinationID identifier() const { return m_id; }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void valueTypeChanged();
    void isPresentedChanged();
    void destinationChanged();

private:
    void attach();
    void registerDestination();
    void pathChanged();

    QString m_valueType;
    bool m_isPresented = false;
    QPointer<QQmlComponent> m_destination;
    const LocalDestinationID m_id = LocalDestinationID::random();
    QPointer<QQuickItem> m_item;
    EnvironmentObserver *m_observer = nullptr;
    QPointer<DestinationBuilderHolder> m_registry;
    QPointer<NavigationPathHolder> m_pathHolder;
    QMetaObject::Connection m_pathConnection;
    bool m_complete = false;
};

} // namespace mivora
