#include "network/LinkerService.h"

#include <QCoreApplication>

namespace mivora {

LinkerService::LinkerService()
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<LinkerService> LinkerService::shared()
{
    static auto *service = new std::shared_ptr<LinkerService>(new LinkerService);
    return *service;
}

Factory<LinkerService> keys::linkerService(Container &container)
{
    return container.makeFactory<LinkerService>(__func__, [] { return LinkerService::shared(); }).singleton();
}

} // namespace mivora
