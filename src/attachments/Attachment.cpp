/*
 * Reads, writes, compares and hashes the attachments of a message. AttachData::decode reads "type"
 * and lets the attachKinds table choose the concrete decode, whose result is held behind a shared
 * pointer in a variant. Encoding goes the other way: the wrapper passes the encoder to the
 * attachment it holds, and five of the six kinds write the base fields before their own. Equality
 * and hashing look at the identifying content and leave out local copies, sizes and progress, so
 * those can change while an attachment serves as a key.
 */
#include "attachments/Attachment.h"

#include "core/Hasher.h"
#include "core/Uuid.h"
#include "logging/LogEvent.h"
#include "logging/SUILoggerService.h"
#include "json/EncodableConveniences.h"
#include "json/LenientCoding.h"

namespace mivora {

namespace {

void logSetLocal(const char *kind, const QUrl &url)
{
    sharedLoggerService().global->debug(
        QString::fromLatin1(kind) + QStringLiteral(" setLocal: ") + url.toString());
}

// The size the attachment keeps after setLocal: the new one when it is given, not 0
// and differs from the one held.
std::optional<quint64> localSize(const std::optional<quint64> &held, const std::optional<quint64> &local)
{
    // With 500 held, a local 700 gives 700, while 0 or no value leaves 500; with nothing held, 700
    // is taken. The video uses the same rule for its length.
    if (local && *local != 0 && held != local)
        return local;
    return held;
}

QString foundText(AttachType type)
{
    // No default branch, so that a compiler with switch warnings can point at a kind added to the
    // enum but not here. The return after the switch is reached only by a value outside the enum.
    switch (type) {
    case AttachType::image:
        return QStringLiteral("Found image attachment: ");
    case AttachType::file:
        return QStringLiteral("Found file attachment: ");
    case AttachType::video:
        return QStringLiteral("Found VideoAttachment: ");
    case AttachType::location:
        return QStringLiteral("Found LocationAttachment: ");
    case AttachType::contact:
        return QStringLiteral("Found contact attachment: ");
    case AttachType::product:
        return QStringLiteral("Found product attachment: ");
    }
    return {};
}

// Ties each kind to the class that decodes it. An empty or unknown type text reads as file, so
// such data goes to FileAttachment. A new kind needs an entry here, a text in foundText, and its
// place in both tables of AttachType.
constexpr auto attachKinds = family<AttachData, AttachType>("type",
    {
        {AttachType::image, decodeAs<ImageAttachment>},
        {AttachType::file, decodeAs<FileAttachment>},
        {AttachType::video, decodeAs<VideoAttachment>},
        {AttachType::location, decodeAs<LocationAttachment>},
        {AttachType::contact, decodeAs<ContactAttachment>},
        {AttachType::product, decodeAs<ProductAttachment>},
    });

} // namespace

// ---- base ----------------------------------------------------------------------------

BaseAttachment::BaseAttachment(AttachType type, std::optional<QString> mid)
    : id(mid ? std::move(*mid) : uuidString())
    , type(type)
{ }

BaseAttachment::~BaseAttachment() = default;

// "type" is required, "mid" is not. Without "mid" the constructor makes a new UUID, so decoding
// the same data twice gives two ids, and the two results compare unequal as base attachments.
BaseAttachment BaseAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const AttachType type = container.decode<AttachType>("type");
    return BaseAttachment(type, container.decodeIfPresent<QString>("mid"));
}

// Image, video, file, location and contact call this first and then take a container from the same
// encoder, so that base keys and own keys end up in one object.
void BaseAttachment::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

bool operator==(const BaseAttachment &a, const BaseAttachment &b)
{
    return a.type == b.type && a.id == b.id;
}

size_t qHash(const BaseAttachment &attachment, size_t seed)
{
    return Hasher(seed).combine(attachment.type).combine(attachment.id).finalize();
}

// ---- image -----------------------------------------------------------------------------

ImageAttachment::ImageAttachment(const Parameters &parameters)
    : BaseAttachment(AttachType::image, parameters.mid)
    , filename(parameters.filename)
    , filesize(parameters.filesize)
    , thumbnail(parameters.thumbnail)
    , url(parameters.url)
    , mid(parameters.mid)
    , progress(parameters.progress)
{ }

