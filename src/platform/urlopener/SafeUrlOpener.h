#pragma once

#include "core/Export.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace mivora {

// Where an allowed URL finally goes. GUI thread.
class MIVORA_EXPORT UrlOpenerBackend
{
public:
    virtual ~UrlOpenerBackend();
    // Whether the system took the URL.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop's handler for the scheme (the browser, the mail program, ...); a
// scheme without one is logged at warning on "mivora.urlopener" (scheme only).
class MIVORA_EXPORT DesktopUrlOpenerBackend : public UrlOpenerBackend
{
public:
    bool openUrl(const QUrl &url) override;
};

// Opens nothing: keeps every URL it is given and answers `answer`.
class MIVORA_EXPORT RecordingUrlOpenerBackend : public UrlOpenerBackend
{
public:
    bool openUrl(const QUrl &url) override;

    QList<QUrl> opened;
    bool answer = true;
};

// The one road by which the library hands a URL to the system. Only the
// schemes "http", "https", "mailto", "tel" and the map apps' "comgooglemaps",
// "yandexmaps" and "dgis" pass, compared without regard to case; anything
// else (no URL, a relative one, "file", "javascript", "data", ...) is refused
// and logged at warning on "mivora.urlopener" with its scheme and host only.
// In QML the singleton SafeUrlOpener: SafeUrlOpener.open(url).
// One object for the process; GUI thread only.
class MIVORA_EXPORT SafeUrlOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SafeUrlOpener &shared();
    static SafeUrlOpener *create(QQmlEngine *, QJSEngine *) { return &shared(); }

    static bool isAllowed(const QUrl &url);

    // Whether `url` was allowed and the backend opened it.
    Q_INVOKABLE bool open(const QUrl &url);

    UrlOpenerBackend *backend() const { return m_backend.get(); }
    // Replaces the backend (null: back to the desktop one).
    void setBackend(std::unique_ptr<UrlOpenerBackend> backend);

private:
    SafeUrlOpener();
    std::unique_ptr<UrlOpenerBackend> m_backend;
};

} // namespace mivora
