#pragma once

#include "platform/socketio/Socket.h"
#include "platform/socketio/SocketManager.h"
#include "support/Wait.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mivora::test {

using socketio::Items;

// Everything one socket raises (server and client events), in order, with
// the thread each callback ran on.
class EventRecorder
{
public:
    struct Event
    {
        QString name;
        Items items;
        QThread *thread = nullptr;
    };

    explicit EventRecorder(const std::shared_ptr<socketio::Socket> &socket)
        : m_state(std::make_shared<State>())
    {
        socket->onAny([state = m_state](const QString &name, const Items &items) {
            std::lock_guard lock(state->mutex);
            state->events.push_back({name, items, QThread::currentThread()});
        });
    }

    std::vector<Event> events() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->events;
    }

    std::vector<Event> events(const QString &name) const
    {
        std::vector<Event> result;
        for (const Event &event : events()) {
            if (event.name == name)
                result.push_back(event);
        }
        return result;
    }

    int count(const QString &name) const { return int(events(name).size()); }

    // Waits until `name` was raised `n` times (in total).
    bool waitFor(
        const QString &name, int n = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return waitUntil([&] { return count(name) >= n; }, timeout);
    }

    // Names in order, without the keep-alive's ping and pong.
    QStringList names() const
    {
        QStringList result;
        for (const Event &event : events()) {
            if (event.name != QStringLiteral("ping") && event.name != QStringLiteral("pong"))
                result.append(event.name);
        }
        return result;
    }

    // Every event but the keep-alive's, with its items: what a failed check saw happen.
    std::string story() const
    {
        std::string text;
        for (const Event &event : events()) {
            if (event.name == QStringLiteral("ping") || event.name == QStringLiteral("pong"))
                continue;
            text += (text.empty() ? "" : ", ") + event.name.toStdString()
                + boost::json::serialize(event.items);
        }
        return text;
    }

    void clear()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->events.clear();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<Event> events;
    };
    std::shared_ptr<State> m_state;
};

// Connects the manager's default socket; true once it is connected and the
// connection's own events have all been handed out. The status changes before
// those events go to the handlers there are then: a recorder added after seeing
// the status alone could still get this connection's "connect" (a slow socket
// thread) and take it for a later one.
inline bool connectAndSettle(const std::shared_ptr<socketio::SocketManager> &manager)
{
    const auto heard = std::make_shared<std::atomic<bool>>(false);
    manager->defaultSocket()->once(
        QStringLiteral("connect"), [heard](const Items &, const socketio::AckEmitter &) { *heard = true; });
    manager->defaultSocket()->connect();
    return waitUntil([&] { return heard->load(); })
        && waitUntil([&] { return manager->defaultSocket()->status() == socketio::SocketStatus::connected; });
}

inline boost::json::value json(std::string_view text)
{
    return boost::json::parse(text);
}

// A Qt JSON value from the devserver's log as a Boost.JSON value.
inline boost::json::value fromQt(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return boost::json::parse(std::string_view(text.constData(), std::size_t(text.size()))).as_array().at(0);
}

inline std::string str(const boost::json::value &value)
{
    return boost::json::serialize(value);
}

} // namespace mivora::test