// Only "url" is required; a missing "filename" becomes an empty text. "type" is not looked at,
// because the constructor fixes it to image.
ImageAttachment ImageAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Parameters parameters;
    parameters.filesize = container.decodeIfPresent<quint64>("filesize");
    parameters.filename = container.decodeIfPresent<QString>("filename").value_or(QString());
    parameters.url = container.decode<QUrl>("url");
    parameters.mid = container.decodeIfPresent<QString>("mid");
    parameters.thumbnail = container.decodeIfPresent<QUrl>("thumbnail");
    return ImageAttachment(parameters);
}

// Optional fields without a value leave their key out, while "filename" is written even when
// empty. localUrl is not written, so whoever decodes the result knows the attachment by `url`
// alone.
void ImageAttachment::encode(Encoder &encoder) const
{
    BaseAttachment::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encode("url", url);
    container.encode("filename", filename);
    container.encodeIfPresent("filesize", filesize);
    container.encodeIfPresent("thumbnail", thumbnail);
    container.encodeIfPresent("progress", progress);
}

// `url` keeps its value, and neither field changed here takes part in == or qHash, so an image may
// be updated while it is a key in a hash.
void ImageAttachment::setLocal(const QUrl &localCopy, std::optional<quint64> localFilesize)
{
    localUrl = localCopy;
    filesize = localSize(filesize, localFilesize);
    logSetLocal("ImageAttachment", localCopy);
}

// Compares `mid`, not the base id. Two images made without a mid have different generated ids, yet
// are equal here when filename and url agree.
bool operator==(const ImageAttachment &a, const ImageAttachment &b)
{
    return a.mid == b.mid && a.filename == b.filename && a.url == b.url;
}

// Must combine no field that == ignores, or equal images could get different hashes. The same
// holds for the other pairs of == and qHash below.
size_t qHash(const ImageAttachment &attachment, size_t seed)
{
    return Hasher(seed)
        .combine(attachment.mid)
        .combine(attachment.filename)
        .combine(attachment.url)
        .finalize();
}

// ---- video -----------------------------------------------------------------------------

VideoAttachment::VideoAttachment(const Parameters &parameters)
    : BaseAttachment(AttachType::video, parameters.mid)
    , length(parameters.length)
    , filename(parameters.filename)
    , url(parameters.url)
    , mid(parameters.mid)
    , placeholderImage(parameters.placeholderImage)
    , thumbnail(parameters.thumbnail)
{ }

VideoAttachment VideoAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Parameters parameters;
    parameters.length = container.decodeIfPresent<quint64>("length");
    parameters.filename = container.decodeIfPresent<QString>("filename").value_or(QString());
    parameters.url = container.decode<QUrl>("url");
    parameters.mid = container.decodeIfPresent<QString>("mid");
    // Read through the Lenient coding, whereas the image's thumbnail uses decodeIfPresent; the two
    // are not interchangeable without checking how each treats a bad value.
    parameters.thumbnail = decodeField<Lenient<QUrl>>(container, "thumbnail");
    return VideoAttachment(parameters);
}

// placeholderImage and localUrl stay in memory: neither decode nor encode touches them.
void VideoAttachment::encode(Encoder &encoder) const
{
    BaseAttachment::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    // Handed to the Nullable coding even when there is no length, unlike "thumbnail", which
    // encodeIfPresent skips when unset.
    encodeField<Nullable<quint64>>(container, "length", length);
    container.encode("filename", filename);
    container.encode("url", url);
    container.encodeIfPresent("thumbnail", thumbnail);
}

// Here the optional number is a length rather than a file size. As with the image, == and qHash do
// not depend on what changes.
void VideoAttachment::setLocal(const QUrl &localCopy, std::optional<quint64> localLength)
{
    localUrl = localCopy;
    length = localSize(length, localLength);
    logSetLocal("VideoAttachment", localCopy);
}

bool operator==(const VideoAttachment &a, const VideoAttachment &b)
{
    return a.type == b.type && a.mid == b.mid && a.filename == b.filename && a.url == b.url;
}

size_t qHash(const VideoAttachment &attachment, size_t seed)
{
    return Hasher(seed)
        .combine(attachment.type)
        .combine(attachment.mid)
        .combine(attachment.filename)
        .combine(attachment.url)
        .finalize();
}

// ---- file ------------------------------------------------------------------------------

