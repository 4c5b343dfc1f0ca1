#pragma once

#include "core/Error.h"

namespace mivora {

// The file store's errors. `notFound` and `nonmutated` are raised by callers of
// the store (the keychain query, the message cache) for conditions of their own.
class MIVORA_EXPORT StorageError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        missingFileAttributeKey, // a file has no modification date
        expired, // a file is older than the allowed age
        notFound,
        encodeData, // an image has no JPEG form
        decodeData, // stored bytes are no image
        createFile, // the key's file could not be created or replaced
        nonmutated,
        invalidKey, // the empty key, or a key with NUL or broken UTF-16
    };

    explicit StorageError(Kind kind);
    // The attribute that was missing ("modificationDate").
    static StorageError missingFileAttributeKey(QString key);
    // The allowed age, in seconds, that the file exceeded.
    static StorageError expired(double maxAge);

    Kind kind() const { return m_kind; }
    const QString &attributeKey() const { return m_attributeKey; }
    double maxAge() const { return m_maxAge; }
    // "nonmutated", "expired(maxAge: 60)", "missingFileAttributeKey(\"modificationDate\")".
    QString description() const override;

    friend bool operator==(const StorageError &a, const StorageError &b)
    {
        return a.m_kind == b.m_kind && a.m_attributeKey == b.m_attributeKey && a.m_maxAge == b.m_maxAge;
    }

private:
    QString m_attributeKey;
    double m_maxAge = 0;
    Kind m_kind;
};

} // namespace mivora
