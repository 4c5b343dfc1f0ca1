#pragma once

#include "core/Export.h"
#include "logging/ChatLogger.h"
#include "logging/LogEventListModel.h"
#include "logging/SUILogScope.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace mivora {

// The state behind LoggerView: the shown logger's events newest first, the
// title, the minimal-layout switch, the filter sheet and the text export.
// The model holds the logger (C++ owns it; QML never sees the logger itself).
// A host builds it in C++ with any logger and its share action:
//     auto *viewModel = new LoggerViewModel(logger, [](const QString &text) { ... });
// or names a scope by its raw value in QML: LoggerViewModel { scope: 4 } (network).
// The first logger given is kept for the model's life. GUI thread only.
class MIVORA_EXPORT LoggerViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int scope READ scopeValue WRITE setScopeValue NOTIFY loggerChanged)
    Q_PROPERTY(mivora::LogEventListModel *events READ events NOTIFY loggerChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY titleChanged)
    Q_PROPERTY(bool isMinimal READ isMinimal WRITE setMinimal NOTIFY isMinimalChanged)
    Q_PROPERTY(QString layoutSymbol READ layoutSymbol NOTIFY isMinimalChanged)
    Q_PROPERTY(bool isPresentedFilter READ isPresentedFilter WRITE setPresentedFilter NOTIFY
            isPresentedFilterChanged)

public:
    using ShareAction = std::function<void(const QString &text)>;

    explicit LoggerViewModel(QObject *parent = nullptr);
    LoggerViewModel(std::shared_ptr<ChatLogger> logger, ShareAction shareAction, QObject *parent = nullptr);

    const std::shared_ptr<ChatLogger> &logger() const { return m_logger; }
    // Takes `logger` unless the model already shows one.
    void setLogger(std::shared_ptr<ChatLogger> logger);
    void setShareAction(ShareAction action) { m_shareAction = std::move(action); }

    LogEventListModel *events() const { return m_events; }
    // "<count> <name> Events", or "<count> Events" for a logger without a name.
    QString title() const;
    bool isEmpty() const;

    bool isMinimal() const { return m_minimal; }
    void setMinimal(bool minimal);
    Q_INVOKABLE void toggleMinimal() { setMinimal(!m_minimal); }
    QString layoutSymbol() const;

    bool isPresentedFilter() const { return m_presentedFilter; }
    void setPresentedFilter(bool presented);
    Q_INVOKABLE void toggleFilter() { setPresentedFilter(!m_presentedFilter); }

    // Each tag text on any recorded event (also those the filter hides), once.
    Q_INVOKABLE QStringList offeredTags() const;
    // The selected tag texts of the logger.
    QSet<QString> filteredTags() const;
    void applyFilter(const QSet<QString> &tags);

    // Hands the export of the displayed events to the share action and to `shared`.
    Q_INVOKABLE void share();

signals:
    void loggerChanged();
    void titleChanged();
    void isMinimalChanged();
    void isPresentedFilterChanged();
    void shared(const QString &text);

private:
    int scopeValue() const;
    void setScopeValue(int scope);

    std::shared_ptr<ChatLogger> m_logger;
    LogEventListModel *m_events = nullptr;
    ShareAction m_shareAction;
    bool m_minimal = false;
    bool m_presentedFilter = false;
};

} // namespace mivora
