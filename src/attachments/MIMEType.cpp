/*
 * Maps file extensions and MIME texts to the rows of fixed tables and back. A MIMEType holds just
 * a kind and an index: the kind picks the table and the prefix, the index picks the row, and the
 * texts are built from these on request. Lookup walks allCases from the front and takes the first
 * match, so the order of tables and rows is part of the result. A text that matches no row ends in
 * a TypeError, which words the failure for an alert.
 */
#include "attachments/MIMEType.h"

#include <array>
#include <span>

namespace mivora {

namespace {

// One row of a table; its position is the number of the enumerator it belongs to. In the five
// kinds both texts must be lower case, because fromPathExtension lowers what it looks up before
// comparing.
struct Entry
{
    const char16_t *rawValue;
    const char16_t *id;
};

// Ids repeat here (bin, deb, dll and others share octet-stream), so row order decides which case a
// lookup by id finds: "application/octet-stream" gives bin.
constexpr Entry applications[] = {
    {u"ai", u"postscript"},
    {u"atom", u"atom+xml"},
    {u"bin", u"octet-stream"},
    {u"crt", u"x-x509-ca-cert"},
    {u"cco", u"x-cocoa"},
    {u"deb", u"octet-stream"},
    {u"der", u"x-x509-ca-cert"},
    {u"dll", u"octet-stream"},
    {u"dmg", u"octet-stream"},
    {u"doc", u"msword"},
    {u"docx", u"vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {u"ear", u"java-archive"},
    {u"eot", u"vnd.ms-fontobject"},
    {u"eps", u"postscript"},
    {u"exe", u"octet-stream"},
    {u"hqx", u"mac-binhex40"},
    {u"img", u"octet-stream"},
    {u"iso", u"octet-stream"},
    {u"jar", u"java-archive"},
    {u"jardiff", u"x-java-archive-diff"},
    {u"jnlp", u"x-java-jnlp-file"},
    {u"js", u"javascript"},
    {u"json", u"json"},
    {u"kml", u"vnd.google-earth.kml+xml"},
    {u"kmz", u"vnd.google-earth.kmz"},
    {u"m3u8", u"vnd.apple.mpegurl"},
    {u"msi", u"octet-stream"},
    {u"msm", u"octet-stream"},
    {u"msp", u"octet-stream"},
    {u"pdb", u"x-pilot"},
    {u"pdf", u"pdf"},
    {u"pem", u"x-x509-ca-cert"},
    {u"pl", u"x-perl"},
    {u"pm", u"x-perl"},
    {u"ppt", u"vnd.ms-powerpoint"},
    {u"pptx", u"vnd.openxmlformats-officedocument.presentationml.presentation"},
    {u"prc", u"x-pilot"},
    {u"ps", u"postscript"},
    {u"rar", u"x-rar-compressed"},
    {u"rpm", u"x-redhat-package-manager"},
    {u"rss", u"rss+xml"},
    {u"rtf", u"rtf"},
    {u"run", u"x-makeself"},
    {u"sea", u"x-sea"},
    {u"sit", u"x-stuffit"},
    {u"swf", u"x-shockwave-flash"},
    {u"war", u"java-archive"},
    {u"tcl", u"x-tcl"},
    {u"wmlc", u"vnd.wap.wmlc"},
    {u"woff", u"font-woff"},
    {u"x7z", u"x-7z-compressed"},
    {u"xhtml", u"xhtml+xml"},
    {u"xls", u"vnd.ms-excel"},
    {u"xlsx", u"vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {u"xpi", u"x-xpinstall"},
    {u"xspf", u"xspf+xml"},
    {u"zip", u"zip"},
};

constexpr Entry audios[] = {
    {u"kar", u"midi"},
    {u"m4a", u"x-m4a"},
    {u"midi", u"midi"},
    {u"mp3", u"mpeg"},
    {u"ogg", u"ogg"},
    {u"ra", u"x-realaudio"},
};

constexpr Entry images[] = {
    {u"bmp", u"x-ms-bmp"},
    {u"gif", u"gif"},
    {u"ico", u"x-icon"},
    {u"jpeg", u"jpeg"},
    {u"jng", u"x-jng"},
    {u"png", u"png"},
    {u"svg", u"svg+xml"},
    {u"tiff", u"tiff"},
    {u"wbmp", u"vnd.wap.wbmp"},
    {u"webp", u"webp"},
};

constexpr Entry texts[] = {
    {u"plain", u"plain"},
    {u"css", u"css"},
    {u"htc", u"x-component"},
    {u"html", u"html"},
    {u"jad", u"vnd.sun.j2me.app-descriptor"},
    {u"mathml", u"mathml"},
    {u"xml", u"xml"},
    {u"wml", u"vnd.wap.wml"},
};

constexpr Entry videos[] = {
    {u"asf", u"x-ms-asf"},
    {u"asx", u"x-ms-asf"},
    {u"avi", u"x-msvideo"},
    {u"flv", u"x-flv"},
    {u"m4v", u"x-m4v"},
    {u"mng", u"x-mng"},
    {u"mp4", u"mp4"},
    {u"mpeg", u"mpeg"},
    {u"mov", u"quicktime"},
    {u"ts", u"mp2t"},
    {u"video3gpp", u"3gpp"},
    {u"webm", u"webm"},
    {u"wmv", u"x-ms-wmv"},
};

// zip is also an application case, there with index 56 and here with 1, so an index means nothing
// without its table number.
constexpr Entry archives[] = {
    {u"gzip", u"x-gzip"},
    {u"zip", u"zip"},
};

// The case tables by number: the five kinds in order, then archives.
constexpr std::array<std::span<const Entry>, 6> tables
    = {applications, audios, images, texts, videos, archives};

// The 94 values of allCases are the sum of these five lengths; archives are left out.
static_assert(std::size(applications) == 57 && std::size(audios) == 6 && std::size(images) == 10
    && std::size(texts) == 8 && std::size(videos) == 13);
// The last enumerator's number plus one must equal its table's length, so a case appended without
// its row stops the build. Two swapped rows would still pass: their order has to be kept by hand.
static_assert(int(MIMEType::Application::zip) + 1 == std::size(applications)
    && int(MIMEType::Audio::ra) + 1 == std::size(audios)
    && int(MIMEType::Image::webp) + 1 == std::size(images) && int(MIMEType::Text::wml) + 1 == std::size(texts)
    && int(MIMEType::Video::wmv) + 1 == std::size(videos)
    && int(MIMEType::Archive::zip) + 1 == std::size(archives));

// The MIME prefix of a kind.
constexpr const char16_t *prefixes[] = {u"application/", u"audio/", u"image/", u"text/", u"video/"};

} // namespace

// The text handed to Error is fixed and leaves the type out; description and errorMessage put it
// in.
TypeError::TypeError(QString type)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.TypeError error 0.)"))
    , m_type(std::move(type))
{ }

QString TypeError::description() const
{
    return QStringLiteral("invalidMimeType(%1)").arg(quoted(m_type));
}

TypeError TypeError::invalidMimeType(QString type)
{
    return TypeError(std::move(type));
}

QString TypeError::errorTitle() const
{
    return QStringLiteral("Invalid MIME type");
}

QString TypeError::errorMessage() const
{
    // After a lookup of "A.PDF" this shows "a.pdf", since fromPathExtension passes on the lowered
    // text.
    return QStringLiteral("The provided MIME type: ") + m_type + QStringLiteral(" is invalid.");
}

QString TypeError::errorButtonText() const
{
    return QStringLiteral("OK");
}

// Does not check its arguments: index must be a row of kind's table, as rawValue and id use it
// directly.
MIMEType::MIMEType(Kind kind, int index)
    : m_kind(kind)
    , m_index(index)
{ }

MIMEType::MIMEType(Application value)
    : MIMEType(Kind::application, int(value))
{ }
MIMEType::MIMEType(Audio value)
    : MIMEType(Kind::audio, int(value))
{ }
MIMEType::MIMEType(Image value)
    : MIMEType(Kind::image, int(value))
{ }
MIMEType::MIMEType(Text value)
    : MIMEType(Kind::text, int(value))
{ }
// Video::mp4 is enumerator 6, so the value becomes kind video, index 6, and id() reads "video/mp4"
// from that row.
MIMEType::MIMEType(Video value)
    : MIMEType(Kind::video, int(value))
{ }

const QList<MIMEType> &MIMEType::allCases()
{
    // Built on the first call, and once even if threads arrive together, as C++ guarantees for a
    // local static.
    static const QList<MIMEType> cases = [] {
        QList<MIMEType> all;
        // Stopping before archive keeps each value within prefixes, which has five entries and
        // none for archives.
        for (int kind = 0; kind < archive; ++kind) {
            for (int index = 0; index < int(tables[kind].size()); ++index)
                all.append(MIMEType(Kind(kind), index));
        }
        return all;
    }();
    return cases;
}

MIMEType MIMEType::fromPathExtension(const QString &text)
{
    const QString lower = text.toLower();
    for (const MIMEType &type : allCases()) {
        // Raw values hold no slash and ids always do, so a text can match in only one of the two
        // ways. "mpeg" therefore passes over mp3, whose id is "audio/mpeg", and gives the video
        // case.
        if (type.rawValue() == lower || type.id() == lower)
            return type;
    }
    throw TypeError::invalidMimeType(lower);
}

std::optional<MIMEType> MIMEType::fromRawValue(const QString &text)
{
    // Only a TypeError becomes nothing; any other exception passes through.
    try {
        return fromPathExtension(text);
    } catch (const TypeError &) {
        return std::nullopt;
    }
}

QString MIMEType::rawValue() const
{
    return caseRawValue(int(m_kind), m_index);
}

QString MIMEType::id() const
{
    return QString::fromUtf16(prefixes[int(m_kind)]) + caseId(int(m_kind), m_index);
}

// The header's templates cannot see the tables, so they reach them by number through this and the
// next three functions. kind runs from 0 to 5, and an index must lie within that table.
QString MIMEType::caseRawValue(int kind, int index)
{
    return QString::fromUtf16(tables[kind][index].rawValue);
}

QString MIMEType::caseId(int kind, int index)
{
    return QString::fromUtf16(tables[kind][index].id);
}

int MIMEType::caseIndex(int kind, const QString &rawValue)
{
    for (int index = 0; index < int(tables[kind].size()); ++index) {
        // Compares exactly, unlike fromPathExtension: "PDF" ends in -1, which the header's
        // template turns into nothing.
        if (rawValue == QStringView(tables[kind][index].rawValue))
            return index;
    }
    return -1;
}

int MIMEType::caseCount(int kind)
{
    return int(tables[kind].size());
}

} // namespace mivora
