/*
 * Drives the photo picker's controller, and the model it hands out while presented, over a
 * temporary folder of five images and a video. A test sets a configuration, opens the picker,
 * toggles rows and ends the session by adding, cancelling, dismissing or closing from outside,
 * then reads the outcome from the controller's selection. The configuration has to be set before
 * opening, since an open session keeps the one it started with. The last test stands apart and
 * checks the adapter that shows one optional result as a list.
 */
#include "media/PhotoPicker.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace mivora;

namespace {

// Five stills and a video, the first the newest.
class PickerLibrary
{
public:
    // Each file is dated a minute before the one written ahead of it, and rows run from the newest
    // down. Tests can therefore name a file by its row: row 2 is p2.png and row 5 the video.
    PickerLibrary()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QDateTime when = QDateTime::currentDateTimeUtc();
        for (const char *name : {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png", "v5.mp4"}) {
            const QString path = m_dir.filePath(QLatin1String(name));
            if (QLatin1String(name).endsWith(QLatin1String(".mp4"))) {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                // The length is given outright because the data starts with a zero byte, where a C
                // string would end. The literal is split because the "f" would otherwise be read
                // as one more hex digit of \x18.
                file.write(QByteArray("\x00\x00\x00\x18" "ftypmp42", 12));
            } else {
                image.save(path, "PNG");
            }
            // setFileTime needs an open file, and it has to come after the content, as a later
            // write would move the time again.
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            when = when.addSecs(-60);
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
        library = std::make_shared<const PhotoLibrary>(QStringList {m_dir.path()});
    }

    PhotoPickerConfiguration configuration(int limit) const
    {
        PhotoPickerConfiguration configuration;
        configuration.library = library;
        configuration.selectionLimit = limit;
        return configuration;
    }

    std::shared_ptr<const PhotoLibrary> library;

private:
    // Deletes the folder when destroyed, so the library object has to outlive the pickers opened
    // on it; declaring it before the controller ensures that.
    QTemporaryDir m_dir;
};

// Presents the picker and waits for loading to end, so that rows can be counted and toggled. The
// model is for this session: once closed, the controller gives none, and a test has to open again
// and take the pointer anew.
PhotoPickerModel *openedModel(PhotoPickerController &controller)
{
    controller.setIsPresented(true);
    PhotoPickerModel *model = controller.model();
    EXPECT_TRUE(model);
    EXPECT_TRUE(test::waitUntil([&] { return !model->isLoading(); }));
    return model;
}

// One entry per row: 0 if not selected, otherwise its place in the order of selection, counted
// from 1.
QList<int> numbers(const PhotoPickerModel &model)
{
    QList<int> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), PhotoPickerModel::SelectionNumberRole).toInt());
    return out;
}

QStringList namesOf(const QList<PickerResult> &results)
{
    QStringList names;
    for (const PickerResult &result : results)
        names.append(result.itemProvider()->fileUrl().fileName());
    return names;
}

} // namespace

TEST(PhotoPicker, limitOneFinishesOnATap)
{
    const PickerLibrary library;
    PhotoPickerController controller;
    controller.setConfiguration(library.configuration(1));
    PhotoPickerModel *model = openedModel(controller);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->rowCount(), 6);
    // With a limit of 1 the tap itself commits and closes; add() is not needed.
    model->toggle(2);
    EXPECT_FALSE(controller.isPresented());
    EXPECT_FALSE(controller.model());
    EXPECT_EQ(namesOf(controller.selection()), QStringList {QStringLiteral("p2.png")});
}

TEST(PhotoPicker, limitThreeIgnoresAFourthAndRenumbers)
{
    const PickerLibrary library;
    PhotoPickerController controller;
    controller.setConfiguration(library.configuration(3));
    PhotoPickerModel *model = openedModel(controller);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const int row : {4, 1, 3, 0})
        model->toggle(row);
    // Rows 4, 1 and 3 were tapped first and hold places 1, 2 and 3. The fourth tap, on row 0,
    // leaves it at 0.
    EXPECT_EQ(numbers(*model), (QList<int> {0, 2, 0, 3, 1, 0}));
    model->toggle(1); // deselect: the later ones move up
    EXPECT_EQ(numbers(*model), (QList<int> {0, 0, 0, 2, 1, 0}));
    // Deselecting row 1 freed a place, so the video fits in as the third.
    model->toggle(5);
    EXPECT_EQ(model->selectedCount(), 3);
    EXPECT_TRUE(controller.isPresented());
    model->add();
    EXPECT_FALSE(controller.isPresented());
    // Results keep the order of tapping, not of rows: 4, 3, then 5.
    EXPECT_EQ(namesOf(controller.selection()),
        (QStringList {QStringLiteral("p4.png"), QStringLiteral("p3.png"), QStringLiteral("v5.mp4")}));
}

