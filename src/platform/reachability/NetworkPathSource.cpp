/*
 * Turns Qt's reachability into path updates. start() loads a backend if none is there, subscribes
 * to its changes and reports the current state at once, and cancel() ends the reports for good.
 * Connect to pathUpdated before calling start(), because the first report is emitted inside that
 * call.
 */
#include "platform/reachability/NetworkPathSource.h"

#include <QNetworkInformation>

namespace mivora {

namespace {

// Nothing for Unknown: the backend cannot tell.
std::optional<NetworkPathSource::Status> pathStatus(QNetworkInformation::Reachability reachability)
{
    // A network that reaches only the local machine or site counts as unsatisfied; Online alone is
    // satisfied.
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        return NetworkPathSource::Status::satisfied;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return NetworkPathSource::Status::unsatisfied;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

NetworkPathSource::~NetworkPathSource() = default;

SystemNetworkPathSource::SystemNetworkPathSource() = default;

SystemNetworkPathSource::~SystemNetworkPathSource() = default;

void SystemNetworkPathSource::start()
{
    if (m_started || m_cancelled)
        return;
    // Set before the backend is tried, so a failed attempt is not repeated by a later start().
    m_started = true;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    // An instance loaded earlier elsewhere in the process may lack reachability, so having one is
    // not enough.
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    auto report = [this](QNetworkInformation::Reachability reachability) {
        if (m_cancelled)
            return;
        if (const std::optional<Status> status = pathStatus(reachability))
            Q_EMIT pathUpdated(*status);
    };
    connect(information, &QNetworkInformation::reachabilityChanged, this, report);
    report(information->reachability());
}

void SystemNetworkPathSource::cancel()
{
    // The flag outlasts the disconnect: it also makes any later start() return at once.
    m_cancelled = true;
    if (QNetworkInformation *information = QNetworkInformation::instance())
        disconnect(information, nullptr, this, nullptr);
}

} // namespace mivora

#include "moc_NetworkPathSource.cpp"
