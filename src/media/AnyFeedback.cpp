/*
 * Makes each of two preset sounds once, on first use, and hands out references that stay valid
 * until exit.
 */
#include "media/AnyFeedback.h"

namespace mivora {

AnyFeedback::AnyFeedback(QString soundName)
    : soundName_(std::move(soundName))
{
}

const AnyFeedback &AnyFeedback::newMessage()
{
    static const AnyFeedback feedback(QStringLiteral("alert.wav"));
    return feedback;
}

const AnyFeedback &AnyFeedback::tap()
{
    static const AnyFeedback feedback(QStringLiteral("tap.wav"));
    return feedback;
}

} // namespace mivora
