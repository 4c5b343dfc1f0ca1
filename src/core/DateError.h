#pragma once

#include "core/Error.h"

namespace mivora {

// Thrown by the throwing date parser (dates::fromString).
class MIVORA_EXPORT DateError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        valueNotFound, // no text or no pattern was given
        invalidFormat, // the text matched none of the patterns tried
    };

    explicit DateError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace mivora
