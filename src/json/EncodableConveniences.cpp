#include "json/EncodableConveniences.h"

#include "json/JSONWriter.h"

namespace mivora::detail {

QByteArray sortedPrettyData(const boost::json::value &value)
{
    // The encoder refuses non-finite numbers, so writing cannot fail here.
    return JSONWriter::prettySorted(value).value_or(QByteArray());
}

EncodingError notAnObject(const boost::json::value &value)
{
    return EncodingError::invalidValue(
        valueDebugDescription(value), {{}, QStringLiteral("The value's JSON form is not an object."), {}});
}

} // namespace mivora::detail
