#pragma once

#include "core/Export.h"

#include <QJSValue>
#include <QMetaType>

#include <functional>

namespace mivora {

// The camera screen's capture action as the views inside it see it
// (Environment.takePicture): calling it starts the handler and returns.
// The default action does nothing. GUI thread.
class MIVORA_EXPORT TakePictureAction
{
public:
    TakePictureAction() = default;
    explicit TakePictureAction(std::function<void()> handler)
        : m_handler(std::move(handler))
    { }
    // An action that calls a QML function.
    static TakePictureAction fromScript(const QJSValue &function);

    void operator()() const
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::TakePictureAction)
