#pragma once

#include "core/Export.h"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

class OpenUrlResult;

// How an in-app browser would show a link. Here links leave for the desktop's
// browser, so the fields are kept for the caller but change nothing.
class MIVORA_EXPORT SafariConfiguration
{
public:
    enum class DismissStyle { done, close, cancel };
    enum class PresentationStyle { automatic, sheet, fullScreenCover };

    bool prefersReader = false;
    bool barCollapsingEnabled = true;
    DismissStyle dismissStyle = DismissStyle::done;
    QColor tintColor; // the application's accent colour
    PresentationStyle presentationStyle = PresentationStyle::automatic;

private:
    friend class OpenUrlResult;
    SafariConfiguration() = default;
};

// What a link handler did with a URL: took it (`handled`), dropped it
// (`discarded`), or left it to the system (`systemAction`, optionally with
// another URL), which opens it through SafeUrlOpener. In QML the value type
// `openUrlResult`, made through the singleton OpenUrlResults.
class MIVORA_EXPORT OpenUrlResult
{
    Q_GADGET
    QML_VALUE_TYPE(openUrlResult)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(QUrl url READ systemUrl)

public:
    enum class Kind { handled, discarded, systemAction };
    Q_ENUM(Kind)

    OpenUrlResult() = default;

    static OpenUrlResult handled() { return OpenUrlResult(Kind::handled); }
    static OpenUrlResult discarded() { return OpenUrlResult(Kind::discarded); }
    static OpenUrlResult systemAction() { return OpenUrlResult(Kind::systemAction); }
    static OpenUrlResult systemAction(const QUrl &url);

    // The link shown "in the browser": `url` goes out through SafeUrlOpener
    // (refused as it refuses), and the answer is `handled` in every case.
    // `configure` gets the default configuration first, and only when a
    // window of the application is active (otherwise there is nothing to
    // present on). GUI thread.
    static OpenUrlResult safari(const QUrl &url);
    static OpenUrlResult safari(const QUrl &url, const std::function<void(SafariConfiguration &)> &configure);

    Kind kind() const { return m_kind; }
    // The URL a system action opens instead of the one given.
    std::optional<QUrl> url() const { return m_url; }

    bool operator==(const OpenUrlResult &) const = default;

private:
    explicit OpenUrlResult(Kind kind)
        : m_kind(kind)
    { }
    QUrl systemUrl() const { return m_url.value_or(QUrl()); }

    Kind m_kind = Kind::handled;
    std::optional<QUrl> m_url;
};

// The results in QML: return OpenUrlResults.safari(url) from a link handler.
class MIVORA_EXPORT OpenUrlResults : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE mivora::OpenUrlResult handled() const { return OpenUrlResult::handled(); }
    Q_INVOKABLE mivora::OpenUrlResult discarded() const { return OpenUrlResult::discarded(); }
    // An empty URL: the one given.
    Q_INVOKABLE mivora::OpenUrlResult systemAction(const QUrl &url = QUrl()) const;
    Q_INVOKABLE mivora::OpenUrlResult safari(const QUrl &url) const { return OpenUrlResult::safari(url); }
};

// The environment's way to open a link (Environment.openUrl): a handler that
// says what it did, or, by default, the system's (SafeUrlOpener). Value type;
// copies share the handler. GUI thread.
class MIVORA_EXPORT OpenUrlAction
{
public:
    using Handler = std::function<OpenUrlResult(const QUrl &url)>;

    // The system's action.
    OpenUrlAction() = default;
    explicit OpenUrlAction(Handler handler);
    // A QML function taking the URL (as text); what it returns counts as
    // `handled` unless it is an openUrlResult.
    static OpenUrlAction fromScript(const QJSValue &function);

    // Hands `url` to the handler and then, for a system action, to
    // SafeUrlOpener. True when the URL was handled or opened.
    bool operator()(const QUrl &url) const;

    bool isSystemAction() const { return !m_handler; }

    // The same handler (for a QML function: the same function).
    bool operator==(const OpenUrlAction &other) const;

private:
    std::shared_ptr<const Handler> m_handler;
    QJSValue m_script;
};

} // namespace mivora

Q_DECLARE_METATYPE(mivora::OpenUrlAction)