FileAttachment::FileAttachment(const Parameters &parameters)
    : BaseAttachment(AttachType::file, parameters.mid)
    , mid(parameters.mid)
    , filename(parameters.filename)
    , filesize(parameters.filesize)
    , url(parameters.url)
    , progress(parameters.progress)
{ }

// Accepts one optional sign followed by decimal digits that fit in 64 bits, and nothing else:
// "+12" gives 12, while "", "+", "12.5" and " 12" give no value.
std::optional<quint64> fileSizeFromText(const QString &text)
{
    QStringView digits(text);
    bool negative = false;
    // Only one sign is removed; in "+-5" the second one fails the digit test below.
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        // Compared with the ASCII range on purpose: QChar::isDigit also accepts digits of other
        // scripts, for which subtracting '0' would not give the digit's value.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. The maximum
        // is 18446744073709551615: after 1844674407370955161 a final 5 passes, since (max - 5) /
        // 10 is that same number, but a 6 lowers the limit by one and is refused.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // "-0" is still zero and is accepted; "-5" has no unsigned value.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

// Only "url" is required. The size travels as text, and its two failures differ: a missing
// "filesize" is read as "0" and gives 0, while a text that is no number leaves the size unset.
FileAttachment FileAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const std::optional<QString> type = container.decodeIfPresent<QString>("type");
    Parameters parameters;
    parameters.filename = container.decodeIfPresent<QString>("filename");
    parameters.url = container.decode<QUrl>("url");
    parameters.filesize
        = fileSizeFromText(container.decodeIfPresent<QString>("filesize").value_or(QStringLiteral("0")));
    parameters.progress = container.decodeIfPresent<double>("progress");
    parameters.mid = container.decodeIfPresent<QString>("mid");
    FileAttachment file(parameters);
    // The constructor has set file; this puts back the kind the data named. Decoding {"type":
    // "video"} with a url directly through this class gives a FileAttachment whose type is video.
    file.type = attachTypeFromRawValue(type.value_or(QStringLiteral("file")));
    return file;
}

// The size is written as a decimal text, the form decode expects. Data that came without
// "filesize" is written back with "0", because decode turned the absence into 0.
void FileAttachment::encode(Encoder &encoder) const
{
    BaseAttachment::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encode("url", url);
    container.encodeIfPresent("filename", filename);
    if (filesize)
        container.encode("filesize", QString::number(*filesize));
    container.encodeIfPresent("progress", progress);
}

// Size and progress are left out, so a file stays equal to itself as its transfer advances.
bool operator==(const FileAttachment &a, const FileAttachment &b)
{
    return a.type == b.type && a.mid == b.mid && a.filename == b.filename && a.url == b.url;
}

size_t qHash(const FileAttachment &attachment, size_t seed)
{
    return Hasher(seed)
        .combine(attachment.type)
        .combine(attachment.mid)
        .combine(attachment.filename)
        .combine(attachment.url)
        .finalize();
}

// ---- location --------------------------------------------------------------------------

LocationAttachment::LocationAttachment(const Parameters &parameters)
    : BaseAttachment(parameters.type, parameters.mid)
    , title(parameters.title)
    , coordinates(parameters.coordinates)
{ }

// No key is required: a missing type means location, and missing coordinates give an empty map.
LocationAttachment LocationAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const std::optional<QString> type = container.decodeIfPresent<QString>("type");
    Parameters parameters;
    parameters.type = attachTypeFromRawValue(type.value_or(QStringLiteral("location")));
    parameters.title = container.decodeIfPresent<QString>("title");
    parameters.coordinates
        = container.decodeIfPresent<QMap<QString, double>>("coordinates").value_or(QMap<QString, double>());
    parameters.mid = container.decodeIfPresent<QString>("mid");
    LocationAttachment location(parameters);
    // The constructor passes mid to the base only, for the id. The field that == and qHash read
    // has to be filled here.
    location.mid = parameters.mid;
    return location;
}

// "coordinates" is written even when the map is empty; "title" only when there is one.
void LocationAttachment::encode(Encoder &encoder) const
{
    BaseAttachment::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encodeIfPresent("title", title);
    container.encode("coordinates", coordinates);
}

