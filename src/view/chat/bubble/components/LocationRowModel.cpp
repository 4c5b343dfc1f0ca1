/*
 * Reads the "lat" and "long" entries of a location attachment and builds the card's texts, the map
 * links and the place lookup from them. Whether the entry is shown, its texts and its links all
 * rest on pointOf(), so they agree on when a point exists. The description and the menu flag live
 * in the row state, whose signals are passed on to QML from here. Both the attachment and the row
 * state must be set before loadLocationDescription(), which otherwise returns without doing
 * anything.
 */
#include "view/chat/bubble/components/LocationRowModel.h"

#include "core/Bundle.h"
#include "core/MainThread.h"
#include "core/NumberText.h"
#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "ui/Environment.h"
#include "ui/OpenUrlAction.h"
#include "ui/StandardButtonType.h"

namespace mivora {

// The lambda names the base pointer as its return type because the factory is typed over Geocoder,
// not over DesktopGeocoder. __func__ passes this function's own name, so renaming the function
// changes what the factory is given.
Factory<std::shared_ptr<Geocoder>> keys::geocoder(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<Geocoder>>(
            __func__, [] { return std::shared_ptr<Geocoder>(std::make_shared<DesktopGeocoder>()); })
        .singleton();
}

const QString LocationRowModel::yandexMapsHost = QStringLiteral("maps.yandex.ru");
const QString LocationRowModel::twoGisHost = QStringLiteral("2gis.ru");
const QString LocationRowModel::appleMapsHost = QStringLiteral("maps.apple.com");
const QString LocationRowModel::noValue = QStringLiteral("No value");

LocationRowModel::LocationRowModel(QObject *parent)
    : QObject(parent)
{ }

void LocationRowModel::setAttachment(const AttachmentRef &attachment)
{
    // Setting an equal attachment stays silent, so QML does not read every bound property again.
    if (attachment == m_attachment)
        return;
    m_attachment = attachment;
    Q_EMIT changed();
}

void LocationRowModel::setRowState(AttachmentRowState *state)
{
    if (state == m_state)
        return;
    // The old state can outlive its use here, as other rows share it. Without the disconnect its
    // later changes would still be announced by this row.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (state) {
        connect(state, &AttachmentRowState::locationDescriptionChanged, this, &LocationRowModel::descriptionWritten);
        connect(state, &AttachmentRowState::showLocationOpenerChanged, this,
            &LocationRowModel::showLocationOpenerChanged);
    }
    // A new state changes everything read from it, so all three signals go out. This holds for
    // null too: the description falls back to noValue and the menu flag to false.
    Q_EMIT changed();
    Q_EMIT descriptionChanged();
    Q_EMIT showLocationOpenerChanged();
}

std::shared_ptr<LocationAttachment> LocationRowModel::attachment() const
{
    return m_attachment.get() ? m_attachment.get()->as<LocationAttachment>() : nullptr;
}

std::optional<LocationRowModel::Point> LocationRowModel::pointOf(const LocationAttachment &location)
{
    // Looking the entries up, not reading them with a default, keeps a missing coordinate apart
    // from a real 0. One entry without the other counts as no point.
    const auto latitude = location.coordinates.constFind(QStringLiteral("lat"));
    const auto longitude = location.coordinates.constFind(QStringLiteral("long"));
    if (latitude == location.coordinates.cend() || longitude == location.coordinates.cend())
        return std::nullopt;
    return Point {*latitude, *longitude};
}

std::optional<LocationRowModel::Point> LocationRowModel::point() const
{
    const std::shared_ptr<LocationAttachment> location = attachment();
    return location ? pointOf(*location) : std::nullopt;
}

double LocationRowModel::latitude() const
{
    // Gives 0 without a point, which is also a valid latitude; isShown() tells the two apart.
    return point().value_or(Point {}).latitude;
}

double LocationRowModel::longitude() const
{
    return point().value_or(Point {}).longitude;
}

QString LocationRowModel::coordinateText(double value)
{
    return roundTripText(value);
}

QString LocationRowModel::coordinatesText(Point point)
{
    return coordinateText(point.latitude) + QStringLiteral("°, ") + coordinateText(point.longitude)
        + QStringLiteral("°");
}

QString LocationRowModel::coordinatesText() const
{
    const std::optional<Point> shown = point();
    return shown ? coordinatesText(*shown) : QString();
}

// The order of the pair differs by service. For latitude 55.75 and longitude 37.62, Google and
// Apple links carry "55.75,37.62", while Yandex and 2GIS links carry "37.62,55.75". Swapping them
// still gives a valid link, but to another place.
QUrl LocationRowModel::mapUrl(MapApp app, Point point)
{
    const QString latitude = coordinateText(point.latitude);
    const QString longitude = coordinateText(point.longitude);
    QString text;
    switch (app) {
    case MapApp::googleMaps:
        text = QStringLiteral("comgooglemaps://?q=") + latitude + u',' + longitude + QStringLiteral("&zoom=14");
        break;
    case MapApp::yandexMaps:
        text = QStringLiteral("yandexmaps://") + yandexMapsHost + QStringLiteral("/?pt=") + longitude + u','
            + latitude + QStringLiteral("&z=14");
        break;
    case MapApp::twoGis:
        text = QStringLiteral("dgis://") + twoGisHost + QStringLiteral("/routeSearch/rsType/car/to/(") + longitude
            + u',' + latitude + u')';
        break;
    case MapApp::appleMaps:
        text = QStringLiteral("http://") + appleMapsHost + QStringLiteral("/?ll=") + latitude + u',' + longitude
            + QStringLiteral("&q=") + latitude + u',' + longitude;
        break;
    }
    // Text that does not parse becomes an empty QUrl, which openMap() detects with isValid().
    return urls::fromString(text).value_or(QUrl());
}

