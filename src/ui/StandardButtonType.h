#pragma once

#include "core/Export.h"
#include "ui/UiEnums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

// The properties of the standard kinds, for QML:
// StandardButtons.imageName(Ui.StandardButtonType.share), StandardButtons.ButtonRole.destructive.
class MIVORA_EXPORT StandardButtons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // What a button means to the one who taps it.
    enum class ButtonRole { none, destructive, cancel };
    Q_ENUM(ButtonRole)

    using QObject::QObject;
    // The kinds as numbers, for models.
    Q_INVOKABLE QVariantList allCases() const;
    Q_INVOKABLE QString rawValue(mivora::Ui::StandardButtonType type) const;
    // -1 when no kind has that raw value.
    Q_INVOKABLE int fromRawValue(const QString &raw) const;
    Q_INVOKABLE QString titleKey(mivora::Ui::StandardButtonType type) const;
    Q_INVOKABLE QString imageName(mivora::Ui::StandardButtonType type) const;
    Q_INVOKABLE mivora::StandardButtons::ButtonRole role(mivora::Ui::StandardButtonType type) const;
    Q_INVOKABLE QString localizedTitle(const QString &key, const QString &bundle = {}) const;
    // The host application's name as its settings show it (its display name),
    // read once per process.
    Q_INVOKABLE QString appName() const;
};

using ButtonRole = StandardButtons::ButtonRole;

// The properties of the standard kinds. Any thread.
namespace standardButton {
// Every kind, in declaration order.
MIVORA_EXPORT QList<StandardButtonType> allCases();
// The raw value, which is also the kind's identity: "addToFavorites".
MIVORA_EXPORT QString rawValue(StandardButtonType type);
// The kind whose raw value is exactly `raw` (case-sensitive, whole text).
MIVORA_EXPORT std::optional<StandardButtonType> fromRawValue(QStringView raw);
// The title's translation key: "Button.Add".
MIVORA_EXPORT QString titleKey(StandardButtonType type);
// The symbol name: "plus".
MIVORA_EXPORT QString imageName(StandardButtonType type);
MIVORA_EXPORT ButtonRole role(StandardButtonType type);
// A title key translated by the host's installed translators, looked up in the
// translation context `bundle` ("Localizable" when empty); without one, the
// library's own text for the key in the user's language (its tables hold the
// standard kinds' keys and "Retry"); the key itself when neither has a text.
// GUI thread (translators are the application's).
MIVORA_EXPORT QString localizedTitle(const QString &key, const QString &bundle = {});
} // namespace standardButton

} // namespace mivora
