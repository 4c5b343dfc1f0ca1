#pragma once

#include "core/CollectionDifference.h"
#include "core/Collections.h"
#include "core/ElementAccess.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace mivora {

// An ordered list of messages (any element whose object has a text `mid`,
// usually a shared pointer to one) with an index from mid to positions, so that
// finding, merging and removing by mid cost no scan of the list. An insert
// before the end records its own position and leaves the later ones short by
// one: a read finds each element a few places on from where it was recorded,
// and only after many such inserts renumbers the positions from the first of
// them, in one pass (a history arriving out of date order, with reads between
// its inserts, costs no pass per insert). The objects
// are shared with other holders: a merge changes them in place, and every
// holder sees it. Not thread-safe: one thread (the GUI thread) at a time.
template<HasMid T> class MessageList
{
public:
    MessageList() = default;
    explicit MessageList(QList<T> items)
        : m_items(std::move(items))
    {
        rebuildIndex();
    }

    const QList<T> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const T &at(qsizetype i) const { return m_items.at(i); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    bool contains(const QString &mid) const { return m_index.contains(mid); }
    // Positions of the elements with `mid`, ascending.
    QList<qsizetype> indexesOf(const QString &mid) const
    {
        if (m_moved > maxMoved)
            renumber();
        const auto found = m_index.constFind(mid);
        if (found == m_index.cend())
            return {};
        if (m_moved == 0)
            return *found;
        if (std::optional<QList<qsizetype>> positions = located(mid, *found))
            return *std::move(positions);
        renumber();
        return m_index.value(mid);
    }

    void append(T element)
    {
        m_index[midOf(element)].append(m_items.size());
        m_items.append(std::move(element));
    }

    // Inserts at `i` (0 to size()); the elements from `i` on move one place up.
    void insert(qsizetype i, T element)
    {
        if (i >= m_items.size()) {
            append(std::move(element));
            return;
        }
        // Its own position is right; those from `i` on are now one short (see located()).
        m_index[midOf(element)].append(i);
        m_items.insert(i, std::move(element));
        m_renumberFrom = std::min(m_renumberFrom, i);
        ++m_moved;
    }

    // Replaces the whole list.
    void assign(QList<T> items)
    {
        m_items = std::move(items);
        rebuildIndex();
    }

    // Merges `received` into every element with its mid, in place and at its
    // position: the element becomes `merge(element, received)` (by default the
    // object's own `update(with)`, which changes and returns the held object).
    // Nothing is added when no element has that mid. Returns the change: one
    // removal and one insertion at each position whose element is no longer
    // equal to what it was, so nothing for merges into shared objects.
    CollectionDifference<T> update(const T &received)
    {
        return update(received, [](T &element, const T &message) -> T {
            elementObject(element).update(elementObject(message));
            return element;
        });
    }

    template<typename Merge> CollectionDifference<T> update(const T &received, Merge merge)
    {
        CollectionDifference<T> changes;
        const QList<qsizetype> positions = indexesOf(midOf(received));
        for (const qsizetype i : positions) {
            T before = m_items[i];
            T after = merge(m_items[i], received);
            if (!sameElement(before, after)) {
                changes.removals.append({i, std::move(before)});
                changes.insertions.append({i, after});
            }
            m_items[i] = std::move(after);
        }
        return changes;
    }

    // Removes every element with the mid of `message`; returns one removal per
    // element dropped, at its old position.
    CollectionDifference<T> remove(const T &message) { return remove(midOf(message)); }

    CollectionDifference<T> remove(const QString &mid)
    {
        CollectionDifference<T> changes;
        if (!contains(mid))
            return changes;
        const QList<qsizetype> positions = indexesOf(mid);
        for (const qsizetype i : positions)
            changes.removals.append({i, m_items[i]});
        for (auto p = positions.crbegin(); p != positions.crend(); ++p)
            m_items.removeAt(*p);
        rebuildIndex();
        return changes;
    }

    // Drops repeated elements: of equal elements (the objects' ==; equal
    // elements share a mid) the first keeps its place and takes the value of
    // the last one.
    void unique()
    {
        QList<T> result;
        result.reserve(m_items.size());
        QHash<QString, QList<qsizetype>> kept;
        for (const T &element : std::as_const(m_items)) {
            QList<qsizetype> &same = kept[midOf(element)];
            const auto match = std::find_if(
                same.cbegin(), same.cend(), [&](qsizetype k) { return sameElement(result[k], element); });
            if (match != same.cend()) {
                result[*match] = element;
            } else {
                same.append(result.size());
                result.append(element);
            }
        }
        m_items = std::move(result);
        rebuildIndex();
    }

    // Stable sort by `less`.
    template<typename Less> void sort(Less less)
    {
        std::stable_sort(m_items.begin(), m_items.end(), less);
        rebuildIndex();
    }

    // The element at `i`, or nothing outside the list.
    std::optional<T> value(qsizetype i) const
    {
        if (i < 0 || i >= m_items.size())
            return std::nullopt;
        return m_items[i];
    }

    // Guarded write at `i`: a value replaces the element, nothing removes it;
    // outside the list nothing changes and "There is NO value for index: <i>" is
    // printed (in quotes) to standard output.
    void setValue(qsizetype i, const std::optional<T> &element)
    {
        if (i < 0 || i >= m_items.size()) {
            printMissingIndex(i);
            return;
        }
        if (element)
            m_items[i] = *element;
        else
            m_items.removeAt(i);
        rebuildIndex();
    }

private:
    // Every recorded position is at most m_moved places short of its element's
    // (each insert before the end moves an element one place at most), and the
    // order of the elements with one mid is kept: the k-th smallest recorded
    // position belongs to the k-th element with the mid, which is the first
    // with it from there (or past the one before). Nothing when an element is
    // not where that says.
    std::optional<QList<qsizetype>> located(const QString &mid, QList<qsizetype> positions) const
    {
        std::sort(positions.begin(), positions.end());
        qsizetype next = 0;
        for (qsizetype &position : positions) {
            qsizetype i = std::max(position, next);
            const qsizetype last = std::min(position + m_moved, m_items.size() - 1);
            while (i <= last && midOf(m_items[i]) != mid)
                ++i;
            if (i > last)
                return std::nullopt;
            position = i;
            next = i + 1;
        }
        return positions;
    }

    // The positions from the first insert before the end on: those before it
    // are right, those after it may be short.
    void renumber() const
    {
        const qsizetype from = std::exchange(m_renumberFrom, noRenumber);
        m_moved = 0;
        if (from >= m_items.size())
            return;
        // One look-up per element: every mid of the list has its entry already,
        // so finding them adds none and the entries stay where they are.
        std::vector<QList<qsizetype> *> entries;
        entries.reserve(std::size_t(m_items.size() - from));
        for (qsizetype i = from; i < m_items.size(); ++i) {
            const auto entry = m_index.find(midOf(m_items[i]));
            if (entry == m_index.end())
                break;
            entry->removeIf([from](qsizetype p) { return p >= from; });
            entries.push_back(&*entry);
        }
        if (qsizetype(entries.size()) == m_items.size() - from) {
            for (qsizetype i = from; i < m_items.size(); ++i)
                entries[std::size_t(i - from)]->append(i);
            return;
        }
        for (qsizetype i = from; i < m_items.size(); ++i)
            m_index[midOf(m_items[i])].removeIf([from](qsizetype p) { return p >= from; });
        for (qsizetype i = from; i < m_items.size(); ++i)
            m_index[midOf(m_items[i])].append(i);
    }

    void rebuildIndex()
    {
        m_renumberFrom = noRenumber;
        m_moved = 0;
        m_index.clear();
        m_index.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_index[midOf(m_items[i])].append(i);
    }

    QList<T> m_items;
    static constexpr qsizetype noRenumber = std::numeric_limits<qsizetype>::max();
    mutable QHash<QString, QList<qsizetype>> m_index;
    // The first position whose index entries may be short (see insert()).
    mutable qsizetype m_renumberFrom = noRenumber;
    // Inserts before the end since the positions were last all right; past
    // maxMoved a read renumbers rather than looks that far for each element.
    mutable qsizetype m_moved = 0;
    static constexpr qsizetype maxMoved = 64;
};

} // namespace mivora
