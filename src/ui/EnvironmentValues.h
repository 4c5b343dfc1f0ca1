#pragma once

#include "core/Export.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <mutex>
#include <optional>

class QQuickItem;

namespace mivora {

class EnvironmentNode;

// One value of the environment: its name and its default. A default made
// `once` is made the first time a read finds no item that set the key, and kept
// for the life of the process; one made at `eachRead` follows its source.
// Keys live for the process (statics). Thread: made on the GUI thread.
class MIVORA_EXPORT EnvironmentKey
{
public:
    enum class Default { once, eachRead };

    EnvironmentKey(const char *name, std::function<QVariant()> makeDefault, Default policy = Default::once);
    EnvironmentKey(const EnvironmentKey &) = delete;
    EnvironmentKey &operator=(const EnvironmentKey &) = delete;

    const char *name() const { return m_name; }
    QVariant defaultValue() const;

private:
    const char *m_name;
    std::function<QVariant()> m_makeDefault;
    Default m_policy;
    mutable std::once_flag m_once;
    mutable QVariant m_default;
};

// Values handed down the item tree: a value set on an item is seen by that
// item and every item inside it, until an inner item sets its own; where no
// item set one, the key's default. The chain runs through parentItem; the
// content of a Qt Quick Controls Popup continues at the popup's parent item
// (where it was declared), not at the window overlay that shows it.
// GUI thread only.
class MIVORA_EXPORT EnvironmentValues
{
public:
    static void set(QQuickItem *item, const EnvironmentKey &key, const QVariant &value);
    // Removes what `item` itself set; it and the items inside see the outer value again.
    static void reset(QQuickItem *item, const EnvironmentKey &key);
    static bool isSetOn(const QQuickItem *item, const EnvironmentKey &key);
    // The value `item` sees.
    static QVariant value(const QQuickItem *item, const EnvironmentKey &key);
    // The value set nearest to `item`, if any item on its chain set one.
    static std::optional<QVariant> explicitValue(const QQuickItem *item, const EnvironmentKey &key);
    // The next item on the chain: the parent item, or for a popup's own item
    // the popup's parent.
    static QQuickItem *environmentParent(const QQuickItem *item);
};

// Tells when what one item sees may have changed: a value set, changed or
// reset on the item or an outer item, the item or an outer one moved to
// another parent (or a popup to another parent), or an item that set values
// destroyed. Readers then read again. GUI thread only.
class MIVORA_EXPORT EnvironmentObserver : public QObject
{
    Q_OBJECT

public:
    explicit EnvironmentObserver(QQuickItem *item, QObject *parent = nullptr);
    ~EnvironmentObserver() override;

signals:
    void changed();

private:
    friend class EnvironmentNode;
    EnvironmentNode *m_node = nullptr;
};

} // namespace mivora
