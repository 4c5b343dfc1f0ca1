#pragma once

#include "network/APIError.h"
#include "json/Coding.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace mivora {

// The outcome the callback form of the HTTP service delivers: success with a
// value (none for an answer without content to parse), or failure with an
// APIError. A plain value; any thread.
template<class T> class APIResponse
{
public:
    using Value = T;
    using Result = std::variant<std::optional<T>, APIError>;

    static APIResponse success(std::optional<T> value = std::nullopt)
    {
        return APIResponse(Result(std::in_place_index<0>, std::move(value)));
    }
    static APIResponse failure(APIError error)
    {
        return APIResponse(Result(std::in_place_index<1>, std::move(error)));
    }

    bool isSuccess() const { return m_result.index() == 0; }
    // The success value; nothing for a failure or a success without value.
    std::optional<T> value() const { return isSuccess() ? std::get<0>(m_result) : std::nullopt; }
    // The failure's error.
    std::optional<APIError> error() const
    {
        return isSuccess() ? std::nullopt : std::optional<APIError>(std::get<1>(m_result));
    }
    const Result &result() const { return m_result; }

    // "success(nil)", "success(12 bytes)", "success(Session)",
    // "failure(httpError(forbidden))". Values are never written out: a
    // refresh answer holds a token.
    QString description() const
    {
        if (!isSuccess())
            return QStringLiteral("failure(%1)").arg(std::get<1>(m_result).debugDescription());
        const std::optional<T> &value = std::get<0>(m_result);
        if (!value)
            return QStringLiteral("success(nil)");
        if constexpr (std::is_same_v<T, QByteArray>)
            return QStringLiteral("success(%1 bytes)").arg(value->size());
        else
            return QStringLiteral("success(%1)").arg(detail::typeName<T>());
    }

private:
    explicit APIResponse(Result result)
        : m_result(std::move(result))
    { }

    Result m_result;
};

} // namespace mivora
