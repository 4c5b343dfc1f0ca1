/*
 * Keeps the standard button kinds in one constant table and answers questions about a kind from
 * its row. The functions of the standardButton namespace do the work, and the StandardButtons
 * singleton forwards to them, turning kinds into plain numbers where QML needs them. A button's
 * text takes two steps: titleKey gives the translation key, then localizedTitle turns a key into
 * words.
 */
#include "ui/StandardButtonType.h"

#include "core/Bundle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaEnum>

#include <array>

namespace mivora::standardButton {

namespace {

// One row of the table. The pointers refer to string literals, whose closing null tells the
// lookups where each text ends.
struct Kind
{
    StandardButtonType type;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *image;
};

// A row's position must equal the numeric value of its enumerator, because kindOf uses that value
// as the index. A new kind therefore needs its row at the matching place and a larger array size;
// a row out of place would give one button another's title and symbol.
constexpr std::array<Kind, 17> kinds {{
    {StandardButtonType::add, u"add", u"Button.Add", u"plus"},
    {StandardButtonType::addFavorite, u"addFavorite", u"Button.AddFavorite", u"star.circle"},
    {StandardButtonType::addToFavorites, u"addToFavorites", u"Button.AddToFavorites", u"star.circle"},
    {StandardButtonType::cancel, u"cancel", u"Button.Cancel", u"xmark"},
    {StandardButtonType::call, u"call", u"Button.Call", u"phone"},
    {StandardButtonType::copy, u"copy", u"Button.Copy", u"doc.on.doc"},
    {StandardButtonType::delete_, u"delete", u"Button.Delete", u"trash"},
    {StandardButtonType::deselect, u"deselect", u"Button.Deselect", u"checkmark.circle.fill"},
    {StandardButtonType::done, u"done", u"Button.Done", u"checkmark"},
    {StandardButtonType::edit, u"edit", u"Button.Edit", u"pencil"},
    {StandardButtonType::email, u"email", u"Button.Email", u"envelope"},
    {StandardButtonType::ok, u"ok", u"Button.OK", u"checkmark"},
    {StandardButtonType::paste, u"paste", u"Button.Paste", u"clipboard"},
    {StandardButtonType::removeFavorite, u"removeFavorite", u"Button.RemoveFavorite", u"star.circle.fill"},
    {StandardButtonType::removeFromFavorites, u"removeFromFavorites", u"Button.RemoveFromFavorites",
        u"star.circle.fill"},
    {StandardButtonType::select, u"select", u"Button.Select", u"checkmark.circle"},
    {StandardButtonType::share, u"share", u"Button.Share", u"square.and.arrow.up"},
}};

// The index is not checked, so `type` must be one of the declared kinds.
const Kind &kindOf(StandardButtonType type)
{
    return kinds[static_cast<std::size_t>(type)];
}

} // namespace

QList<StandardButtonType> allCases()
{
    QList<StandardButtonType> all;
    for (const Kind &kind : kinds)
        all.append(kind.type);
    return all;
}

QString rawValue(StandardButtonType type)
{
    return QString::fromUtf16(kindOf(type).raw);
}

std::optional<StandardButtonType> fromRawValue(QStringView raw)
{
    // An empty text matches no row, since every raw value has at least one character.
    for (const Kind &kind : kinds) {
        if (raw == QStringView(kind.raw))
            return kind.type;
    }
    return std::nullopt;
}

QString titleKey(StandardButtonType type)
{
    return QString::fromUtf16(kindOf(type).title);
}

QString imageName(StandardButtonType type)
{
    return QString::fromUtf16(kindOf(type).image);
}

ButtonRole role(StandardButtonType type)
{
    // Only deleting counts as destructive; removing a favourite or deselecting has no special
    // role.
    switch (type) {
    case StandardButtonType::delete_:
        return ButtonRole::destructive;
    case StandardButtonType::cancel:
        return ButtonRole::cancel;
    default:
        return ButtonRole::none;
    }
}

QString localizedTitle(const QString &key, const QString &bundle)
{
    const QByteArray context = bundle.isEmpty() ? QByteArrayLiteral("Localizable") : bundle.toUtf8();
    // Both byte arrays are named locals so that the pointers handed to translate stay valid during
    // the call.
    const QByteArray source = key.toUtf8();
    // translate gives back the source text when no translator knows it, so a result equal to the
    // key is taken as missing. A host translation spelled exactly like its key therefore also goes
    // on to the library's table.
    const QString translated = QCoreApplication::translate(context.constData(), source.constData());
    // Without the host's own text, the library's tables hold one for its keys.
    return translated != key ? translated : Bundle::framework().localizedString(key);
}

} // namespace mivora::standardButton

namespace mivora {

QVariantList StandardButtons::allCases() const
{
    QVariantList all;
    for (const StandardButtonType type : standardButton::allCases())
        all.append(static_cast<int>(type));
    return all;
}

int StandardButtons::fromRawValue(const QString &raw) const
{
    const auto type = standardButton::fromRawValue(raw);
    // Kinds are numbered from 0, so -1 cannot be mistaken for one.
    return type ? static_cast<int>(*type) : -1;
}

QString StandardButtons::rawValue(StandardButtonType type) const
{
    return standardButton::rawValue(type);
}

QString StandardButtons::titleKey(StandardButtonType type) const
{
    return standardButton::titleKey(type);
}

QString StandardButtons::imageName(StandardButtonType type) const
{
    return standardButton::imageName(type);
}

ButtonRole StandardButtons::role(StandardButtonType type) const
{
    return standardButton::role(type);
}

QString StandardButtons::localizedTitle(const QString &key, const QString &bundle) const
{
    return standardButton::localizedTitle(key, bundle);
}

QString StandardButtons::appName() const
{
    // The first call fixes the name; the host must set its display name before then, as later
    // changes are not picked up.
    static const QString name = QGuiApplication::applicationDisplayName();
    return name;
}

} // namespace mivora

#include "moc_StandardButtonType.cpp"
