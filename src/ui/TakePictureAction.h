#pragma once

#include "core/Export.h"

#include <QJSValue>
#include <QMetaType>

#include <functional>
#include <memory>

namespace mivora {

// The camera screen's capture action as the views inside it see it
// (Environment.takePicture): calling it starts the handler and returns.
// The default action does nothing. GUI thread.
class MIVORA_EXPORT TakePictureAction
{
public:
    TakePictureAction() = default;
    explicit TakePictureAction(std::function<void()> handler)
        : m_handler(std::make_shared<const std::function<void()>>(std::move(handler)))
    { }
    // An action that calls a QML function.
    static TakePictureAction fromScript(const QJSValue &function);

    void operator()() const
    {
        if (m_handler && *m_handler)
            (*m_handler)();
    }

    // Copies of one action are equal; two default actions are equal.
    bool operator==(const TakePictureAction &other) const { return m_handler == other.m_handler; }

private:
    std::shared_ptr<const std::function<void()>> m_handler;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::TakePictureAction)
