/*
 * Makes the UTF-8 text once, at construction, so what() can return a pointer into it.
 */
#include "core/Error.h"

namespace mivora {

Error::Error(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toUtf8())
{
}

Error::~Error() = default;

QString Error::quoted(const std::optional<QString> &text)
{
    return text ? u'"' + *text + u'"' : QStringLiteral("nil");
}

} // namespace mivora
