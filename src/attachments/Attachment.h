#pragma once

// The attachments a chat message carries: the base class, the six kinds and the wrapper
// a message holds them in.
//
// Attachments are shared objects: a wrapper, a draft and a message that hold one hold
// the same object (std::shared_ptr), and a change through one (setLocal) is seen through
// all. Read them on any thread; change them on the main thread only. URLs, file names and
// texts are kept as the server sent them: whoever builds a path or opens a URL from one
// sanitises it first (SafeUrlOpener, one safe path component).

#include "attachments/AttachType.h"
#include "core/Export.h"
#include "json/Coding.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QUrl>

#include <boost/describe/class.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace mivora {

// What every attachment has: an identifier, travelling under "mid", and a kind.
class MIVORA_EXPORT BaseAttachment
{
public:
    // `id` is `mid` when given, else a new UUID text.
    explicit BaseAttachment(AttachType type, std::optional<QString> mid = std::nullopt);
    virtual ~BaseAttachment();
    BaseAttachment(const BaseAttachment &) = default;
    BaseAttachment(BaseAttachment &&) = default;
    BaseAttachment &operator=(const BaseAttachment &) = default;
    BaseAttachment &operator=(BaseAttachment &&) = default;

    QString id;
    AttachType type;

    // A bare base attachment: "type" required text (any text gives a kind, see
    // attachTypeFromRawValue), "mid" text if present, else a new UUID. Throws
    // DecodingError.
    static BaseAttachment decode(const Decoder &decoder);
    // "type" and "mid" (the identifier); every kind writes them too.
    virtual void encode(Encoder &encoder) const;

    static constexpr RenamedKey codingKeys[] = {{"id", "mid"}};
    BOOST_DESCRIBE_CLASS(BaseAttachment, (), (id, type), (), ())
};

// Equal when the kinds and identifiers are: the equality of a list of attachments
// (a draft's). Inside a wrapper, each kind compares by its own rule.
MIVORA_EXPORT bool operator==(const BaseAttachment &a, const BaseAttachment &b);
MIVORA_EXPORT size_t qHash(const BaseAttachment &attachment, size_t seed = 0);

// The kinds code themselves: each writes "mid" from the base's `id` and reads it into
// its own `mid` as well, which a field list cannot say.

// A picture by URL.
class MIVORA_EXPORT ImageAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        QUrl url {};
        QString filename {};
        std::optional<quint64> filesize = std::nullopt;
        std::optional<QUrl> thumbnail = std::nullopt;
        std::optional<double> progress = std::nullopt;
        std::optional<QString> mid = std::nullopt;
    };
    explicit ImageAttachment(const Parameters &parameters);

    QString filename;
    std::optional<quint64> filesize; // bytes
    std::optional<QUrl> thumbnail;
    QUrl url; // a local file before upload, else the server's
    std::optional<QString> mid; // as given or read; `id` is this or a new UUID
    std::optional<double> progress; // upload progress; 100 once uploaded
    std::optional<QUrl> localUrl; // a copy on this device (setLocal); never coded

    // "url" required; "filename" (else empty), "filesize" (a number), "mid",
    // "thumbnail" if present. "type" and "progress" are not read.
    static ImageAttachment decode(const Decoder &decoder);
    // "type", "mid", "url", "filename"; "filesize", "thumbnail", "progress" when present.
    void encode(Encoder &encoder) const override;

    // Points the attachment at a local copy: `localUrl` always (`url` stays the
    // server's, the one stored), the size when it is given, not 0, and differs from
    // the one held. Logs the local URL.
    void setLocal(const QUrl &localCopy, std::optional<quint64> localFilesize);
};
// Equal when mid, filename and url are.
MIVORA_EXPORT bool operator==(const ImageAttachment &a, const ImageAttachment &b);
MIVORA_EXPORT size_t qHash(const ImageAttachment &attachment, size_t seed = 0);

