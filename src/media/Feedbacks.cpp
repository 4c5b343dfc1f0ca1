#include "media/Feedbacks.h"

#include <QCoreApplication>

namespace mivora {

Feedbacks::Feedbacks(AnyFeedback newMessage, AnyFeedback onSend)
    : newMessage_(std::move(newMessage))
    , onSend_(std::move(onSend))
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<Feedbacks> Feedbacks::defaultFeedbacks()
{
    static auto *feedbacks
        = new std::shared_ptr<Feedbacks>(std::make_shared<Feedbacks>(AnyFeedback::newMessage(), AnyFeedback::tap()));
    return *feedbacks;
}

std::shared_ptr<Feedbacks> Feedbacks::shared()
{
    static auto *feedbacks
        = new std::shared_ptr<Feedbacks>(std::make_shared<Feedbacks>(AnyFeedback::newMessage(), AnyFeedback::tap()));
    return *feedbacks;
}

Factory<Feedbacks> keys::feedbacks(Container &container)
{
    return container.makeFactory<Feedbacks>(__func__, [] { return Feedbacks::shared(); }).singleton();
}

} // namespace mivora

#include "moc_Feedbacks.cpp"
