#pragma once

#include "core/Export.h"

#include <QUrl>

#include <optional>

namespace mivora {

// Anything that yields the URL of a REST call; nothing when the URL cannot be
// built (the request is then refused).
class MIVORA_EXPORT URLGenerator
{
public:
    virtual ~URLGenerator();
    virtual std::optional<QUrl> url() const = 0;

protected:
    URLGenerator() = default;
    URLGenerator(const URLGenerator &) = default;
    URLGenerator &operator=(const URLGenerator &) = default;
};

// A ready URL (or none).
class MIVORA_EXPORT PlainURL : public URLGenerator
{
public:
    PlainURL() = default;
    explicit PlainURL(std::optional<QUrl> url)
        : m_url(std::move(url))
    { }

    std::optional<QUrl> url() const override { return m_url; }
    void setUrl(std::optional<QUrl> url) { m_url = std::move(url); }

private:
    std::optional<QUrl> m_url;
};

} // namespace mivora
