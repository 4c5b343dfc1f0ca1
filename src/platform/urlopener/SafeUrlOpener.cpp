/*
 * Checks a URL's scheme against a fixed list before a replaceable backend gets it. open() is the
 * step that joins the two: isAllowed() decides, then the backend's answer becomes the result. The
 * constructor and setBackend() keep a backend installed at all times, so open() uses it without a
 * null check.
 */
#include "platform/urlopener/SafeUrlOpener.h"

#include "core/LoggingCategories.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QQmlEngine>

namespace mivora {

UrlOpenerBackend::~UrlOpenerBackend() = default;

bool DesktopUrlOpenerBackend::openUrl(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    // A map app's or the phone's scheme often has no handler on a desktop.
    qCWarning(lcUrlOpener) << "No handler opened a URL with scheme" << url.scheme();
    return false;
}

bool RecordingUrlOpenerBackend::openUrl(const QUrl &url)
{
    // The URL is recorded even when `answer` is false, so a simulated failure still shows what was
    // asked.
    opened.append(url);
    return answer;
}

SafeUrlOpener &SafeUrlOpener::shared()
{
    static SafeUrlOpener *instance = [] {
        auto *opener = new SafeUrlOpener;
        // create() hands this object to QML; without explicit C++ ownership the engine could
        // delete an object that the rest of the process still uses.
        QQmlEngine::setObjectOwnership(opener, QQmlEngine::CppOwnership);
        if (QCoreApplication *app = QCoreApplication::instance())
            opener->moveToThread(app->thread());
        return opener;
    }();
    return *instance;
}

SafeUrlOpener::SafeUrlOpener()
{
    setBackend(nullptr);
}

bool SafeUrlOpener::isAllowed(const QUrl &url)
{
    static const QLatin1String allowed[] = {
        QLatin1String("http"),
        QLatin1String("https"),
        QLatin1String("mailto"),
        QLatin1String("tel"),
        QLatin1String("comgooglemaps"),
        QLatin1String("yandexmaps"),
        QLatin1String("dgis"),
    };
    // A relative URL has no scheme to compare, so it is refused before the list is read.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme();
    for (QLatin1String each : allowed) {
        if (scheme.compare(each, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SafeUrlOpener::open(const QUrl &url)
{
    if (!isAllowed(url)) {
        // Never the path or query: they may carry tokens.
        qCWarning(lcUrlOpener) << "Refused to open a URL with scheme" << url.scheme() << "and host"
                               << url.host();
        return false;
    }
    return m_backend->openUrl(url);
}

void SafeUrlOpener::setBackend(std::unique_ptr<UrlOpenerBackend> backend)
{
    // Null selects the desktop backend, which preserves the rule that `m_backend` is never null.
    m_backend = backend ? std::move(backend) : std::make_unique<DesktopUrlOpenerBackend>();
}

} // namespace mivora

#include "moc_SafeUrlOpener.cpp"
