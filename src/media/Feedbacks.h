#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "media/AnyFeedback.h"

#include <QObject>

#include <memory>

namespace mivora {

// Placeholder until the media subsystem lands: the chat's two feedbacks, one
// for a new message, one for sending, which nothing plays yet.
class MIVORA_EXPORT Feedbacks : public QObject
{
    Q_OBJECT

public:
    Feedbacks(AnyFeedback newMessage, AnyFeedback onSend);

    // Two distinct objects of the same make-up (AnyFeedback::newMessage(),
    // AnyFeedback::tap()), each created once, on first use (any thread).
    // defaultFeedbacks() is the one the container hands out.
    static std::shared_ptr<Feedbacks> defaultFeedbacks();
    static std::shared_ptr<Feedbacks> shared();

    const AnyFeedback &newMessage() const { return newMessage_; }
    const AnyFeedback &onSend() const { return onSend_; }

private:
    AnyFeedback newMessage_;
    AnyFeedback onSend_;
};

namespace keys {
// The chat's sound and haptic feedbacks (singleton).
MIVORA_EXPORT Factory<Feedbacks> feedbacks(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
