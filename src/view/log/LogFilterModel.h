#pragma once

#include "core/Export.h"
#include "view/log/LoggerViewModel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The state behind the tag filter sheet: a working copy of the logger's
// selected tags, seeded once when the viewer model is given, and the offered
// tags narrowed by the search text. Taps and clear change only the copy;
// apply writes it to the logger and closes the sheet; cancel closes it and
// drops the copy. One model per presentation of the sheet. GUI thread only.
class MIVORA_EXPORT LogFilterModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::LoggerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QStringList displayedTags READ displayedTags NOTIFY displayedTagsChanged)
    Q_PROPERTY(QStringList selectedTags READ selectedTagList NOTIFY selectedTagsChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedTagsChanged)

public:
    explicit LogFilterModel(QObject *parent = nullptr);

    LoggerViewModel *viewModel() const { return m_viewModel; }
    // The first model given seeds the selection and the offered tags.
    void setViewModel(LoggerViewModel *viewModel);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QStringList displayedTags() const { return m_displayedTags; }

    QSet<QString> selectedTags() const { return m_selected; }
    bool hasSelection() const { return !m_selected.isEmpty(); }
    Q_INVOKABLE bool isSelected(const QString &tag) const { return m_selected.contains(tag); }
    // Adds the tag to the selection, or removes it when there.
    Q_INVOKABLE void toggle(const QString &tag);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

signals:
    void viewModelChanged();
    void searchTextChanged();
    void displayedTagsChanged();
    void selectedTagsChanged();

private:
    QStringList selectedTagList() const;
    void narrow();

    QPointer<LoggerViewModel> m_viewModel;
    bool m_seeded = false;
    QStringList m_tags;
    QString m_searchText;
    QStringList m_displayedTags;
    QSet<QString> m_selected;
};

} // namespace mivora
