#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace mivora {

// Base of every error the library throws. Each error enumeration of the library is one
// subclass; the text given here is what users and logs see (the localised description).
// Errors are plain values: copy them, throw them, keep them. Any thread.
class MIVORA_EXPORT Error : public std::exception
{
public:
    explicit Error(QString description);
    ~Error() override;
    Error(const Error &) = default;
    Error &operator=(const Error &) = default;

    // The user-facing text of the error.
    QString localizedDescription() const { return m_description; }
    // The error's default textual form, as logs and wrapping errors show it:
    // for the library's error enumerations (whose localised description is
    // the generic one) the case and its payload ("httpError(forbidden)",
    // "nonmutated"); else the localised description.
    virtual QString description() const { return m_description; }
    // The same text as UTF-8, for std::exception users.
    const char *what() const noexcept override { return m_what.constData(); }

    // Throws a copy of this error as its own class, also when it is reached
    // through a reference to a base class. Every subclass of the library
    // overrides it with `void raise() const override { throw *this; }`; one
    // that does not is thrown by it as the nearest class above it that does.
    // (unwrapOrThrow and trueOrThrow throw an error given as its own class as
    // it is, override or not; only one given through a base needs it.)
    [[noreturn]] virtual void raise() const { throw *this; }

protected:
    // A payload text in a textual form: quoted, or nil when absent.
    static QString quoted(const std::optional<QString> &text);

private:
    QString m_description;
    QByteArray m_what;
};

} // namespace mivora
