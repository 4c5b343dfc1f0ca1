#pragma once

// How values of the model become Socket.IO items (the items the socket client emits are
// boost::json values). A value that is emitted has `boost::json::value socketPayload()
// const`, made by one of two conversions:
// - the JSON-form dictionary (jsonFormPayload): the value's JSON form written with the
//   default settings (a date as seconds since 2001-01-01) as an object; EncodingError
//   when writing fails or the form is not an object (nothing is sent as {});
// - its own (a postback's value text, a chat message's outgoing payload, ...).
// Values that are never emitted as they stand (attachments, events, set-up messages) have
// no conversion.

#include "json/EncodableConveniences.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <concepts>

namespace mivora {

template<class T>
concept SocketPayloadConvertible = requires(const T &value)
{
    {
        value.socketPayload()
        } -> std::convertible_to<boost::json::value>;
};

// The JSON-form dictionary conversion; throws EncodingError.
template<Encodable T> boost::json::object jsonFormPayload(const T &value)
{
    return checkedDictionary(value);
}

} // namespace mivora
