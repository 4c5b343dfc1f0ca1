#pragma once

#include "json/JSON.h"

// Any JSON text, a bare fragment included, as a JSON value (throws when it is invalid).
inline mivora::JSON parse(const char *text)
{
    return mivora::JSON::fromData(QByteArray(text), mivora::JSON::ReadingOption::fragmentsAllowed);
}
