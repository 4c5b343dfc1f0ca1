#pragma once

#include "core/Export.h"
#include "core/Hasher.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace mivora {

// What can hold the input focus of a chat view: one case, a UUID.
struct MIVORA_EXPORT Focusable
{
    QUuid uuid;

    static Focusable fromUuid(const QUuid &uuid) { return Focusable {uuid}; }
    friend bool operator==(const Focusable &, const Focusable &) = default;
};

// The case index, then the UUID.
inline size_t qHash(const Focusable &focusable, size_t seed = 0)
{
    return Hasher(seed).combine(0).combine(focusable.uuid).finalize();
}

// The focus shared by the views of a screen; empty at first. GUI thread.
class MIVORA_EXPORT GlobalFocusState : public QObject
{
    Q_OBJECT

public:
    explicit GlobalFocusState(QObject *parent = nullptr);

    const std::optional<Focusable> &focus() const { return m_focus; }
    void setFocus(std::optional<Focusable> focus);

Q_SIGNALS:
    void focusChanged();

private:
    std::optional<Focusable> m_focus;
};

} // namespace mivora
