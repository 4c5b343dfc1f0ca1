/*
 * Maps type identifiers to MIME types and back, and decides whether one type counts as another.
 * The `known` table drives both directions: the constructor looks up a row by identifier, and
 * fromMimeType searches for the first row with the same MIME type. conformsTo then takes one of
 * two routes: a group is judged by the parents in its row, a concrete type by the ancestors the
 * MIME database gives it.
 */
#include "platform/picker/UniformType.h"

#include <QMimeDatabase>

#include <algorithm>
#include <array>

namespace mivora {

namespace {

// `none` must stay first: the unused slots of Known::parents are zero-initialised and so read as
// `none`. It also marks concrete types.
enum class Group { none, item, content, image, movie, video, text };

struct Known
{
    const char *identifier;
    const char *mimeType; // a concrete type's MIME name
    Group group;
    std::array<Group, 3> parents; // the groups a group lies in, besides "public.item"
};

// Concrete types first in reverse lookups: the first entry of a MIME type names it.
constexpr Known known[] = {
    {"public.item", nullptr, Group::item, {}},
    {"public.content", nullptr, Group::content, {}},
    {"public.image", nullptr, Group::image, {Group::content}},
    {"public.movie", nullptr, Group::movie, {Group::content}},
    {"public.video", nullptr, Group::video, {Group::movie, Group::content}},
    {"public.text", nullptr, Group::text, {Group::content}},
    {"public.data", "application/octet-stream", Group::none, {}},
    {"public.plain-text", "text/plain", Group::none, {}},
    {"public.camera-raw-image", "image/x-dcraw", Group::none, {}},
    {"org.webmproject.webp", "image/webp", Group::none, {}},
    {"com.compuserve.gif", "image/gif", Group::none, {}},
    {"public.tiff", "image/tiff", Group::none, {}},
    {"com.microsoft.bmp", "image/bmp", Group::none, {}},
    {"public.heif", "image/heif", Group::none, {}},
    {"public.heic", "image/heic", Group::none, {}},
    {"com.apple.live-photo", nullptr, Group::none, {}},
    {"public.jpeg", "image/jpeg", Group::none, {}},
    {"public.png", "image/png", Group::none, {}},
    {"public.svg-image", "image/svg+xml", Group::none, {}},
    {"com.apple.quicktime-movie", "video/quicktime", Group::none, {}},
    {"public.mpeg", "video/mpeg", Group::none, {}},
    {"public.mpeg-2-video", "video/x-mpeg2", Group::none, {}},
    {"public.mpeg-4", "video/mp4", Group::none, {}},
    {"com.apple.protected-mpeg-4-video", nullptr, Group::none, {}},
    {"public.avi", "video/x-msvideo", Group::none, {}},
};

// Compares the whole identifier, case included; null means that the table does not have it.
const Known *findKnown(const QString &identifier)
{
    for (const Known &each : known) {
        if (identifier == QLatin1String(each.identifier))
            return &each;
    }
    return nullptr;
}

// An unknown identifier and a concrete type both give `none`, so callers cannot tell them apart by
// this result.
Group groupOf(const QString &identifier)
{
    const Known *entry = findKnown(identifier);
    return entry ? entry->group : Group::none;
}

// Whether the MIME type or one of its ancestors starts with one of `prefixes`.
bool inFamily(const QMimeType &type, std::initializer_list<QLatin1String> prefixes)
{
    // Ancestors count as well, so a type named "application/..." that descends from "text/plain"
    // belongs to the text family.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString &name : std::as_const(names)) {
        for (QLatin1String prefix : prefixes) {
            if (name.startsWith(prefix))
                return true;
        }
    }
    return false;
}

bool inGroup(const QMimeType &type, Group group)
{
    switch (group) {
    case Group::none:
        return false;
    case Group::item:
        return true;
    case Group::content:
        // PDF is named separately because its "application/" name matches none of the four
        // prefixes.
        return inFamily(type,
                   {QLatin1String("image/"), QLatin1String("video/"), QLatin1String("audio/"),
                       QLatin1String("text/")})
            || type.inherits(QStringLiteral("application/pdf"));
    case Group::image:
        return inFamily(type, {QLatin1String("image/")});
    // A concrete video belongs to both groups, although as groups only public.video lies in
    // public.movie and not the reverse.
    case Group::movie:
    case Group::video:
        return inFamily(type, {QLatin1String("video/")});
    case Group::text:
        return inFamily(type, {QLatin1String("text/")});
    }
    return false;
}

} // namespace

