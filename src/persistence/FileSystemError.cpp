/*
 * Builds the error text from path, action and reason; both constructors share one wording and keep
 * the full path apart from it.
 */
#include "persistence/FileSystemError.h"

#include <QFileInfo>

namespace mivora {
namespace {

QString describe(const QString &path, const QString &action, const QString &reason)
{
    // All three go into one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("The file “%1” couldn’t be %2. (%3)")
        .arg(QFileInfo(path).fileName(), action, reason);
}

} // namespace

FileSystemError::FileSystemError(const QString &path, const QString &action, std::error_code code)
    : Error(describe(path, action, QString::fromStdString(code.message())))
    , m_path(path)
    , m_code(code)
{ }

FileSystemError::FileSystemError(const QString &path, const QString &action, const QString &reason)
    : Error(describe(path, action, reason))
    , m_path(path)
{ }

} // namespace mivora
