/*
 * Implements the parts of the type-erased path that depend on the screen type registry: popping by
 * type name, and turning a path into alternating type names and JSON texts and back. Encoding
 * walks from the top down and decoding prepends, so a round trip restores the order. Both look
 * types up in the registry, so a name written earlier must still be registered when it is read.
 */
#include "navigation/NavigationPath.h"

#include "core/LoggingCategories.h"
#include "json/CodingError.h"

namespace mivora {

NBNavigationPath::NBNavigationPath(QList<QVariant> elements)
{
    // The parameter hides the member of the same name; without this-> the loop would append to the
    // list it is reading.
    this->elements.reserve(elements.size());
    for (const QVariant &element : elements)
        this->elements.append(navigation::normalized(element));
}

NBNavigationPath::NBNavigationPath(const CodableRepresentation &codable)
    : NBNavigationPath(codable.elements)
{ }

void NBNavigationPath::removeLast(qsizetype k)
{
    // With three elements, k = 3 empties the path and k = 0 passes but removes nothing, while k =
    // 4 or k = -1 ends here with a warning.
    if (k < 0 || k > elements.size()) {
        qCWarning(lcNavigation, "removeLast(%lld) on a path of %lld elements: nothing removed",
            static_cast<long long>(k), static_cast<long long>(elements.size()));
        return;
    }
    elements.resize(elements.size() - k);
}

bool NBNavigationPath::popToType(const QString &typeName)
{
    const ScreenTypeRegistry &registry = ScreenTypeRegistry::shared();
    return popToWhere([&](const QVariant &element) { return registry.matches(element, typeName); });
}

std::optional<NBNavigationPath::CodableRepresentation> NBNavigationPath::codable() const
{
    const ScreenTypeRegistry &registry = ScreenTypeRegistry::shared();
    for (const QVariant &element : elements) {
        // Only the types are checked, not the values, so encode() can still throw an element's own
        // error later. An empty path passes and gives an empty representation.
        const std::optional<ScreenTypeRegistry::Entry> entry = registry.entry(element.metaType());
        if (!entry || !entry->isCodable())
            return std::nullopt;
    }
    return CodableRepresentation {elements};
}

namespace {

QString elementsDescription(const QList<QVariant> &elements)
{
    QStringList parts;
    for (const QVariant &element : elements)
        parts.append(ScreenTypeRegistry::shared().nameOf(element) + u'(' + element.toString() + u')');
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace

void NBNavigationPath::CodableRepresentation::encode(Encoder &encoder) const
{
    UnkeyedEncodingContainer container = encoder.unkeyedContainer();
    const ScreenTypeRegistry &registry = ScreenTypeRegistry::shared();
    // For [A, B] the container receives B's name, B's JSON, A's name, A's JSON.
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        const QVariant &element = elements.at(i);
        const std::optional<ScreenTypeRegistry::Entry> entry = registry.entry(element.metaType());
        if (!entry || !entry->isCodable()) {
            // Elements above the failing one are already in the container at this point, so what
            // was written before the throw is not a whole path.
            throw EncodingError::invalidValue(elementsDescription(elements),
                {{}, QStringLiteral("Unable to create '_mangledTypeName' from ") + registry.nameOf(element),
                    {}});
        }
        container.encode(entry->name);
        container.encode(QString::fromUtf8(entry->encode(element)));
    }
}

NBNavigationPath::CodableRepresentation NBNavigationPath::CodableRepresentation::decode(
    const Decoder &decoder)
{
    UnkeyedDecodingContainer container = decoder.unkeyedContainer();
    const ScreenTypeRegistry &registry = ScreenTypeRegistry::shared();
    CodableRepresentation result;
    while (!container.isAtEnd()) {
        const QString name = container.decode<QString>();
        const std::optional<ScreenTypeRegistry::Entry> entry = registry.entry(name);
        if (!entry) {
            throw DecodingError::dataCorrupted({container.codingPath(),
                QStringLiteral("Cannot instantiate type from name '") + name + QStringLiteral("'."), {}});
        }
        if (!entry->isCodable()) {
            throw DecodingError::dataCorrupted(
                {container.codingPath(), name + QStringLiteral(" does not conform to Codable."), {}});
        }
        const QString json = container.decode<QString>();
        // The first pair read is the top element. Prepending each later pair puts it below the
        // earlier ones, so the list ends up bottom first.
        result.elements.prepend(entry->decode(json.toUtf8()));
    }
    return result;
}

bool operator==(
    const NBNavigationPath::CodableRepresentation &a, const NBNavigationPath::CodableRepresentation &b)
{
    try {
        static const JSONEncoder encoder;
        return encoder.encode(a) == encoder.encode(b);
    } catch (...) {
        // A representation that cannot be encoded is therefore unequal even to itself.
        return false;
    }
}

} // namespace mivora
