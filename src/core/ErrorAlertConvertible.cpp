/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "core/ErrorAlertConvertible.h"

namespace mivora {

ErrorAlertConvertible::~ErrorAlertConvertible() = default;

} // namespace mivora
