#include "core/Error.h"

namespace mivora {

Error::Error(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toUtf8())
{
}

Error::~Error() = default;

} // namespace mivora
