/*
 * Makes the chat's preset sounds and pairs each with a haptic. bundledSoundOr() picks the sounds,
 * makePresets() hands them to the Feedbacks constructor, and the constructor adds the haptics. The
 * results can be started separately in the background or played in turn by perform().
 */
#include "media/Feedbacks.h"

#include "media/Audio.h"
#include "media/Feedbacks_p.h"
#include "media/HapticStyle.h"

#include <QCoreApplication>

namespace mivora {

namespace {

std::shared_ptr<Feedbacks> makePresets()
{
    return std::make_shared<Feedbacks>(AnyFeedback::newMessage(), AnyFeedback::tap());
}

// Takes both feedbacks by value, so the sequence can finish even if the Feedbacks object is
// destroyed meanwhile. `second` is not started until `first` has completed.
QCoro::Task<> playInTurn(AnyFeedback first, AnyFeedback second, CancellationToken token)
{
    QCoro::Task<> playing = first.perform(token);
    co_await std::move(playing);
    QCoro::Task<> then = second.perform(token);
    co_await std::move(then);
}

} // namespace

AnyFeedback bundledSoundOr(const QString &name, SystemSound fallback)
{
    return AnyFeedback::audio(Audio::customNamed(name).value_or(Audio::system(fallback)));
}

const AnyFeedback &AnyFeedback::newMessage()
{
    // A local static is initialised once even if several threads arrive together, and the bundle
    // is not searched again.
    static const AnyFeedback feedback
        = bundledSoundOr(QStringLiteral("alert.wav"), SystemSound::receivedMessage);
    return feedback;
}

const AnyFeedback &AnyFeedback::tap()
{
    static const AnyFeedback feedback = bundledSoundOr(QStringLiteral("tap.wav"), SystemSound::tink);
    return feedback;
}

Feedbacks::Feedbacks(AnyFeedback newMessage, AnyFeedback onSend)
    : m_newMessage(
        newMessage.combined(AnyFeedback::haptic(HapticStyle::notification(NotificationStyle::success))))
    , m_onSend(onSend.combined(AnyFeedback::haptic(HapticStyle::impact(ImpactStyle::soft, 0.666))))
{
    // The first use may come from another thread, which would then own this QObject. It can be
    // moved here because the call comes from its current thread.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<Feedbacks> Feedbacks::defaultFeedbacks()
{
    // The pointer is on the heap and never deleted, so static destruction at exit does not release
    // the object.
    static auto *feedbacks = new std::shared_ptr<Feedbacks>(makePresets());
    return *feedbacks;
}

std::shared_ptr<Feedbacks> Feedbacks::shared()
{
    static auto *feedbacks = new std::shared_ptr<Feedbacks>(makePresets());
    return *feedbacks;
}

void Feedbacks::performNewMessage() const
{
    detail::startFeedback(m_newMessage);
}

void Feedbacks::performOnSend() const
{
    detail::startFeedback(m_onSend);
}

QCoro::Task<> Feedbacks::perform(CancellationToken token) const
{
    return playInTurn(m_newMessage, m_onSend, std::move(token));
}

Factory<Feedbacks> keys::feedbacks(Container &container)
{
    return container.makeFactory<Feedbacks>(__func__, [] { return Feedbacks::shared(); }).singleton();
}

} // namespace mivora

#include "moc_Feedbacks.cpp"
