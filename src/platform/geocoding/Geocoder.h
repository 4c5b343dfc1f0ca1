#pragma once

#include "core/Export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// A place found at a point.
struct Placemark
{
    std::optional<QString> name;

    bool operator==(const Placemark &) const = default;
};

// Reverse geocoding: the places at a point. The library takes its geocoder from
// the dependency container (keys::geocoder); a host registers its own there.
// GUI thread.
class MIVORA_EXPORT Geocoder
{
public:
    virtual ~Geocoder();
    // The places at the point, in the order found, named for `locale` where the
    // service can; nothing when the lookup fails. Completes exactly once.
    virtual QCoro::Task<std::optional<QList<Placemark>>> reverseGeocodedPlacemarks(
        double latitude, double longitude, QLocale locale) = 0;
};

// The desktop has no geocoding service of its own, and this one sends no
// coordinates anywhere: every lookup fails at once.
class MIVORA_EXPORT DesktopGeocoder : public Geocoder
{
public:
    QCoro::Task<std::optional<QList<Placemark>>> reverseGeocodedPlacemarks(
        double latitude, double longitude, QLocale locale) override;
};

// A geocoder for tests: records each lookup and answers it with the answer set
// when it is answered: at once, or, while holding, when released. Lookups still
// held when it goes never answer: release them first. GUI thread.
class MIVORA_EXPORT FakeGeocoder : public Geocoder
{
public:
    struct Lookup
    {
        double latitude = 0;
        double longitude = 0;
        QString localeName; // QLocale::name()
    };

    FakeGeocoder();
    ~FakeGeocoder() override;

    // The answer of the lookups answered from now on (by default a failure).
    void setAnswer(std::optional<QList<Placemark>> answer);
    // Whether lookups wait for releaseAll().
    void setHolding(bool holding);
    // Answers every waiting lookup, in order.
    void releaseAll();
    int heldCount() const;
    QList<Lookup> lookups() const;

    QCoro::Task<std::optional<QList<Placemark>>> reverseGeocodedPlacemarks(
        double latitude, double longitude, QLocale locale) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace mivora
