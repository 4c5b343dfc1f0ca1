/*
 * Shows a logger's displayed events as list rows and reads each event from the logger when a view
 * asks for it. The model keeps its own row count and changes it between the begin and end calls,
 * so views are told of a change before they can ask for new rows. The logger's two signals drive
 * this: an append inserts rows, a filter change resets the model.
 */
#include "logging/LogEventListModel.h"

namespace mivora {

// The logger must not be null, as its counts are read right here. logger_ is declared before both
// counts and so is set first.
LogEventListModel::LogEventListModel(std::shared_ptr<ChatLogger> logger, QObject *parent)
    : QAbstractListModel(parent)
    , logger_(std::move(logger))
    , rows_(static_cast<int>(logger_->displayedCount()))
    , tagCount_(static_cast<int>(logger_->tagList().size()))
{
    connect(logger_.get(), &ChatLogger::logsChanged, this, &LogEventListModel::onLogsChanged);
    connect(logger_.get(), &ChatLogger::filteredTagsChanged, this, &LogEventListModel::onFilterChanged);
}

int LogEventListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant LogEventListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, rows out of range, indexes of another model and children, since
    // the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LogEvent event = eventAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return event.message();
    case IdRole:
        return event.id();
    case DateCreatedRole:
        return event.dateCreated();
    case LevelRole:
        return static_cast<int>(event.level());
    case LevelDescriptionRole:
        return logLevelDescription(event.level());
    case LevelColorRole:
        return logLevelColor(event.level());
    case LevelEmojiRole:
        return logLevelEmoji(event.level());
    case ErrorRole:
        return event.errorDescription();
    case FileRole:
        return event.metadata().fileText();
    case LineRole:
        return event.metadata().line;
    case TagsRole:
        return event.metadata().tagValues();
    default:
        return {};
    }
}

QHash<int, QByteArray> LogEventListModel::roleNames() const
{
    return {
        {IdRole, "eventId"},
        {DateCreatedRole, "dateCreated"},
        {LevelRole, "level"},
        {LevelDescriptionRole, "levelDescription"},
        {LevelColorRole, "levelColor"},
        {LevelEmojiRole, "levelEmoji"},
        {MessageRole, "message"},
        {ErrorRole, "errorDescription"},
        {FileRole, "file"},
        {LineRole, "line"},
        {TagsRole, "tags"},
    };
}

void LogEventListModel::setNewestFirst(bool newestFirst)
{
    // Without this, setting the same order again would reset every attached view.
    if (newestFirst == newestFirst_)
        return;
    beginResetModel();
    newestFirst_ = newestFirst;
    endResetModel();
    Q_EMIT newestFirstChanged();
}

LogEvent LogEventListModel::eventAt(int row) const
{
    if (row < 0 || row >= rows_)
        return {};
    // Counts back from rows_, the number views know. With 5 rows, newest first, row 0 reads event
    // 4 and row 4 reads event 0.
    return logger_->displayedAt(newestFirst_ ? rows_ - 1 - row : row);
}

void LogEventListModel::onLogsChanged()
{
    const int count = static_cast<int>(logger_->displayedCount());
    // An event held back by the filter leaves the count as it was, so no row is inserted. Going
    // from 10 to 13 inserts rows 0 to 2 when newest first, else rows 10 to 12.
    if (count > rows_) {
        if (newestFirst_)
            beginInsertRows({}, 0, count - rows_ - 1);
        else
            beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    }
    const int tagCount = static_cast<int>(logger_->tagList().size());
    // The size is enough to compare: each tag text is listed once, so a new one makes the list
    // longer.
    if (tagCount != tagCount_) {
        tagCount_ = tagCount;
        Q_EMIT tagsChanged();
    }
}

void LogEventListModel::onFilterChanged()
{
    // A filter can add or drop rows anywhere, which a single insertion cannot express.
    beginResetModel();
    rows_ = static_cast<int>(logger_->displayedCount());
    endResetModel();
}

} // namespace mivora

#include "moc_LogEventListModel.cpp"