TEST(PhotoPicker, zeroIsUnlimitedAndFiltersApply)
{
    const PickerLibrary library;
    PhotoPickerController controller;
    PhotoPickerConfiguration configuration = library.configuration(0);
    configuration.filter = PhotoPickerFilter::images();
    controller.setConfiguration(configuration);
    PhotoPickerModel *model = openedModel(controller);
    ASSERT_EQ(model->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        model->toggle(row);
    EXPECT_EQ(model->selectedCount(), 5);
    model->add();
    EXPECT_EQ(controller.selection().size(), 5);

    configuration.filter = PhotoPickerFilter::videos();
    controller.setConfiguration(configuration);
    EXPECT_EQ(openedModel(controller)->rowCount(), 1);
    // Nothing ended this session, so it is closed here; otherwise the next filter would wait
    // behind it.
    controller.setIsPresented(false);
    configuration.filter = PhotoPickerFilter::anyOf({PhotoPickerFilter::videos(), PhotoPickerFilter::images()});
    controller.setConfiguration(configuration);
    EXPECT_EQ(openedModel(controller)->rowCount(), 6);
}

TEST(PhotoPicker, cancelEmptiesDismissalKeeps)
{
    const PickerLibrary library;
    PhotoPickerController controller;
    controller.setConfiguration(library.configuration(2));
    PhotoPickerModel *model = openedModel(controller);
    model->toggle(0);
    model->add();
    ASSERT_EQ(controller.selection().size(), 1);

    // Escape or a press outside: closed, the selection kept.
    model = openedModel(controller);
    // Toggled but not added, so p1.png must not reach the selection.
    model->toggle(1);
    model->dismiss();
    EXPECT_FALSE(controller.isPresented());
    EXPECT_EQ(namesOf(controller.selection()), QStringList {QStringLiteral("p0.png")});
    // Closed from outside: the same.
    openedModel(controller)->toggle(3);
    controller.setIsPresented(false);
    EXPECT_EQ(controller.selection().size(), 1);

    int changes = 0;
    // Connected after the earlier rounds, so the count covers only this opening and its cancel:
    // one notice as the selection goes from one result to none.
    QObject::connect(&controller, &PhotoPickerController::selectionChanged, [&] { ++changes; });
    openedModel(controller)->cancel();
    EXPECT_FALSE(controller.isPresented());
    EXPECT_TRUE(controller.selection().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST(PhotoPicker, aConfigurationChangeWaitsForTheNextOpening)
{
    const PickerLibrary library;
    PhotoPickerController controller;
    controller.setConfiguration(library.configuration(0));
    PhotoPickerModel *model = openedModel(controller);
    PhotoPickerConfiguration one = library.configuration(1);
    one.filter = PhotoPickerFilter::videos();
    controller.setConfiguration(one);
    EXPECT_EQ(model->rowCount(), 6);
    model->toggle(0);
    EXPECT_TRUE(controller.isPresented()); // still unlimited
    model->cancel();
    model = openedModel(controller);
    // Both parts of the new configuration now hold: the filter leaves one video, and the limit of
    // 1 closes on the tap.
    EXPECT_EQ(model->rowCount(), 1);
    model->toggle(0);
    EXPECT_FALSE(controller.isPresented());
}

TEST(PhotoPicker, oneItemAdapter)
{
    QTemporaryDir dir;
    std::optional<PickerResult> item;
    const ValueBinding<QList<PickerResult>> list = selectionList(ValueBinding<std::optional<PickerResult>>::of(item));
    EXPECT_TRUE(list.value().isEmpty());
    const PickerResult a(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png")))),
        QStringLiteral("a"));
    const PickerResult b(ItemProvider::contentsOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.png")))),
        QStringLiteral("b"));
    // Writing goes through to `item`: of two results the first is kept, and an empty list clears
    // it.
    list.setValue({a, b});
    EXPECT_EQ(item, a);
    EXPECT_EQ(list.value(), QList<PickerResult> {a});
    list.setValue({});
    EXPECT_FALSE(item);
}
