#pragma once

#include <QSharedData>

#include <optional>
#include <utility>

namespace mivora {

// An optional value kept in one immutable heap block that copies share: a copy
// costs a reference count, an absent value nothing, and the holder one pointer.
// The value is read only; assigning a value replaces the block, so changing a
// copy never changes the original (copy on write). Copies on several threads
// are safe as shared_ptr copies are. For members that most holders leave absent
// or that copies of one holder keep unchanged.
template<class T> class SharedOptional
{
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) { } // NOLINT: implicit, as for std::optional
    explicit SharedOptional(T value)
        : d_(new Block(std::move(value)))
    { }
    explicit SharedOptional(std::optional<T> value)
    {
        if (value)
            d_ = new Block(std::move(*value));
    }

    SharedOptional &operator=(std::nullopt_t)
    {
        d_.reset();
        return *this;
    }
    SharedOptional &operator=(T value)
    {
        d_ = new Block(std::move(value));
        return *this;
    }
    SharedOptional &operator=(std::optional<T> value)
    {
        return *this = SharedOptional(std::move(value));
    }

    bool has_value() const { return bool(d_); }
    explicit operator bool() const { return bool(d_); }
    const T &operator*() const { return d_->value; }
    const T *operator->() const { return &d_->value; }
    template<class U> T value_or(U &&otherwise) const
    {
        return d_ ? d_->value : T(std::forward<U>(otherwise));
    }
    void reset() { d_.reset(); }

    // The value as a standard optional (a copy of it).
    std::optional<T> optional() const { return d_ ? std::optional<T>(d_->value) : std::nullopt; }
    operator std::optional<T>() const { return optional(); } // NOLINT: implicit, reads as one

    // Equal when both are absent or both hold equal values.
    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.d_ == b.d_)
            return true;
        return a.d_ && b.d_ && a.d_->value == b.d_->value;
    }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        return a.d_ ? b && a.d_->value == *b : !b;
    }
    friend bool operator==(const SharedOptional &a, std::nullopt_t) { return !a.d_; }

private:
    struct Block : QSharedData
    {
        explicit Block(T held)
            : value(std::move(held))
        { }
        const T value;
    };
    QExplicitlySharedDataPointer<const Block> d_;
};

} // namespace mivora