// A video by URL; its size travels under "length".
class MIVORA_EXPORT VideoAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        QUrl url {};
        QString filename {};
        std::optional<quint64> length = std::nullopt;
        std::optional<QString> mid = std::nullopt;
        std::optional<QImage> placeholderImage = std::nullopt;
        std::optional<QUrl> thumbnail = std::nullopt;
    };
    explicit VideoAttachment(const Parameters &parameters);

    std::optional<quint64> length; // bytes
    QString filename;
    QUrl url; // as for images
    std::optional<QString> mid;
    std::optional<QImage> placeholderImage; // given at creation; never coded
    std::optional<QUrl> thumbnail;
    std::optional<QUrl> localUrl; // as for images

    // "url" required; "length" (a number), "filename" (else empty), "mid" if present;
    // "thumbnail" when it reads as a URL (anything else leaves none). "type" is not read.
    static VideoAttachment decode(const Decoder &decoder);
    // "type", "mid", "length" (null when none), "filename", "url"; "thumbnail" when present.
    void encode(Encoder &encoder) const override;

    // As ImageAttachment::setLocal, for the length.
    void setLocal(const QUrl &localCopy, std::optional<quint64> localLength);
};
// Equal when kind, mid, filename and url are.
MIVORA_EXPORT bool operator==(const VideoAttachment &a, const VideoAttachment &b);
MIVORA_EXPORT size_t qHash(const VideoAttachment &attachment, size_t seed = 0);

// Any other file by URL; its size travels as decimal text.
class MIVORA_EXPORT FileAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        QUrl url {};
        std::optional<QString> mid = std::nullopt;
        std::optional<QString> filename = std::nullopt;
        std::optional<quint64> filesize = std::nullopt;
        std::optional<double> progress = std::nullopt;
    };
    explicit FileAttachment(const Parameters &parameters);

    std::optional<QString> mid;
    std::optional<QString> filename;
    std::optional<quint64> filesize; // bytes
    QUrl url; // as for images
    std::optional<double> progress;

    // "url" required; "type" (the kind, file when absent), "filename", "progress",
    // "mid" if present; "filesize" decimal text, absent or null counting as "0", any
    // text that is no 64-bit count giving no size (see fileSizeFromText).
    static FileAttachment decode(const Decoder &decoder);
    // "type", "mid", "url"; "filename", "filesize" (text), "progress" when present.
    void encode(Encoder &encoder) const override;
};
// Equal when kind, mid, filename and url are.
MIVORA_EXPORT bool operator==(const FileAttachment &a, const FileAttachment &b);
MIVORA_EXPORT size_t qHash(const FileAttachment &attachment, size_t seed = 0);

// A file size sent as text: an optional sign and decimal digits within 64 bits ("-0"
// reads as 0); nothing for anything else.
MIVORA_EXPORT std::optional<quint64> fileSizeFromText(const QString &text);

// A place: a title and coordinate entries by name ("lat", "long").
class MIVORA_EXPORT LocationAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        AttachType type = AttachType::location;
        std::optional<QString> title = std::nullopt;
        QMap<QString, double> coordinates {};
        std::optional<QString> mid = std::nullopt; // sets `id` only; the `mid` field is left empty
    };
    explicit LocationAttachment(const Parameters &parameters);

    std::optional<QString> title;
    QMap<QString, double> coordinates;
    std::optional<QString> mid; // read from "mid"

    // "type" (location when absent), "title", "mid" texts and "coordinates" (an object
    // of numbers; empty when absent), each if present.
    static LocationAttachment decode(const Decoder &decoder);
    // "type", "mid"; "title" when present; "coordinates" always.
    void encode(Encoder &encoder) const override;
};
// Equal when kind, mid, title and coordinates are.
MIVORA_EXPORT bool operator==(const LocationAttachment &a, const LocationAttachment &b);
MIVORA_EXPORT size_t qHash(const LocationAttachment &attachment, size_t seed = 0);

