/*
 * Answers caption lookups from memory and moves keychain access to worker threads. A caller asks
 * cached(), calls load() on a miss and asks again after loaded. store() and clear() may overtake a
 * running read, and the checks in its continuation keep the outdated answer out.
 */
#include "view/chat/bubble/ButtonCaptions.h"

#include "core/Futures.h"
#include "persistence/Keychain.h"

#include <QtConcurrent/QtConcurrentRun>

namespace mivora {

ButtonCaptions &ButtonCaptions::shared()
{
    static ButtonCaptions *captions = new ButtonCaptions();
    return *captions;
}

std::optional<std::optional<QString>> ButtonCaptions::cached(const QString &value) const
{
    const auto found = m_known.constFind(value);
    // A read that found no caption is kept as an inner nullopt, so it counts as known and is not
    // repeated.
    if (found == m_known.cend())
        return std::nullopt;
    return *found;
}

void ButtonCaptions::load(const QString &value)
{
    if (m_known.contains(value) || m_reading.contains(value))
        return;
    m_reading.insert(value);
    const quint64 generation = m_generation;
    // The answer comes back on a later turn of the event loop: load() is called
    // from property getters, which must not see the change signal.
    auto future = QtConcurrent::run([value] { return Keychain::key(Keychain::Keys::caption(value)); });
    whenReady(future, this, [this, value, generation](const std::optional<QString> &caption) {
        if (generation != m_generation)
            return;
        m_reading.remove(value);
        // A caption stored while the read ran is newer than its answer and must stay.
        if (!m_known.contains(value))
            m_known.insert(value, caption);
        Q_EMIT loaded(value);
    });
}

void ButtonCaptions::store(const QString &value, const QString &caption)
{
    m_known.insert(value, caption);
    m_reading.remove(value);
    (void)QtConcurrent::run([value, caption] { Keychain::set(caption, Keychain::Keys::caption(value)); });
    Q_EMIT loaded(value);
}

// Emptying m_reading lets load() start a new read at once; the raised generation makes an older
// one return before it touches the new entries.
void ButtonCaptions::clear()
{
    m_known.clear();
    m_reading.clear();
    ++m_generation;
}

} // namespace mivora

#include "moc_ButtonCaptions.cpp"
