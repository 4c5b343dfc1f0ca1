#pragma once

#include "core/Export.h"
#include "media/PickedItem.h"
#include "platform/picker/PhotoLibrary.h"
#include "ui/ValueBinding.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace mivora {

// Which kinds of asset a picker offers.
class MIVORA_EXPORT PhotoPickerFilter
{
public:
    static PhotoPickerFilter images();
    static PhotoPickerFilter videos();
    static PhotoPickerFilter anyOf(const QList<PhotoPickerFilter> &filters);

    bool matches(const PhotoAsset &asset) const;
    bool operator==(const PhotoPickerFilter &) const = default;

private:
    bool m_images = false;
    bool m_videos = false;
};

// What a picker shows and how it hands items over.
struct MIVORA_EXPORT PhotoPickerConfiguration
{
    std::shared_ptr<const PhotoLibrary> library = PhotoLibrary::shared();
    PickerAssetRepresentationMode preferredAssetRepresentationMode = PickerAssetRepresentationMode::automatic;
    // How many items may be chosen; 0 for no limit.
    int selectionLimit = 1;
    // Absent: every kind.
    std::optional<PhotoPickerFilter> filter;
};

// A one-item selection seen as a list: empty while it holds nothing, else the
// one result; writing a list stores its first element, or nothing.
MIVORA_EXPORT ValueBinding<QList<PickerResult>> selectionList(const ValueBinding<std::optional<PickerResult>> &item);

// The grid of one picker presentation: the library's assets that pass the
// filter (scanned on a worker), and the numbered selection. It reports its end
// once: finished (Add: the selection in the order it was made; Cancel: an
// empty list; a tap with a limit of 1: that item) or dismissed (closed from
// outside). GUI thread.
class MIVORA_EXPORT PhotoPickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A picker's model comes from its PhotoPickerController")
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int selectionLimit READ selectionLimit CONSTANT)
    // Where the picker looks: the library's folders, or, when none of the user's
    // own exists, the ones it would look in (native separators).
    Q_PROPERTY(QStringList folders READ folders CONSTANT)

public:
    enum Role {
        FileUrlRole = Qt::UserRole + 1,
        FileNameRole,
        IsVideoRole,
        // 1... for a selected item in the order of selection, 0 otherwise.
        SelectionNumberRole,
        // An image source of the still at the cell size; empty for a video.
        ThumbnailRole,
    };
    Q_ENUM(Role)

    explicit PhotoPickerModel(PhotoPickerConfiguration configuration, QObject *parent = nullptr);
    ~PhotoPickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isLoading() const { return m_loading; }
    int selectedCount() const { return static_cast<int>(m_selected.size()); }
    int selectionLimit() const { return m_configuration.selectionLimit; }
    QStringList folders() const;
    const PhotoAsset &asset(int row) const { return m_assets.at(row); }
    // The selection's rows in the order they were chosen.
    QList<int> selectedRows() const { return m_selected; }
    bool isFinished() const { return m_finished; }

    // Selects a row (numbered next) or deselects it (the later ones move up).
    // At the limit, a further row is ignored; with a limit of 1 a tap finishes.
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void add();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismiss();

signals:
    void loadingChanged();
    void selectionChanged();
    void finished(const QList<mivora::PickerResult> &results);
    void dismissed();

private:
    void finish(const QList<int> &rows);

    PhotoPickerConfiguration m_configuration;
    QList<PhotoAsset> m_assets;
    QList<int> m_selected;
    bool m_loading = true;
    bool m_finished = false;
};

// A photo picker's presentation, for QML and C++: setting `isPresented` opens
// a model with the configuration in effect at that moment (later changes wait
// for the next opening); the model's end writes false to `isPresented` and
// then, when it finished, the results to `selection`. A dismissal leaves the
// selection as it was. The one-item form (maxSelectionCount 1) also reads as
// `item`. GUI thread.
class MIVORA_EXPORT PhotoPickerController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setIsPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QVariantList selection READ selectionList WRITE setSelectionList NOTIFY selectionChanged)
    Q_PROPERTY(QVariant item READ item NOTIFY selectionChanged)
    Q_PROPERTY(int maxSelectionCount READ maxSelectionCount WRITE setMaxSelectionCount NOTIFY configurationChanged)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY configurationChanged)
    Q_PROPERTY(Mode preferredAssetRepresentationMode READ mode WRITE setMode NOTIFY configurationChanged)
    // The library's folders; empty for the user's own.
    Q_PROPERTY(QStringList libraryRoots READ libraryRoots WRITE setLibraryRoots NOTIFY configurationChanged)
    Q_PROPERTY(mivora::PhotoPickerModel *model READ model NOTIFY modelChanged)

public:
    enum class Filter { all, images, videos };
    Q_ENUM(Filter)
    enum class Mode { automatic, current, compatible };
    Q_ENUM(Mode)

    explicit PhotoPickerController(QObject *parent = nullptr);
    ~PhotoPickerController() override;

    void classBegin() override;
    void componentComplete() override { }

    // C++ form of the configuration (the QML properties write into it).
    PhotoPickerConfiguration configuration() const { return m_configuration; }
    void setConfiguration(PhotoPickerConfiguration configuration);

    bool isPresented() const { return m_isPresented; }
    void setIsPresented(bool presented);
    QList<PickerResult> selection() const { return m_selection; }
    void setSelection(const QList<PickerResult> &selection);
    PhotoPickerModel *model() const { return m_model; }

    QVariantList selectionList() const;
    void setSelectionList(const QVariantList &list);
    QVariant item() const;
    int maxSelectionCount() const { return m_configuration.selectionLimit; }
    void setMaxSelectionCount(int count);
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    Mode mode() const;
    void setMode(Mode mode);
    QStringList libraryRoots() const { return m_roots; }
    void setLibraryRoots(const QStringList &roots);

signals:
    void isPresentedChanged();
    void selectionChanged();
    void configurationChanged();
    void modelChanged();

private:
    void close();

    PhotoPickerConfiguration m_configuration;
    Filter m_filter = Filter::all;
    QStringList m_roots;
    bool m_isPresented = false;
    QList<PickerResult> m_selection;
    QPointer<PhotoPickerModel> m_model;
};

} // namespace mivora
