#pragma once

#include "core/Export.h"
#include "media/AnyFeedback.h"

#include <QObject>

#include <memory>

namespace mivora {

// The chat's feedbacks: one for a new message, one for sending. Screens take
// it from the container's feedbacks registration.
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

} // namespace mivora
