/*
 * Connects one ChatLogger to the log screen. The logger arrives through the constructor,
 * setLogger() or a scope number, and setLogger() then builds the event list and forwards the
 * logger's changes as titleChanged. Until then the getters answer as for an empty log.
 */
#include "view/log/LoggerViewModel.h"

#include "logging/SUILoggerService.h"

namespace mivora {

LoggerViewModel::LoggerViewModel(QObject *parent)
    : QObject(parent)
{ }

LoggerViewModel::LoggerViewModel(std::shared_ptr<ChatLogger> logger, ShareAction shareAction, QObject *parent)
    : QObject(parent)
    , m_shareAction(std::move(shareAction))
{
    setLogger(std::move(logger));
}

void LoggerViewModel::setLogger(std::shared_ptr<ChatLogger> logger)
{
    // A second logger is ignored, so the list is built and the signals are connected once.
    if (m_logger || !logger)
        return;
    m_logger = std::move(logger);
    m_events = new LogEventListModel(m_logger, this);
    m_events->setNewestFirst(true);
    // New events and a changed filter both alter the displayed count, on which title and isEmpty
    // depend.
    connect(m_logger.get(), &ChatLogger::logsChanged, this, &LoggerViewModel::titleChanged);
    connect(m_logger.get(), &ChatLogger::filteredTagsChanged, this, &LoggerViewModel::titleChanged);
    Q_EMIT loggerChanged();
    Q_EMIT titleChanged();
}

int LoggerViewModel::scopeValue() const
{
    return m_logger ? static_cast<int>(m_logger->scope()) : -1;
}

void LoggerViewModel::setScopeValue(int scope)
{
    // A number that matches no scope leaves the model as it was.
    for (SUILogScope each : allLogScopes()) {
        if (static_cast<int>(each) == scope)
            setLogger(sharedLoggerService().logger(each));
    }
}

QString LoggerViewModel::title() const
{
    // Twelve displayed events of a logger named "network" give "12 network Events"; without a
    // logger the text is "0 Events".
    const qsizetype count = m_logger ? m_logger->displayedCount() : 0;
    QString text = QString::number(count) + QLatin1Char(' ');
    if (m_logger && m_logger->name())
        text += *m_logger->name() + QLatin1Char(' ');
    return text + QLatin1String("Events");
}

bool LoggerViewModel::isEmpty() const
{
    return !m_logger || m_logger->displayedCount() == 0;
}

void LoggerViewModel::setMinimal(bool minimal)
{
    if (minimal == m_minimal)
        return;
    m_minimal = minimal;
    Q_EMIT isMinimalChanged();
}

QString LoggerViewModel::layoutSymbol() const
{
    return m_minimal ? QStringLiteral("list.bullet.circle") : QStringLiteral("list.bullet.circle.fill");
}

void LoggerViewModel::setPresentedFilter(bool presented)
{
    if (presented == m_presentedFilter)
        return;
    m_presentedFilter = presented;
    Q_EMIT isPresentedFilterChanged();
}

QStringList LoggerViewModel::offeredTags() const
{
    return m_logger ? m_logger->tagList() : QStringList();
}

QSet<QString> LoggerViewModel::filteredTags() const
{
    return m_logger ? m_logger->filteredTags() : QSet<QString>();
}

void LoggerViewModel::applyFilter(const QSet<QString> &tags)
{
    if (m_logger)
        m_logger->setFilteredTags(tags);
}

void LoggerViewModel::share()
{
    // This also covers a missing logger, which the next line would dereference.
    if (isEmpty())
        return;
    const QString text = m_logger->blob();
    if (m_shareAction)
        m_shareAction(text);
    Q_EMIT shared(text);
}

} // namespace mivora

#include "moc_LoggerViewModel.cpp"
