#pragma once

#include "core/Export.h"
#include "network/LinkerRecords.h"
#include "network/URLGenerator.h"

#include <QString>
#include <QUrl>

#include <boost/json/object.hpp>

#include <optional>
#include <variant>

namespace mivora {

// One linker endpoint with the record it carries, as the URL of its call under
// the REST base:
//   status    linking/status                              (POST, ProfileBody)
//   welcome   widget/chat/welcome?userId&companyId        (GET)
//   invite    linking/invite                              (POST, InviteBody)
//   threads   threads/<ownerId>?algorithm                 (GET)
//   sessions  sessions/<userId>?ownerId=<clientKey>&algorithm, always in this order (GET)
//   profile   user/get                                    (POST, ProfileBody)
//   settings  widget/v3/settings/<clientKey>?clientKey&type (GET)
// A path parameter is exactly one path segment (its "/", "?", "#" are
// percent-encoded); query names and values are percent-encoded ("&", "+",
// "=" included). The query items of welcome, threads and settings come from
// the record's JSON form in field order, "ownerId" left out. A plain value;
// any thread.
class MIVORA_EXPORT LinkerAPI : public URLGenerator
{
public:
    enum class Case { status, welcome, invite, threads, sessions, profile, settings };
    using Record = std::variant<ProfileBody, WelcomeQuery, InviteBody, ThreadsQuery, SessionsQuery,
        WidgetSettingsQuery>;

    static LinkerAPI status(ProfileBody body) { return LinkerAPI(Case::status, std::move(body)); }
    static LinkerAPI welcome(WelcomeQuery query) { return LinkerAPI(Case::welcome, std::move(query)); }
    static LinkerAPI invite(InviteBody body) { return LinkerAPI(Case::invite, std::move(body)); }
    static LinkerAPI threads(ThreadsQuery query) { return LinkerAPI(Case::threads, std::move(query)); }
    static LinkerAPI sessions(SessionsQuery query) { return LinkerAPI(Case::sessions, std::move(query)); }
    static LinkerAPI profile(ProfileBody body) { return LinkerAPI(Case::profile, std::move(body)); }
    static LinkerAPI settings(WidgetSettingsQuery query)
    {
        return LinkerAPI(Case::settings, std::move(query));
    }

    Case case_() const { return m_case; }
    const Record &record() const { return m_record; }
    // The fixed path of the case ("widget/v3/settings/", "threads", …).
    QString path() const;

    // The URL under BaseURL::default_(), assembled anew on every call.
    std::optional<QUrl> url() const override;
    // The URL under `restBase` (a base ending in "/"). Nothing when a path
    // parameter is "." or "..", or when no URL can be built.
    std::optional<QUrl> url(const QUrl &restBase) const;
    // The URL's full text; nothing when there is no URL.
    std::optional<QString> absoluteString() const;

    // The record's JSON form (key to value); throws EncodingError when the
    // record cannot be written.
    boost::json::object dictionary() const;
    // The case with its record, for log lines: "invite(body: [\"wId\": …])".
    QString debugDescription() const;

private:
    LinkerAPI(Case kind, Record record)
        : m_case(kind)
        , m_record(std::move(record))
    { }

    Case m_case;
    Record m_record;
};

} // namespace mivora
