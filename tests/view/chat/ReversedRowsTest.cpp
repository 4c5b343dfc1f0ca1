/*
 * Checks a model that shows a source list back to front, using a QStringListModel as the source.
 * One helper reads what the model shows, the other reverses the source's own list, and the
 * randomised test compares the two after every change to the source. The remaining tests fix the
 * row mapping, the roles, a row past the end and a source destroyed before the model.
 */
#include "view/chat/ReversedRows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QStringListModel>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

QStringList shownBy(const ReversedRows &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.rowCount(); ++i)
        shown.append(rows.data(rows.index(i), Qt::DisplayRole).toString());
    return shown;
}

QStringList reversedOf(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

// Random inserts, removals, changes, moves and resets of a source list: after
// each, the rows are the source's reversed, the model stays consistent for
// the tester (which checks the rows around each insert and removal), and a
// persistent index stays on its item.
TEST(ReversedRows, followsTheSourceReversed)
{
    QStringListModel source;
    ReversedRows rows(&source);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The fixed seed gives the same steps on each run, so a step number in a failure can be
    // reached again.
    QRandomGenerator random(49);
    int made = 0;
    for (int step = 0; step < 1500; ++step) {
        const int count = source.rowCount();
        // Below three rows only kinds 0 and 1 can come up, both inserts. The list grows again, and
        // the later branches never call bounded() with a count of zero.
        const int kind = random.bounded(count < 3 ? 2 : 12);
        // A persistent index on a row not touched by this step.
        QPersistentModelIndex kept;
        QString keptText;
        if (count > 0 && kind < 8) {
            kept = rows.index(random.bounded(count));
            keptText = kept.data().toString();
        }
        if (kind < 5) {
            const int at = random.bounded(count + 1);
            const int n = 1 + random.bounded(3);
            source.insertRows(at, n);
            // Inserted rows start out empty. Each gets a number not used before, so no two items
            // can be mistaken for each other.
            for (int i = 0; i < n; ++i)
                source.setData(source.index(at + i), QString::number(made++));
        } else if (kind < 8) {
            const int at = random.bounded(count);
            // The kept index counts from the other end: with five rows, shown row 1 is source row
            // 3. If that is the row to be removed, the index has no item left to follow and is
            // dropped.
            if (kept.isValid() && rows.sourceRow(kept.row()) == at)
                kept = QPersistentModelIndex();
            source.removeRows(at, 1);
        } else if (kind < 10) {
            source.setData(source.index(random.bounded(count)), QString::number(made++));
        } else if (kind < 11) {
            // The source refuses a move onto the row's own place. Nothing changes then, and the
            // comparison still holds.
            source.moveRows({}, random.bounded(count), 1, {}, random.bounded(count + 1));
        } else {
            source.setStringList(source.stringList().mid(0, count / 2));
        }
        ASSERT_EQ(shownBy(rows), reversedOf(source.stringList())) << "step " << step;
        if (kept.isValid()) {
            ASSERT_EQ(kept.data().toString(), keptText) << "step " << step;
        }
    }
}

TEST(ReversedRows, mapsRowsBothWaysAndPassesRoles)
{
    QStringListModel source(QStringList {"a", "b", "c"});
    ReversedRows rows(&source);
    EXPECT_EQ(rows.roleNames(), source.roleNames());
    EXPECT_EQ(rows.data(rows.index(0), Qt::DisplayRole).toString(), "c");
    EXPECT_EQ(rows.sourceRow(0), 2);
    EXPECT_EQ(rows.sourceRow(2), 0);
    EXPECT_FALSE(rows.data(rows.index(3), Qt::DisplayRole).isValid());
}

TEST(ReversedRows, aSourceGoneLeavesNoRows)
{
    auto source = std::make_unique<QStringListModel>(QStringList {"a", "b"});
    ReversedRows rows(source.get());
    source.reset();
    EXPECT_EQ(rows.rowCount(), 0);
}
