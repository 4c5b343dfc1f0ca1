#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "media/Feedback.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// The chat's two feedbacks: `newMessage` (the given sound together with the
// success notification haptic) and `onSend` (the given sound together with a
// soft impact of intensity 0.666). The screens take it from the container
// (keys::feedbacks). GUI thread, except where said.
class MIVORA_EXPORT Feedbacks : public QObject, public Feedback
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feedbacks come from the container or Media.feedbacks")

public:
    // `newMessage` and `onSend` are the sounds; the haptics are added here.
    Feedbacks(AnyFeedback newMessage, AnyFeedback onSend);

    // Two distinct objects of the same make-up (AnyFeedback::newMessage(),
    // AnyFeedback::tap()), each created once, on first use (any thread).
    // defaultFeedbacks() is the one the container hands out and the
    // environment's default.
    static std::shared_ptr<Feedbacks> defaultFeedbacks();
    static std::shared_ptr<Feedbacks> shared();

    const AnyFeedback &newMessage() const { return m_newMessage; }
    const AnyFeedback &onSend() const { return m_onSend; }

    // Start the feedback in the background (on the GUI thread, later) and
    // return at once.
    Q_INVOKABLE void performNewMessage() const;
    Q_INVOKABLE void performOnSend() const;

    // Plays newMessage, then onSend once it has completed.
    QCoro::Task<> perform(CancellationToken token) const override;

private:
    AnyFeedback m_newMessage;
    AnyFeedback m_onSend;
};

namespace keys {
// The chat's sound and haptic feedbacks (singleton).
MIVORA_EXPORT Factory<Feedbacks> feedbacks(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
