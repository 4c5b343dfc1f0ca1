/*
 * Builds log events and reads them back. A constructor puts the id, the UTC creation time and the
 * given fields into one block that copies of the event share by pointer. The message in it is a
 * LogText: a plain text, or a function whose result is kept in a shared Later once the text is
 * first read. Hashing an event reads its message, so it can run that function. A default-made
 * event has no block, and its readers give empty values instead.
 */
#include "logging/LogEvent.h"

#include <atomic>
#include <mutex>

#include "core/Error.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <cstring>

namespace mivora {

LogTagging::~LogTagging() = default;

// A null file becomes an empty text, because strcmp in operator== needs a real string.
LogMetadata::LogMetadata(const char *file, qint64 line, QList<LogTag> tags)
    : file(file ? file : "")
    , line(line)
    , tags(std::move(tags))
{ }

QStringList LogMetadata::tagValues() const
{
    QStringList values;
    values.reserve(tags.size());
    // A null tag gives an empty string, so value i still belongs to tag i.
    for (const LogTag &tag : tags)
        values.append(tag ? tag->value() : QString());
    return values;
}

bool LogMetadata::operator==(const LogMetadata &other) const
{
    // Compares the characters of the file names, as equal names may lie at different addresses.
    // The order of the tags counts: a, b differs from b, a.
    return line == other.line && std::strcmp(file, other.file) == 0 && tagValues() == other.tagValues();
}

size_t qHash(const LogMetadata &metadata, size_t seed)
{
    // Takes in the same three parts as operator==, so equal metadata hash alike.
    return qHashMulti(seed, QByteArrayView(metadata.file), metadata.line, metadata.tagValues());
}

namespace {

// A random (version 4) UUID from the calling thread's own generator, seeded once
// from the process's: no system call per event, and no lock shared with other threads.
QUuid freshUuid()
{
    thread_local QRandomGenerator generator(QRandomGenerator::global()->generate());
    quint32 words[4];
    generator.fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    // Sets the version digit to 4 and keeps the low half: 0xab becomes 0x4b.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    // Sets the top two bits to the variant 10: 0xff becomes 0xbf.
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

} // namespace

struct LogText::Later
{
    std::function<QString()> make;
    std::once_flag once;
    // Atomic because isPending() reads it without passing through the once flag.
    std::atomic<bool> made = false;
    QString text;
};

LogText LogText::later(std::function<QString()> make)
{
    LogText result;
    result.m_later = std::make_shared<Later>();
    result.m_later->make = std::move(make);
    return result;
}

QString LogText::text() const
{
    if (!m_later)
        return m_text;
    // Readers that arrive together wait here for one run. If make throws, the flag stays unset and
    // the next read tries again. make must not read this same text, or it would wait for itself.
    std::call_once(m_later->once, [later = m_later.get()] {
        later->text = later->make ? later->make() : QString();
        // What the text was made of is no longer needed.
        later->make = nullptr;
        // Set after the text, so a reader that sees true finds the text in place.
        later->made = true;
    });
    return m_later->text;
}

bool LogText::isPending() const
{
    return m_later && !m_later->made;
}

LogEvent::LogEvent(LogLevel level, QString message, std::exception_ptr error, Metadata metadata)
    : LogEvent(freshUuid(), QDateTime::currentDateTimeUtc(), level, std::move(message), std::move(error),
        std::move(metadata))
{ }

LogEvent::LogEvent(LogLevel level, LogText message, std::exception_ptr error, Metadata metadata)
    : d_(new Data(freshUuid(), QDateTime::currentDateTimeUtc(), level, std::move(message), std::move(error),
        std::move(metadata)))
{ }

LogEvent::LogEvent(QUuid id, QDateTime dateCreated, LogLevel level, QString message, std::exception_ptr error,
    Metadata metadata)
    : d_(new Data(id, std::move(dateCreated), level, std::move(message), std::move(error), std::move(metadata)))
{ }

LogEvent::Data::Data(QUuid id, QDateTime dateCreated, LogLevel level, LogText message, std::exception_ptr error,
    Metadata metadata)
    : id(id)
    , dateCreated(std::move(dateCreated))
    , level(level)
    , message(std::move(message))
    , error(std::move(error))
    , metadata(std::move(metadata))
{ }

const LogMetadata &LogEvent::metadata() const
{
    // A static, so that the returned reference stays valid for an event without data.
    static const Metadata none;
    return d_ ? d_->metadata : none;
}

QString LogEvent::errorDescription() const
{
    return hasError() ? describeError(d_->error) : QString();
}

size_t qHash(const LogEvent &event, size_t seed)
{
    return qHashMulti(seed, event.id(), static_cast<int>(event.level()), event.message());
}

QString describeError(const std::exception_ptr &error, const QString &otherwise)
{
    // Rethrowing a null pointer is undefined, so no error is answered first.
    if (!error)
        return {};
    // Rethrowing brings back the error's type. Handlers are tried in order, so Error stands first
    // and keeps its localised text even where it is a standard exception too.
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.localizedDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return otherwise.isEmpty() ? QStringLiteral("Unknown error") : otherwise;
    }
}

} // namespace mivora

#include "moc_LogEvent.cpp"
