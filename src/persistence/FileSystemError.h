#pragma once

#include "core/Error.h"

#include <system_error>

namespace mivora {

// An error of the file system (no such file, no permission, no space), passed
// on unchanged by the file store.
class MIVORA_EXPORT FileSystemError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    // `action` says what failed ("opened", "saved", "removed", ...); the text
    // names only the file's last path component.
    FileSystemError(const QString &path, const QString &action, std::error_code code);
    FileSystemError(const QString &path, const QString &action, const QString &reason);

    const QString &path() const { return m_path; }
    // The system's code, or an empty code when the reason came as text only.
    std::error_code code() const { return m_code; }

private:
    QString m_path;
    std::error_code m_code;
};

} // namespace mivora
