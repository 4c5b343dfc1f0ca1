#pragma once

#include "logging/ChatLogger.h"
#include "network/APIResponse.h"
#include "network/NetworkClient.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QList>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace networktest {

// Collects what the callback form of the HTTP service delivers.
template<class T> struct Deliveries
{
    QList<mivora::APIResponse<T>> responses;

    std::function<void(mivora::APIResponse<T>)> handler()
    {
        return [this](mivora::APIResponse<T> response) { responses.append(std::move(response)); };
    }
    // Waits for the first delivery; true when no second one follows it.
    bool waitForOne()
    {
        if (!mivora::test::waitUntil([&] { return !responses.isEmpty(); }))
            return false;
        QCoreApplication::processEvents();
        return responses.size() == 1;
    }
};

// A network client that answers every call with fixed bytes (nothing: an
// answer without content, 204) or a fixed error, parsed by the call's own
// request strategy; it records the calls.
class FakeNetworkClient : public mivora::NetworkClient
{
public:
    struct Call
    {
        std::optional<QUrl> url;
        mivora::HTTPMethod method;
        QString request;
    };

    std::optional<QByteArray> answer;
    std::exception_ptr failure;
    QList<Call> calls;

    QCoro::Task<std::optional<std::any>> fetchAny(
        mivora::PlainURL api, mivora::HTTPMethod method, mivora::ErasedAPIRequest request) override
    {
        calls.append({api.url(), method, request.description});
        if (failure)
            std::rethrow_exception(failure);
        if (!answer)
            co_return std::nullopt;
        co_return request.parse(*answer);
    }
    QPointer<QNetworkReply> fetchAny(
        mivora::PlainURL, mivora::HTTPMethod, mivora::ErasedAPIRequest, QObject *, AnyCompletion) override
    {
        return {};
    }
};

// The events a logger records from the moment this is made.
class LogCapture
{
public:
    explicit LogCapture(std::shared_ptr<mivora::ChatLogger> logger)
        : m_logger(std::move(logger))
    {
        flush();
        m_first = m_logger->logs().size();
    }

    // The events so far, once the logger has appended every earlier call.
    QList<mivora::LogEvent> events() const
    {
        flush();
        QList<mivora::LogEvent> result = m_logger->logs().mid(m_first);
        result.removeIf([](const mivora::LogEvent &event) { return event.message().startsWith(marker()); });
        return result;
    }
    QStringList messages() const
    {
        QStringList result;
        for (const mivora::LogEvent &event : events())
            result << event.message();
        return result;
    }

private:
    static QString marker() { return QStringLiteral("log capture "); }
    // Waits until every line logged before this call is appended.
    void flush() const
    {
        const QString sentinel = marker() + QUuid::createUuid().toString();
        m_logger->trace(sentinel);
        mivora::test::waitUntil([&] { return m_logger->logs().last().message() == sentinel; });
    }

    std::shared_ptr<mivora::ChatLogger> m_logger;
    qsizetype m_first = 0;
};

} // namespace networktest
