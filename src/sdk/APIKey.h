#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// The company's API key (its widget identifier, "wId" on the wire). Calling
// the value yields the text. An empty text is logged as a fault on the global
// logger ("APIKey can't be initialize with an empty string.") and kept. A plain
// value; any thread.
class MIVORA_EXPORT APIKey
{
public:
    explicit APIKey(QString key);

    const QString &key() const { return m_key; }
    const QString &operator()() const { return m_key; }

    friend bool operator==(const APIKey &, const APIKey &) = default;

private:
    QString m_key;
};

// The value's text form in log lines: APIKey(key: "…").
MIVORA_EXPORT QString description(const APIKey &key);

} // namespace mivora
