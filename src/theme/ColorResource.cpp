/*
 * Stores the name and bundle; nothing is looked up here.
 */
#include "theme/ColorResource.h"

#include <utility>

namespace mivora {

ColorResource::ColorResource(QString name, Bundle bundle)
    : m_name(std::move(name))
    , m_bundle(std::move(bundle))
{ }

} // namespace mivora
