/*
 * Builds chat messages from short specs and reads back what a logger recorded, for the session
 * tests. message() turns a MessageSpec into a shared ChatMessage, and mids() reduces a list to its
 * mids for comparing order. LogLines logs a unique marker at construction and at each read, waits
 * until it shows up, and returns what lies between the two.
 */
#pragma once

#include "logging/SUILoggerService.h"
#include "model/ChatMessage.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace sessiontest {

using Message = std::shared_ptr<mivora::ChatMessage>;

// A fixed base time; `seconds` after it.
inline QDateTime at(int seconds)
{
    return QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC).addSecs(seconds);
}

// The defaults give a sent, outbound message without text at the base time. Designated
// initialisers must follow the declaration order, so moving a field breaks the callers.
struct MessageSpec
{
    QString mid;
    // No value means the message has no text at all, which differs from an empty string, such as
    // an empty caption.
    std::optional<QString> text = std::nullopt;
    int seconds = 0;
    mivora::MsgBound type = mivora::MsgBound::outbound;
    std::optional<mivora::MessageStatus> status = mivora::MessageStatus(mivora::MessageStatus::Case::sent);
    std::optional<QString> postbackValue = std::nullopt;
    // Used only when postbackValue is set.
    QString postbackCaption = QStringLiteral("В меню");
    bool withImage = false;
};

inline Message message(const MessageSpec &spec)
{
    using namespace mivora;
    ChatMessage::Parameters parameters {.mid = spec.mid,
        .text = spec.text,
        .status = spec.status,
        .type = spec.type,
        .date = at(spec.seconds)};
    if (spec.postbackValue)
        parameters.postback = std::make_shared<Postback>(*spec.postbackValue, spec.postbackCaption);
    if (spec.withImage) {
        parameters.attachments
            = QList<AttachData> {std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
                .url = QUrl(QStringLiteral("https://files.example.com/") + spec.mid + QStringLiteral(".jpg")),
                .filename = QStringLiteral("photo.jpg")})};
    }
    return std::make_shared<ChatMessage>(parameters);
}

inline QStringList mids(const QList<Message> &list)
{
    QStringList result;
    for (const Message &m : list)
        result.append(m->mid);
    return result;
}

// The global, UI or keychain logger's messages recorded after construction;
// lines() waits until everything logged before the call is in.
class LogLines
{
public:
    explicit LogLines(
        std::shared_ptr<mivora::ChatLogger> logger = mivora::sharedLoggerService().global.wrappedValue())
        : m_logger(std::move(logger))
        , m_start(drained())
    { }

    QStringList lines() const
    {
        QStringList texts;
        for (const mivora::LogEvent &event : events())
            texts.append(event.message());
        return texts;
    }
    QList<mivora::LogEvent> events() const
    {
        // The range begins with the marker from construction. With m_start 5 and two lines since,
        // the new marker is at 7, so entries 5 and 6 hold the old marker and the first line, and 7
        // is left out once both lines come before it.
        const qsizetype end = drained();
        QList<mivora::LogEvent> found = m_logger->logs().mid(m_start, end - m_start);
        found.removeIf([](const mivora::LogEvent &event) { return event.message().startsWith(marker()); });
        return found;
    }
    // The lines that start with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found = lines();
        found.removeIf([&](const QString &line) { return !line.startsWith(prefix); });
        return found;
    }

private:
    static QString marker() { return QStringLiteral("session test marker "); }
    // Logs a fresh marker and returns its position, or -1 if the wait ends without finding it.
    qsizetype drained() const
    {
        const QString text = marker() + QUuid::createUuid().toString();
        m_logger->trace(text);
        qsizetype position = -1;
        mivora::test::waitUntil([&] {
            const QList<mivora::LogEvent> logs = m_logger->logs();
            // Searches from the end, where the newest marker is soonest found.
            for (qsizetype i = logs.size() - 1; i >= 0; --i) {
                if (logs[i].message() == text) {
                    position = i;
                    return true;
                }
            }
            return false;
        });
        return position;
    }

    // Must stay declared before m_start, whose initialiser calls drained() and logs through this
    // pointer.
    std::shared_ptr<mivora::ChatLogger> m_logger;
    qsizetype m_start;
};

} // namespace sessiontest