QString LocationRowModel::mapActionTitleKey(MapApp app)
{
    switch (app) {
    case MapApp::googleMaps:
        return QStringLiteral("Open in Google Maps");
    case MapApp::yandexMaps:
        return QStringLiteral("Open in Yandex Maps");
    case MapApp::twoGis:
        return QStringLiteral("Open in 2GIS");
    case MapApp::appleMaps:
        // U+F8FF is a private-use character whose glyph depends on the font. It is part of the
        // lookup key, so the key in the library's texts must contain it as well.
        return QStringLiteral("Open in \uF8FF Maps");
    }
    return QString();
}

QStringList LocationRowModel::mapActionTitles() const
{
    QStringList titles;
    // The list follows the enum's order, so a title's index is the number that mapUrl(int) and
    // openMap(int) take: index 1 is yandexMaps.
    for (const MapApp app : {MapApp::googleMaps, MapApp::yandexMaps, MapApp::twoGis, MapApp::appleMaps})
        titles.append(Bundle::framework().localizedString(mapActionTitleKey(app)));
    return titles;
}

QString LocationRowModel::hint() const
{
    return standardButton::localizedTitle(QStringLiteral("Показать на карте"));
}

QString LocationRowModel::locationDescription() const
{
    return m_state ? m_state->locationDescription() : noValue;
}

bool LocationRowModel::showLocationOpener() const
{
    return m_state && m_state->showLocationOpener();
}

void LocationRowModel::setShowLocationOpener(bool show)
{
    if (m_state)
        m_state->setShowLocationOpener(show);
}

void LocationRowModel::descriptionWritten()
{
    // Runs for each description change of the row state. The flag is up only during this row's own
    // title write, so that write is announced as a plain change and any other as a replacement
    // too.
    Q_EMIT descriptionChanged();
    if (!m_writingTitle)
        Q_EMIT descriptionReplaced();
}

QUrl LocationRowModel::mapUrl(int app) const
{
    const std::optional<Point> shown = point();
    // The range is checked before the cast, as QML can pass any int: -1 or 4 gives an empty link.
    // The bounds rely on googleMaps staying first and appleMaps last in the enum.
    if (!shown || app < int(MapApp::googleMaps) || app > int(MapApp::appleMaps))
        return QUrl();
    return mapUrl(MapApp(app), *shown);
}

bool LocationRowModel::openMap(MapApp app, const OpenUrlAction &open)
{
    // The menu closes first, whether or not a link can be built or opened afterwards.
    setShowLocationOpener(false);
    const QUrl url = mapUrl(int(app));
    return url.isValid() && open(url);
}

bool LocationRowModel::openMap(int app, QQuickItem *from)
{
    // An unknown action returns here, before the menu is closed.
    if (app < int(MapApp::googleMaps) || app > int(MapApp::appleMaps))
        return false;
    return openMap(MapApp(app), from ? Environment::openUrlOf(from) : OpenUrlAction());
}

void LocationRowModel::loadLocationDescription()
{
    const std::shared_ptr<LocationAttachment> location = attachment();
    const std::optional<Point> shown = location ? pointOf(*location) : std::nullopt;
    // Without a row state there is nowhere to write the description, so no lookup is started.
    if (!shown || !m_state)
        return;
    if (location->title) {
        // The flag works because signal and slot share a thread: descriptionWritten() runs inside
        // the setter call. It must drop right after, or the geocoder's later answer would not
        // count as a replacement.
        m_writingTitle = true;
        m_state->setLocationDescription(*location->title);
        m_writingTitle = false;
    }
    // The answer goes to the row state: the row may be gone by then.
    const std::shared_ptr<Geocoder> geocoder = keys::geocoder()();
    if (!geocoder)
        return;
    // Captures copies and not `this`. The point stays the one asked about even if the row gets
    // another attachment, and the QPointer turns null if the row state is destroyed during the
    // wait.
    asyncOnMainActor([geocoder, state = m_state, point = *shown]() -> QCoro::Task<> {
        const std::optional<QList<Placemark>> placemarks
            = co_await geocoder->reverseGeocodedPlacemarks(point.latitude, point.longitude, QLocale());
        // A failed lookup, an empty list or a first place without a name leaves the current text.
        // Later places are not tried.
        if (!placemarks || placemarks->isEmpty() || !placemarks->first().name)
            co_return;
        // Tested after the co_await, since the state can go away while the coroutine is suspended.
        if (state)
            state->setLocationDescription(*placemarks->first().name);
    });
}

void LocationRowModel::appeared() const
{
    const std::shared_ptr<LocationAttachment> location = attachment();
    if (!location || !pointOf(*location))
        return;
    m_attachment.logWithJson(
        QStringLiteral("LocationRow: onAppeared with ") + toString(location->type) + QStringLiteral(" attachment "));
}

} // namespace mivora

#include "moc_LocationRowModel.cpp"
