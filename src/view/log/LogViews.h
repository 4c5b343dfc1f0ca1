#pragma once

#include "core/Export.h"
#include "ui/UiEnums.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace mivora {

// What the log views share: the row backgrounds, the date texts of a row and
// the host's translations. In QML the singleton LogViews. Its first use in an
// engine installs the row-background image provider there. GUI thread only.
class MIVORA_EXPORT LogViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shadowedRows READ shadowedRows CONSTANT)
    Q_PROPERTY(int rowPatchBorder MEMBER rowPatchBorderValue CONSTANT)
    Q_PROPERTY(int rowPatchMargin MEMBER rowPatchMarginValue CONSTANT)

public:
    // The provider's name in an engine: image://mivora.logrow/<level>/<parity>/<scheme>.
    static constexpr const char *providerId = "mivora.logrow";
    // The nine-patch's border (corner and shadow margin) and its shadow margin.
    static constexpr int rowPatchBorder = 10;
    static constexpr int rowPatchMargin = 4;

    static LogViews *create(QQmlEngine *engine, QJSEngine *);

    // Rows carry the level and separator shadows from platform level 16 on.
    static bool shadowedRows();
    // The nine-patch of a row: a rounded rectangle (radius 6) in the parity's
    // colour with an inner shadow of the level's colour and a drop shadow of
    // the opaque separator, `rowPatchMargin` of room around it.
    static QImage rowPatch(int level, int parity, ColorScheme scheme);
    // The background colour of a row: parity 0 secondary grouped background, 1 tertiary.
    static QColor rowColor(int parity, ColorScheme scheme);

    // Context menus exist from platform level 16 on (asked at each opening).
    Q_INVOKABLE bool contextMenusAvailable() const;
    Q_INVOKABLE QUrl rowBackground(int level, int parity, mivora::Ui::ColorScheme scheme) const;
    Q_INVOKABLE QColor rowFill(int parity, mivora::Ui::ColorScheme scheme) const
    {
        return rowColor(parity, scheme);
    }
    // "5 seconds ago", "in 2 hours", "now": `date` relative to `now`
    // (SecondClock.now) in the named form.
    Q_INVOKABLE QString relative(const QDateTime &date, const QDateTime &now) const;
    // The date and time of a full row: "5 Jan 2024 10:03:12" in the user's locale's names.
    Q_INVOKABLE QString fullDate(const QDateTime &date) const;
    // A text of the host's translators, else the key.
    Q_INVOKABLE QString hostText(const QString &key) const;

private:
    // Built through create() only, so that each engine gets the image provider.
    LogViews() = default;
    int rowPatchBorderValue = rowPatchBorder;
    int rowPatchMarginValue = rowPatchMargin;
};

} // namespace mivora
