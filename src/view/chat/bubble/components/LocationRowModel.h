#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "platform/geocoding/Geocoder.h"
#include "view/chat/bubble/AttachmentRowState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQuickItem;

namespace mivora {

class OpenUrlAction;

namespace keys {
// The geocoder of the location rows (singleton); by default a DesktopGeocoder,
// which finds nothing. A host registers its own here.
MIVORA_EXPORT Factory<std::shared_ptr<Geocoder>> geocoder(Container &container = Container::shared());
} // namespace keys

// The logic of one location entry (LocationRow.qml). Shown only when the
// coordinates hold "lat" and "long". The description and the map menu's flag are
// the message's row state, shared by all its location rows. Each
// loadLocationDescription() writes the title at once, then asks the container's
// geocoder; the first place's name replaces the text. The lookup writes the row
// state, never the row, so a row gone meanwhile is not touched. GUI thread.
class MIVORA_EXPORT LocationRowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::AttachmentRef attachment READ attachmentRef WRITE setAttachment NOTIFY changed)
    Q_PROPERTY(mivora::AttachmentRowState *rowState READ rowState WRITE setRowState NOTIFY changed)
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    // "55.75°, 37.62°".
    Q_PROPERTY(QString coordinatesText READ coordinatesText NOTIFY changed)
    Q_PROPERTY(QString locationDescription READ locationDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool showLocationOpener READ showLocationOpener WRITE setShowLocationOpener NOTIFY
            showLocationOpenerChanged)
    // "Показать на карте" through the host's translators.
    Q_PROPERTY(QString hint READ hint CONSTANT)
    // The map menu's four titles, in MapApp order, through the library's texts.
    Q_PROPERTY(QStringList mapActionTitles READ mapActionTitles CONSTANT)

public:
    enum class MapApp { googleMaps, yandexMaps, twoGis, appleMaps };
    Q_ENUM(MapApp)

    // The map services' web hosts.
    static const QString yandexMapsHost;
    static const QString twoGisHost;
    static const QString appleMapsHost;
    // The text of the description before any is known.
    static const QString noValue;

    explicit LocationRowModel(QObject *parent = nullptr);

    AttachmentRef attachmentRef() const { return m_attachment; }
    void setAttachment(const AttachmentRef &attachment);
    AttachmentRowState *rowState() const { return m_state; }
    void setRowState(AttachmentRowState *state);

    // The entry's location; null when it holds another kind or none.
    std::shared_ptr<LocationAttachment> attachment() const;
    bool isShown() const { return point().has_value(); }
    double latitude() const;
    double longitude() const;
    QString coordinatesText() const;
    QString locationDescription() const;
    bool showLocationOpener() const;
    void setShowLocationOpener(bool show);
    QString hint() const;
    QStringList mapActionTitles() const;

    // The latitude and longitude of a location with both entries.
    struct Point
    {
        double latitude = 0;
        double longitude = 0;
    };
    static std::optional<Point> pointOf(const LocationAttachment &location);
    // A coordinate as the card and the map links write it: "55.75", "37.0", "1e-05".
    static QString coordinateText(double value);
    static QString coordinatesText(Point point);
    // The link of a map app for the point; invalid when the text is no URL.
    static QUrl mapUrl(MapApp app, Point point);
    // The title's key in the library's texts ("Open in Google Maps", ...).
    static QString mapActionTitleKey(MapApp app);

    // The link of action `app` (a MapApp) for this entry; invalid when not shown.
    Q_INVOKABLE QUrl mapUrl(int app) const;
    // Opens that link through `open` (nothing when it is invalid) and closes the
    // menu. True when the link was handled or opened.
    bool openMap(MapApp app, const OpenUrlAction &open);
    // The same through the environment's openUrl as `from` sees it.
    Q_INVOKABLE bool openMap(int app, QQuickItem *from);
    // The title at once, then the geocoder's first name, if any.
    Q_INVOKABLE void loadLocationDescription();
    // The appearance line on the global logger (nothing when not shown).
    Q_INVOKABLE void appeared() const;

Q_SIGNALS:
    void changed();
    void descriptionChanged();
    // The description became a name the geocoder found (shown with a spring).
    void descriptionReplaced();
    void showLocationOpenerChanged();

private:
    std::optional<Point> point() const;
    void descriptionWritten();

    AttachmentRef m_attachment;
    QPointer<AttachmentRowState> m_state;
    bool m_writingTitle = false;
};

} // namespace mivora
