/*
 * Wraps an exception or a message together with the place it was made, and turns exceptions into
 * text. The public constructors delegate to the protected one, which fixes the localised text at
 * once; description() builds its line later and keeps it. errorText() is the common translation
 * behind the localised text, errorDescription() and the comparison.
 */
#include "network/ClientError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace mivora {

namespace {

// A message wins whenever it is present, even an empty one; the underlying error's text is the
// second choice.
QString localizedText(const std::optional<QString> &message, const std::exception_ptr &underlyingError)
{
    if (message)
        return *message;
    if (underlyingError)
        return errorText(underlyingError);
    return {};
}

// "mivora::ClientError::Unexpected" → "Unexpected"
QString unqualifiedName(const std::type_info &type)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence the free() below, which also accepts the
    // null of a failed call. On failure the raw type name is used.
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? name : name.mid(separator + 2);
}

} // namespace

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("nil");
    try {
        // An exception_ptr can be looked into only by throwing it again. The library's Error is
        // caught first so that its description() is preferred to what().
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The base class is initialised before the members, so localizedText() still sees both arguments
// before they are moved from.
ClientError::ClientError(
    std::optional<QString> message, std::exception_ptr underlyingError, const std::source_location &where)
    : Error(localizedText(message, underlyingError))
    , m_location(Location {QString::fromUtf8(where.file_name()), int(where.line())})
    , m_message(std::move(message))
    , m_underlyingError(std::move(underlyingError))
{ }

ClientError::ClientError(std::exception_ptr underlyingError, const std::source_location &where)
    : ClientError(std::nullopt, std::move(underlyingError), where)
{ }

ClientError::ClientError(const QString &message, const std::source_location &where)
    : ClientError(std::optional<QString>(message), nullptr, where)
{ }

ClientError::~ClientError() = default;

std::optional<QString> ClientError::errorDescription() const
{
    if (!m_underlyingError)
        return std::nullopt;
    return errorText(m_underlyingError);
}

std::optional<ErrorPayload> ClientError::errorPayload() const
{
    if (!m_underlyingError)
        return std::nullopt;
    try {
        std::rethrow_exception(m_underlyingError);
    } catch (const ErrorPayload &payload) {
        return payload;
    } catch (...) {
        return std::nullopt;
    }
}

QString ClientError::className() const
{
    // typeid of a polymorphic object gives its dynamic class, so a derived error names itself
    // without overriding this.
    return unqualifiedName(typeid(*this));
}

QString ClientError::description() const
{
    // The result is kept in a mutable member, and a copied error takes the kept text with it.
    if (!m_description) {
        QString text = QStringLiteral("Error ") + className() + QStringLiteral(" in ")
            + (m_location ? m_location->file : QString()) + u':'
            + QString::number(m_location ? m_location->line : 0);
        if (!localizedDescription().isEmpty())
            text += QStringLiteral(" -> ") + localizedDescription();
        m_description = text;
    }
    return *m_description;
}

void ClientError::setDescription(QString description)
{
    m_description = std::move(description);
}

bool operator==(const ClientError &a, const ClientError &b)
{
    // The place is not compared directly, but an underlying ClientError brings its file and line
    // in through its text. Two errors without an underlying one both compare as "nil".
    return typeid(a) == typeid(b) && errorText(a.m_underlyingError) == errorText(b.m_underlyingError)
        && a.localizedDescription() == b.localizedDescription();
}

} // namespace mivora