// A contact card.
class MIVORA_EXPORT ContactAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        AttachType type = AttachType::contact;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> phone_number = std::nullopt;
        std::optional<QString> mid = std::nullopt; // sets `id` only; the `mid` field is left empty
    };
    explicit ContactAttachment(const Parameters &parameters);

    std::optional<QString> name;
    std::optional<QString> phone_number;
    std::optional<QString> mid; // read from "mid"

    // "type" (contact when absent), "name", "phone_number", "mid": texts, each if present.
    static ContactAttachment decode(const Decoder &decoder);
    // "type", "mid"; "name", "phone_number" when present.
    void encode(Encoder &encoder) const override;
};
// Equal when kind, mid, name and phone number are.
MIVORA_EXPORT bool operator==(const ContactAttachment &a, const ContactAttachment &b);
MIVORA_EXPORT size_t qHash(const ContactAttachment &attachment, size_t seed = 0);

// A product card. Compares and hashes as a base attachment (kind and identifier).
class MIVORA_EXPORT ProductAttachment : public BaseAttachment
{
public:
    struct Parameters
    {
        QString urlProduct {};
        QString name {};
        QString price {}; // display text
        QString urlImage {};
        std::optional<QString> mid = std::nullopt;
    };
    explicit ProductAttachment(const Parameters &parameters);

    QString urlProduct;
    QString name;
    QString price;
    QString urlImage;

    // "urlProduct", "name", "price", "urlImage" required texts; then "type" required
    // text and "mid" if present, as a base attachment reads them.
    static ProductAttachment decode(const Decoder &decoder);
    // The four texts, "type" and "mid".
    void encode(Encoder &encoder) const override;

    // A product card with fixed texts and a new identifier, for previews.
    static ProductAttachment sample();

    BOOST_DESCRIBE_CLASS(ProductAttachment, (BaseAttachment), (urlProduct, name, price, urlImage), (), ())
};

// An attachment as a message carries it: the case of its kind, holding the object
// (never null). Its JSON form is the object's; reading picks the kind by "type".
class MIVORA_EXPORT AttachData
{
public:
    // In AttachType's order: the index of a case is its kind.
    using Value = std::variant<std::shared_ptr<ImageAttachment>, std::shared_ptr<FileAttachment>,
        std::shared_ptr<VideoAttachment>, std::shared_ptr<LocationAttachment>,
        std::shared_ptr<ContactAttachment>, std::shared_ptr<ProductAttachment>>;

    AttachData(std::shared_ptr<ImageAttachment> image);
    AttachData(std::shared_ptr<FileAttachment> file);
    AttachData(std::shared_ptr<VideoAttachment> video);
    AttachData(std::shared_ptr<LocationAttachment> location);
    AttachData(std::shared_ptr<ContactAttachment> contact);
    AttachData(std::shared_ptr<ProductAttachment> product);

    // The case's kind.
    AttachType type() const { return AttachType(m_value.index()); }
    // The carried object.
    std::shared_ptr<BaseAttachment> attachment() const;
    // The name its row shows for the file: an image's, a video's or a file's
    // `filename`; empty for other kinds or none.
    QString shownName() const;
    const Value &value() const { return m_value; }
    // The carried object when the case holds a T; else null.
    template<class T> std::shared_ptr<T> as() const
    {
        const std::shared_ptr<T> *held = std::get_if<std::shared_ptr<T>>(&m_value);
        return held ? *held : nullptr;
    }

    // "type" read as an AttachType, then the whole object by that kind's reader. Logs
    // what it found (debug), or the failure (error) before throwing it on.
    static AttachData decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    Value m_value;
};
// Equal when the cases are and their objects are by the kind's own rule.
MIVORA_EXPORT bool operator==(const AttachData &a, const AttachData &b);
// The kind's raw value, then the object's own hash.
MIVORA_EXPORT size_t qHash(const AttachData &data, size_t seed = 0);

// The attachment wrapped in the case of its class (a draft's attachments on sending),
// holding that very object. A bare BaseAttachment gives a new empty contact.
MIVORA_EXPORT AttachData toAttachData(const std::shared_ptr<BaseAttachment> &attachment);

} // namespace mivora
