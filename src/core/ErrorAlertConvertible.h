#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// An error a screen can show as an alert: a title, a message and the text of
// its one button, shown as they are (not looked up as localisation keys).
// Alert-capable errors derive from Error and from this interface.
class MIVORA_EXPORT ErrorAlertConvertible
{
public:
    virtual ~ErrorAlertConvertible();

    virtual QString errorTitle() const = 0;
    virtual QString errorMessage() const = 0;
    virtual QString errorButtonText() const = 0;

protected:
    ErrorAlertConvertible() = default;
    ErrorAlertConvertible(const ErrorAlertConvertible &) = default;
    ErrorAlertConvertible &operator=(const ErrorAlertConvertible &) = default;
};

} // namespace mivora
