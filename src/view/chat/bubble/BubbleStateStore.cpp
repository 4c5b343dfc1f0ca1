/*
 * Values sit in a hash of hashes, mid first and key second. Writing an equal valid value again
 * stays silent, and a removal announces each key it drops.
 */
#include "view/chat/bubble/BubbleStateStore.h"

namespace mivora {

QVariant BubbleStateStore::value(const QString &mid, const QString &key) const
{
    return m_values.value(mid).value(key);
}

bool BubbleStateStore::contains(const QString &mid, const QString &key) const
{
    const auto found = m_values.constFind(mid);
    return found != m_values.cend() && found->contains(key);
}

void BubbleStateStore::setValue(const QString &mid, const QString &key, const QVariant &value)
{
    QVariant &slot = m_values[mid][key];
    // A missing key gives an invalid slot, so the validity test lets a first write through even
    // when the new value is itself invalid.
    if (slot == value && slot.isValid())
        return;
    slot = value;
    Q_EMIT valueChanged(mid, key);
}

void BubbleStateStore::remove(const QString &mid)
{
    // Taken out first, so that a slot run by valueChanged already finds the mid gone and cannot
    // disturb this loop.
    const QHash<QString, QVariant> removed = m_values.take(mid);
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        Q_EMIT valueChanged(mid, it.key());
        // Objects kept here are owned here.
        if (QObject *object = it.value().value<QObject *>(); object && object->parent() == this)
            object->deleteLater();
    }
}

} // namespace mivora

#include "moc_BubbleStateStore.cpp"
