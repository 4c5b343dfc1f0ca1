/*
 * Wraps a QML function as a capture action; an error it throws ends as a logged warning and is not
 * passed on.
 */
#include "ui/TakePictureAction.h"

#include "core/LoggingCategories.h"

namespace mivora {

TakePictureAction TakePictureAction::fromScript(const QJSValue &function)
{
    return TakePictureAction([function] {
        const QJSValue answer = QJSValue(function).call();
        if (answer.isError())
            qCWarning(lcCore) << "The capture action failed:" << answer.toString();
    });
}

} // namespace mivora