// Coordinates are compared as exact doubles, with no tolerance: a value that differs in its last
// bit makes another location.
bool operator==(const LocationAttachment &a, const LocationAttachment &b)
{
    return a.type == b.type && a.mid == b.mid && a.title == b.title && a.coordinates == b.coordinates;
}

size_t qHash(const LocationAttachment &attachment, size_t seed)
{
    Hasher hasher(seed);
    hasher.combine(attachment.type).combine(attachment.mid).combine(attachment.title);
    // QMap iterates in key order, so equal maps feed the hasher the same sequence whatever order
    // their entries were inserted in.
    for (auto it = attachment.coordinates.cbegin(); it != attachment.coordinates.cend(); ++it)
        hasher.combine(it.key()).combine(it.value());
    return hasher.finalize();
}

// ---- contact ---------------------------------------------------------------------------

ContactAttachment::ContactAttachment(const Parameters &parameters)
    : BaseAttachment(parameters.type, parameters.mid)
    , name(parameters.name)
    , phone_number(parameters.phone_number)
{ }

// Every key is optional, so an empty object decodes to a contact without name or number.
ContactAttachment ContactAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    const std::optional<QString> type = container.decodeIfPresent<QString>("type");
    Parameters parameters;
    parameters.type = attachTypeFromRawValue(type.value_or(QStringLiteral("contact")));
    parameters.name = container.decodeIfPresent<QString>("name");
    parameters.phone_number = container.decodeIfPresent<QString>("phone_number");
    parameters.mid = container.decodeIfPresent<QString>("mid");
    ContactAttachment contact(parameters);
    // As for the location, the constructor uses mid only for the base id, so the field itself is
    // set afterwards.
    contact.mid = parameters.mid;
    return contact;
}

void ContactAttachment::encode(Encoder &encoder) const
{
    BaseAttachment::encode(encoder);
    KeyedEncodingContainer container = encoder.container();
    container.encodeIfPresent("name", name);
    container.encodeIfPresent("phone_number", phone_number);
}

bool operator==(const ContactAttachment &a, const ContactAttachment &b)
{
    return a.type == b.type && a.mid == b.mid && a.name == b.name && a.phone_number == b.phone_number;
}

size_t qHash(const ContactAttachment &attachment, size_t seed)
{
    return Hasher(seed)
        .combine(attachment.type)
        .combine(attachment.mid)
        .combine(attachment.name)
        .combine(attachment.phone_number)
        .finalize();
}

// ---- product ---------------------------------------------------------------------------

ProductAttachment::ProductAttachment(const Parameters &parameters)
    : BaseAttachment(AttachType::product, parameters.mid)
    , urlProduct(parameters.urlProduct)
    , name(parameters.name)
    , price(parameters.price)
    , urlImage(parameters.urlImage)
{ }

// The four texts are required, and the price is kept as the text received, with no parsing. They
// are read before the base fields, so when several keys are missing, the error concerns one of
// these first.
ProductAttachment ProductAttachment::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Parameters parameters;
    parameters.urlProduct = container.decode<QString>("urlProduct");
    parameters.name = container.decode<QString>("name");
    parameters.price = container.decode<QString>("price");
    parameters.urlImage = container.decode<QString>("urlImage");
    const BaseAttachment base = BaseAttachment::decode(decoder);
    // base.id always has a value: the "mid" received or a UUID just made. Passing it on gives the
    // product that same id instead of having the constructor generate another.
    parameters.mid = base.id;
    ProductAttachment product(parameters);
    // Replaces the constructor's product with the kind actually read, which may differ when this
    // class decodes the data directly.
    product.type = base.type;
    return product;
}

// The one kind that does not call BaseAttachment::encode; all it writes comes from this single
// encodeFields call.
void ProductAttachment::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

// With no mid given, each call makes a product with a new id.
ProductAttachment ProductAttachment::sample()
{
    return ProductAttachment({
        .urlProduct = QStringLiteral("https://shop.example.com/products/espresso-machine"),
        .name = QStringLiteral("Кофемашина Barista Pro"),
        .price = QStringLiteral("24 990 ₽"),
        .urlImage = QStringLiteral("https://shop.example.com/images/espresso-machine.jpg"),
        .mid = std::nullopt,
    });
}

// ---- wrapper ---------------------------------------------------------------------------

