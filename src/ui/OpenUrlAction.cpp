/*
 * Decides who opens a link. An action holds either no handler, and then the URL goes straight to
 * SafeUrlOpener, or one stored callable whose result ends the matter or passes the URL on. QML
 * functions are wrapped into the same kind of callable, so a call takes one path for both; only
 * comparison tells them apart.
 */
#include "ui/OpenUrlAction.h"

#include "core/LoggingCategories.h"
#include "platform/urlopener/SafeUrlOpener.h"
#include "ui/SystemPalette.h"

#include <QGuiApplication>

namespace mivora {

OpenUrlResult OpenUrlResult::systemAction(const QUrl &url)
{
    OpenUrlResult result(Kind::systemAction);
    result.m_url = url;
    return result;
}

OpenUrlResult OpenUrlResult::safari(const QUrl &url)
{
    return safari(url, nullptr);
}

OpenUrlResult OpenUrlResult::safari(const QUrl &url, const std::function<void(SafariConfiguration &)> &configure)
{
    // There is a browser to configure only over an active window.
    const bool presenter
        = QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
    if (presenter && configure) {
        SafariConfiguration configuration;
        configuration.tintColor
            = SystemPalette::colorOf(SystemPalette::Role::accent, SystemPalette::applicationScheme());
        configure(configuration);
    }
    SafeUrlOpener::shared().open(url);
    return handled();
}

OpenUrlResult OpenUrlResults::systemAction(const QUrl &url) const
{
    // An empty URL has to leave the result's URL unset: a stored empty one would win over the
    // original link in the value_or() of OpenUrlAction's call.
    return url.isEmpty() ? OpenUrlResult::systemAction() : OpenUrlResult::systemAction(url);
}

OpenUrlAction::OpenUrlAction(Handler handler)
{
    // An empty function leaves m_handler null, so the action counts as the system's instead of
    // throwing when called.
    if (handler)
        m_handler = std::make_shared<const Handler>(std::move(handler));
}

OpenUrlAction OpenUrlAction::fromScript(const QJSValue &function)
{
    OpenUrlAction action([function](const QUrl &url) {
        // call() is not const but the captured function is, hence the copy.
        const QJSValue answer = QJSValue(function).call({QJSValue(url.toString())});
        if (answer.isError()) {
            qCWarning(lcCore) << "The link handler failed:" << answer.toString();
            return OpenUrlResult::discarded();
        }
        const QVariant value = answer.toVariant();
        if (value.metaType() == QMetaType::fromType<OpenUrlResult>())
            return value.value<OpenUrlResult>();
        // Even a script that returns false or nothing lands here; refusing takes an explicit
        // `discarded` result.
        return OpenUrlResult::handled();
    });
    action.m_script = function;
    return action;
}

bool OpenUrlAction::operator()(const QUrl &url) const
{
    if (!m_handler)
        return SafeUrlOpener::shared().open(url);
    const OpenUrlResult result = (*m_handler)(url);
    switch (result.kind()) {
    case OpenUrlResult::Kind::handled:
        return true;
    case OpenUrlResult::Kind::discarded:
        return false;
    case OpenUrlResult::Kind::systemAction:
        break;
    }
    return SafeUrlOpener::shared().open(result.url().value_or(url));
}

bool OpenUrlAction::operator==(const OpenUrlAction &other) const
{
    // Each fromScript() call allocates its own handler, so pointers would differ for one and the
    // same function.
    if (m_script.isCallable() || other.m_script.isCallable())
        return m_script.strictlyEquals(other.m_script);
    return m_handler == other.m_handler;
}

} // namespace mivora

#include "moc_OpenUrlAction.cpp"
