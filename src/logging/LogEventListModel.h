#pragma once

#include "core/Export.h"
#include "logging/ChatLogger.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>

namespace mivora {

// The displayed events of one logger as a list model, in append order, or
// newest first (row i shows displayed event n - 1 - i, and an append inserts
// at row 0); rows are added as events are appended and the model resets when
// the tag filter or the order changes. The model holds the logger. Lives on
// the GUI thread.
class MIVORA_EXPORT LogEventListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(bool newestFirst READ newestFirst WRITE setNewestFirst NOTIFY newestFirstChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateCreatedRole,
        LevelRole,
        LevelDescriptionRole,
        LevelColorRole,
        LevelEmojiRole,
        MessageRole,
        ErrorRole,
        FileRole,
        LineRole,
        TagsRole,
    };

    explicit LogEventListModel(std::shared_ptr<ChatLogger> logger, QObject *parent = nullptr);

    const std::shared_ptr<ChatLogger> &logger() const { return logger_; }
    // Every tag text of the logger's events, once each.
    QStringList tags() const { return logger_->tagList(); }

    bool newestFirst() const { return newestFirst_; }
    void setNewestFirst(bool newestFirst);
    // The displayed event of a row.
    LogEvent eventAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void tagsChanged();
    void newestFirstChanged();

private:
    void onLogsChanged();
    void onFilterChanged();

    std::shared_ptr<ChatLogger> logger_;
    int rows_ = 0;
    int tagCount_ = 0;
    bool newestFirst_ = false;
};

} // namespace mivora