UniformType::UniformType(QString identifier, QString mimeType)
    : m_identifier(std::move(identifier))
    , m_mimeType(std::move(mimeType))
{ }

UniformType::UniformType(QString identifier)
    : m_identifier(std::move(identifier))
{
    if (const Known *entry = findKnown(m_identifier)) {
        // The name is taken from the database entry, so an alias in the table becomes the
        // database's own name. It stays empty when the database does not have the type.
        if (entry->mimeType)
            m_mimeType = QMimeDatabase().mimeTypeForName(QLatin1String(entry->mimeType)).name();
        return;
    }
    // A MIME name goes by the identifier of its type.
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_identifier);
    // "image/jpeg" thus becomes public.jpeg. fromMimeType builds its result with the two-argument
    // constructor, so this cannot recurse. An identifier that is no MIME name either is kept, with
    // an empty MIME type.
    if (type.isValid())
        *this = fromMimeType(type);
}

UniformType UniformType::fromMimeType(const QMimeType &mimeType)
{
    if (!mimeType.isValid())
        return UniformType(QString(), QString());
    const QMimeDatabase database;
    for (const Known &each : known) {
        // Types are compared after a database lookup, not as strings, so an alias in the table
        // still matches. If two rows resolve to the same type, the earlier one gives the
        // identifier. A row the database does not know is invalid and cannot equal the valid
        // argument.
        if (each.mimeType && database.mimeTypeForName(QLatin1String(each.mimeType)) == mimeType)
            return UniformType(QLatin1String(each.identifier), mimeType.name());
    }
    return UniformType(mimeType.name(), mimeType.name());
}

UniformType UniformType::forFileName(const QString &fileName)
{
    // Matching by extension does not open the file, so it need not exist. "a.jpg" gives image/jpeg
    // and then public.jpeg; an unmatched name gives the database's default,
    // application/octet-stream, which the table calls public.data.
    return fromMimeType(QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension));
}

QString UniformType::preferredFilenameExtension() const
{
    // Plain data has a MIME type, so it needs its own test beside the empty check that covers the
    // groups.
    if (m_mimeType.isEmpty() || m_identifier == QLatin1String("public.data"))
        return {};
    return QMimeDatabase().mimeTypeForName(m_mimeType).preferredSuffix();
}

bool UniformType::conformsTo(const UniformType &other) const
{
    if (const Group group = groupOf(m_identifier); group != Group::none) {
        if (other.m_identifier == m_identifier || groupOf(other.m_identifier) == Group::item)
            return true;
        // Every group of files of one kind holds data; "public.content" mixes kinds.
        if (other.m_identifier == QLatin1String("public.data"))
            return group != Group::item && group != Group::content;
        // The entry cannot be null, since a group other than `none` came from the table. For
        // public.video the parents are movie and content, so it conforms to public.movie but not
        // to public.image. The test for `none` keeps a concrete target from matching an unused
        // parent slot.
        const Known *entry = findKnown(m_identifier);
        const Group target = groupOf(other.m_identifier);
        return target != Group::none
            && std::find(entry->parents.begin(), entry->parents.end(), target) != entry->parents.end();
    }
    // Without a MIME type there is nothing to compare, so com.apple.live-photo conforms not even
    // to public.item.
    if (m_mimeType.isEmpty())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_mimeType);
    if (!type.isValid())
        return false;
    if (const Group target = groupOf(other.m_identifier); target != Group::none)
        return inGroup(type, target);
    // inherits() is true for the type itself and for its ancestors. A JPEG therefore conforms to
    // public.data through application/octet-stream, but not to public.png.
    return !other.m_mimeType.isEmpty() && type.inherits(other.m_mimeType);
}

} // namespace mivora
