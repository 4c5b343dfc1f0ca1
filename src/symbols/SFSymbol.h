#pragma once

#include "core/Export.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <iterator>
#include <optional>

namespace mivora {

// A system symbol, named by a typed case instead of free text. The catalogue
// is a fixed table of 4,710 names in five groups by the platform version that
// introduced them (see PlatformVersion); a case is its index in that table.
// Views draw a symbol by its name (SymbolImage in QML).
//
// A plain value: every function may be called from any thread.
class MIVORA_EXPORT SFSymbol
{
public:
    // One enumerator per name: "doc.fill" is docFill, "0.circle" is
    // number0Circle; names that are C++ keywords end in "_" (case_, return_).
    // clang-format off
    enum Case : std::uint16_t {
#include "symbols/SFSymbolCases.inc"
    };
    // clang-format on
    static constexpr int count = 4710;

    class AllCases;

    constexpr SFSymbol(Case c) noexcept
        : m_case(c)
    { }

    constexpr Case value() const noexcept
    {
        return m_case;
    }
    constexpr int index() const noexcept
    {
        return m_case;
    }

    // The case at a table index, or none outside 0..count-1. No version test.
    static std::optional<SFSymbol> fromIndex(int index);

    // The case whose name equals text exactly (case-sensitive, no trimming);
    // none when no name matches or when the running platform version does not
    // offer that case yet.
    static std::optional<SFSymbol> fromRawValue(QStringView text);

    // The symbol's name ("doc.fill"); available for every case on every version.
    QString rawValue() const;
    QString name() const
    {
        return rawValue();
    }

    // The cases the running platform version offers, in table order: a view
    // over the static table, valid for the version at the time of the call.
    static AllCases allCases();

    // The document symbol for a file, chosen by the lower-cased extension of
    // the URL's last path component; folderBadgeQuestionmark for any other.
    static SFSymbol symbolForFileUrl(const QUrl &url);

    // The offered case whose name is nearest to text by edit distance (each
    // insertion, deletion or substitution of a character costs 1; characters
    // are grapheme clusters, compared exactly); the earliest case in table
    // order wins a tie. None for an empty text. Results are memoised per text.
    static std::optional<SFSymbol> findSymbol(const QString &text);

    friend constexpr bool operator==(SFSymbol a, SFSymbol b) noexcept = default;

private:
    Case m_case;
};

// Hashes as the symbol's name hashes.
MIVORA_EXPORT size_t qHash(SFSymbol symbol, size_t seed = 0) noexcept;

// The first `size()` cases of the table.
class SFSymbol::AllCases
{
public:
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SFSymbol;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SFSymbol;

        constexpr iterator() = default;
        constexpr explicit iterator(int index)
            : m_index(index)
        { }
        constexpr SFSymbol operator*() const { return SFSymbol(Case(m_index)); }
        constexpr iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        constexpr iterator operator++(int)
        {
            iterator old = *this;
            ++m_index;
            return old;
        }
        friend constexpr bool operator==(iterator, iterator) = default;

    private:
        int m_index = 0;
    };

    constexpr explicit AllCases(int size)
        : m_size(size)
    { }
    constexpr int size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr iterator begin() const { return iterator(0); }
    constexpr iterator end() const { return iterator(m_size); }
    // Precondition: 0 <= i < size().
    constexpr SFSymbol operator[](int i) const { return SFSymbol(Case(i)); }
    constexpr SFSymbol front() const { return SFSymbol(Case(0)); }
    constexpr SFSymbol back() const { return SFSymbol(Case(m_size - 1)); }

private:
    int m_size;
};

} // namespace mivora
