#pragma once

#include "core/Export.h"
#include "navigation/NavigationPath.h"
#include "ui/ValueBinding.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

class DestinationBuilderHolder;
class EnvironmentObserver;
class NavigationPathHolder;
class Navigator;
class PathAppender;

// The logic of NBNavigationStack: keeps the caller's typed path and the
// stack's working path in step and tells the view which pages to show.
//
// Typed path: the caller's (`path` in QML, or setPathBinding in C++), else the
// stack's own. Its elements are of `dataType` (a ScreenTypeRegistry name;
// empty: any type). The working path (pathHolder) holds what the pages show,
// local destination identifiers included.
//
// Route, decided afresh at each use: system when the platform level is at
// least 16 and the environment's Ui.UseNavigationStackPolicy is whenAvailable,
// else compatible. The items inside see Environment.isWithinNavigationStack
// true on the system route. A change of the typed path reaches the working
// path at once on the system route, and through withDelaysIfUnsupported (one
// push per pause) on the compatible one. A change of the working path (a link,
// a back step, a local destination) is written back to the typed path: local
// destination identifiers are left out of a typed path, and an element of
// another type stops the program ("Cannot add X to stack of Y").
//
// Pages: the pages shown follow the working path; a change keeps the pages of
// the common prefix, pops the rest and pushes the new ones (pagesChanged), and
// only the top page moves. Back (goBack) cuts the working path to the pages
// still shown under the top. While a push moves in, appending a value equal to
// the top is ignored (a double tap); other appends push every time.
//
// Before its first appearance (appear()) nothing is shown; on the compatible
// route the first appearance shows the first screen and steps to the rest.
// GUI thread only.
class MIVORA_EXPORT NavigationStackController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString dataType READ dataType WRITE setDataType NOTIFY dataTypeChanged)
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQmlComponent *emptyView READ emptyView WRITE setEmptyView NOTIFY emptyViewChanged)
    Q_PROPERTY(bool usesSystemRoute READ usesSystemRoute NOTIFY routeChanged)
    Q_PROPERTY(QVariantList workingPath READ workingPath NOTIFY workingPathChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(bool transitionRunning READ transitionRunning WRITE setTransitionRunning NOTIFY
            transitionRunningChanged)

public:
    explicit NavigationStackController(QObject *parent = nullptr);
    ~NavigationStackController() override;

    // The typed path in use. Writing it gives the stack the caller's path.
    QVariantList path() const;
    void setPath(const QVariantList &path);
    // C++ callers: the caller's path lives behind `binding`; call
    // pathBindingChanged() after changing it.
    void setPathBinding(ValueBinding<QList<QVariant>> binding);
    void setPathBinding(const ValueBinding<NBNavigationPath> &binding);
    void pathBindingChanged();

    QString dataType() const { return m_dataType; }
    void setDataType(const QString &type);
    // The item whose content the stack is: the environment objects and the
    // route flag are placed on it, and the policy is read from it.
    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    QQmlComponent *emptyView() const;
    void setEmptyView(QQmlComponent *component);

    bool usesSystemRoute() const;
    QVariantList workingPath() const;
    // Pages shown above the root.
    int depth() const { return static_cast<int>(m_shown.size()); }
    const QList<QVariant> &shownElements() const { return m_shown; }
    bool transitionRunning() const { return m_transitionRunning; }
    void setTransitionRunning(bool running);

    NavigationPathHolder *pathHolder() const { return m_holder; }
    PathAppender *pathAppender() const { return m_appender; }
    DestinationBuilderHolder *destinationBuilder() const { return m_registry; }
    Navigator *navigator() const { return m_navigator; }

    // The first appearance: shows the pages (compatible route: the first
    // screen, then the rest step by step). Later calls do nothing.
    Q_INVOKABLE void appear();
    // The user's back step; false when only the root is shown.
    Q_INVOKABLE bool goBack();
    // Builds every shown page again and shows them at once (pagesChanged from 0):
    // for pages asked for before the view could take them.
    Q_INVOKABLE void showAgain();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void pathChanged();
    void dataTypeChanged();
    void itemChanged();
    void emptyViewChanged();
    void routeChanged();
    void workingPathChanged();
    void depthChanged();
    void transitionRunningChanged();
    // Keep the first `keep` pages above the root, pop the others, then push
    // `pages` (each a map: `component`, `value`, `passesValue`); only the top
    // page moves, and only when `animated`.
    void pagesChanged(int keep, const QVariantList &pages, bool animated);

private:
    QList<QVariant> typedPath() const;
    QList<QVariant> externalPath() const;
    void setTypedPath(const QList<QVariant> &path);
    QList<QVariant> typedFrom(const QList<QVariant> &working) const;
    void typedToWorking(const QList<QVariant> &typed);
    // A change of the working path made by the stack itself.
    void setWorkingPath(const QList<QVariant> &path);
    void workingChanged();
    void sync(bool animated);
    void append(const QVariant &value);
    void placeInEnvironment();
    void updateRoute();

    NavigationPathHolder *m_holder;
    PathAppender *m_appender;
    DestinationBuilderHolder *m_registry;
    Navigator *m_navigator;
    QPointer<QQuickItem> m_item;
    EnvironmentObserver *m_observer = nullptr;
    QString m_dataType;
    std::optional<ValueBinding<QList<QVariant>>> m_binding;
    QList<QVariant> m_typed;
    bool m_hasCallerPath = false;
    bool m_complete = false;
    bool m_started = false;
    QList<QVariant> m_shown;
    bool m_transitionRunning = false;
    bool m_pushing = false;
    std::optional<bool> m_route;
};

} // namespace mivora
