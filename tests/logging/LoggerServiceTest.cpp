#include "LoggingSupport.h"

#include "logging/SUILoggerService.h"

using namespace mivora;

// The only test of this program that touches the container: an injected
// scope logger is resolved before anything else.
TEST(SUILoggerService, scopeLoggerResolvedFirstStillGivesOneLoggerPerScope)
{
    const std::shared_ptr<ChatLogger> ui = Container::shared().ui()();
    EXPECT_EQ(Container::shared().ui()(), ui);
    SUILoggerService &service = sharedLoggerService();
    EXPECT_EQ(service.ui.wrappedValue(), ui);
    EXPECT_EQ(SUILoggerService::shared().get(), &service);

    const std::pair<Factory<ChatLogger> (Container::*)(), SUILogScope> keys[] = {
        {&Container::global, SUILogScope::global},     {&Container::ui, SUILogScope::ui},
        {&Container::keychain, SUILogScope::keychain}, {&Container::socket, SUILogScope::socket},
        {&Container::network, SUILogScope::network},
    };
    for (const auto &[key, scope] : keys) {
        const std::shared_ptr<ChatLogger> logger = (Container::shared().*key)()();
        EXPECT_EQ(logger, service.logger(scope));
        EXPECT_EQ(logger->scope(), scope);
        EXPECT_EQ(logger->logs().size(), 1) << "built once: only its first event";
    }
    const auto loggers = service.loggers();
    EXPECT_EQ(loggers[3].wrappedValue(), service.socket.wrappedValue());
}
