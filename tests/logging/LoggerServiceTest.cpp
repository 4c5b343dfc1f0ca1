/*
 * Checks that the container's keys, the wrapped fields of the shared service and its lookup by
 * scope hand out the same logger object for a scope. The ui key is resolved before the service is
 * touched, and the later pointer comparisons lean on that order.
 */
#include "LoggingSupport.h"

#include "logging/SUILoggerService.h"

using namespace mivora;

// The only test of this program that touches the container: an injected
// scope logger is resolved before anything else.
TEST(SUILoggerService, scopeLoggerResolvedFirstStillGivesOneLoggerPerScope)
{
    const std::shared_ptr<ChatLogger> ui = keys::ui()();
    EXPECT_EQ(keys::ui()(), ui);
    SUILoggerService &service = sharedLoggerService();
    EXPECT_EQ(service.ui.wrappedValue(), ui);
    EXPECT_EQ(SUILoggerService::shared().get(), &service);

    const std::pair<Factory<ChatLogger> (*)(Container &), SUILogScope> scopeKeys[] = {
        {&keys::global, SUILogScope::global},
        {&keys::ui, SUILogScope::ui},
        {&keys::keychain, SUILogScope::keychain},
        {&keys::socket, SUILogScope::socket},
        {&keys::network, SUILogScope::network},
    };
    for (const auto &[key, scope] : scopeKeys) {
        const std::shared_ptr<ChatLogger> logger = key(Container::shared())();
        EXPECT_EQ(logger, service.logger(scope));
        EXPECT_EQ(logger->scope(), scope);
        // A logger built twice would break the pointer check above.
        EXPECT_EQ(logger->logs().size(), 1) << "built once: only its first event";
    }
    // Index 3 is socket, counted from zero as in the table above.
    const auto loggers = service.loggers();
    EXPECT_EQ(loggers[3].wrappedValue(), service.socket.wrappedValue());
}