AttachData::AttachData(std::shared_ptr<ImageAttachment> image)
    : m_value(std::move(image))
{ }
// The pointer must not be null in any of these constructors: encode, == and qHash dereference it
// without a test. Copies of an AttachData share the attachment, so a change made through one is
// seen in the others.
AttachData::AttachData(std::shared_ptr<FileAttachment> file)
    : m_value(std::move(file))
{ }
AttachData::AttachData(std::shared_ptr<VideoAttachment> video)
    : m_value(std::move(video))
{ }
AttachData::AttachData(std::shared_ptr<LocationAttachment> location)
    : m_value(std::move(location))
{ }
AttachData::AttachData(std::shared_ptr<ContactAttachment> contact)
    : m_value(std::move(contact))
{ }
AttachData::AttachData(std::shared_ptr<ProductAttachment> product)
    : m_value(std::move(product))
{ }

// Location, contact and product have no file name and give an empty text, as does a file without
// one.
QString AttachData::shownName() const
{
    if (const auto image = as<ImageAttachment>())
        return image->filename;
    if (const auto video = as<VideoAttachment>())
        return video->filename;
    if (const auto file = as<FileAttachment>())
        return file->filename.value_or(QString());
    return {};
}

std::shared_ptr<BaseAttachment> AttachData::attachment() const
{
    // The return type is spelled out because std::visit needs one common type from all
    // alternatives, while each holds a pointer to a different class. The result shares ownership
    // with the wrapper.
    return std::visit([](const auto &held) -> std::shared_ptr<BaseAttachment> { return held; }, m_value);
}

AttachData AttachData::decode(const Decoder &decoder)
{
    const std::shared_ptr<ChatLogger> log = sharedLoggerService().global.wrappedValue();
    try {
        // Read here for the log line only; attachKinds makes its own choice from the decoder. Data
        // without a "type" already fails at this point and is logged below.
        const AttachType type = decoder.container().decode<AttachType>("type");
        log->debug(QStringLiteral("Found type: ") + toString(type));
        AttachData data = attachKinds.decode(decoder);
        // The argument is built on every successful decode, even if the logger drops debug lines.
        log->debug(foundText(data.type()) + prettyPrintedJSONString(data));
        return data;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log->error(QStringLiteral("Error decoding AttachData: ") + describeError(error), error);
        // Rethrows the original exception, so logging does not hide the failure from the caller.
        throw;
    }
}

void AttachData::encode(Encoder &encoder) const
{
    attachment()->encode(encoder);
}

bool operator==(const AttachData &a, const AttachData &b)
{
    // Has to come first: std::get below throws std::bad_variant_access when `b` holds another
    // kind.
    if (a.value().index() != b.value().index())
        return false;
    return std::visit(
        [&b](const auto &held) {
            using Kind = typename std::decay_t<decltype(held)>::element_type;
            // Compares the attachments, not the pointers, so two wrappers decoded separately can
            // be equal.
            return *held == *std::get<std::shared_ptr<Kind>>(b.value());
        },
        a.value());
}

size_t qHash(const AttachData &data, size_t seed)
{
    // The type enters through the seed, since the image's own hash does not include it.
    const size_t kind = Hasher(seed).combine(data.type()).finalize();
    return std::visit([kind](const auto &held) { return qHash(*held, kind); }, data.value());
}

// The object's class decides, not its `type` field: a FileAttachment whose type says video is
// still wrapped as a file. The argument's object is shared, not copied.
AttachData toAttachData(const std::shared_ptr<BaseAttachment> &attachment)
{
    if (auto image = std::dynamic_pointer_cast<ImageAttachment>(attachment))
        return image;
    if (auto file = std::dynamic_pointer_cast<FileAttachment>(attachment))
        return file;
    if (auto video = std::dynamic_pointer_cast<VideoAttachment>(attachment))
        return video;
    if (auto location = std::dynamic_pointer_cast<LocationAttachment>(attachment))
        return location;
    if (auto contact = std::dynamic_pointer_cast<ContactAttachment>(attachment))
        return contact;
    if (auto product = std::dynamic_pointer_cast<ProductAttachment>(attachment))
        return product;
    // Reached for a null pointer or an object of none of the six classes. The result is a new
    // contact that takes nothing from the argument, so callers get a non-null attachment in either
    // case.
    return std::make_shared<ContactAttachment>(ContactAttachment::Parameters {});
}

} // namespace mivora
