// The test harness itself: a broken model contract or a QML warning fails the
// test that caused it (TestMain installs the handler).
#include "support/FailOnWarnings.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace mivora;

namespace {

// A list that answers a negative row count, which no model may.
class BrokenListModel : public QAbstractListModel
{
public:
    // The -1 is given for the root, where the model tester looks first. A valid parent gets 0, as
    // is right for a flat list.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : -1; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

// The failures that `body` adds on this thread, kept from the running test.
template<class F> std::vector<std::string> failuresOf(F body)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Has to run while the reporter is in scope: its destructor hands failures back to the
        // running test's own reporter.
        body();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

} // namespace

TEST(Harness, BrokenModelContractFailsTheTest)
{
    const auto failures = failuresOf([] {
        BrokenListModel model;
        // The tester examines the model in its constructor, so creating it is enough. In Warning
        // mode it logs under "qt.modeltest" instead of aborting, and the installed handler turns
        // that into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    });
    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("qt.modeltest"), std::string::npos) << failures.front();
}

TEST(Harness, QmlWarningFailsTheTest)
{
    const auto failures = failuresOf([] {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The URL gives the inline source a name for its warnings. The bad binding stands after
        // the first newline, hence "Broken.qml:2" below.
        component.setData(
            "import QtQuick\nItem { width: missingName }\n", QUrl(QStringLiteral("file:///Broken.qml")));
        std::unique_ptr<QObject> item(component.create());
        // A binding that fails to evaluate is a warning and not a creation error, so the item
        // exists all the same.
        ASSERT_NE(item, nullptr);
    });
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("Broken.qml:2"), std::string::npos) << failures.front();
}

TEST(Harness, WhichWarningsFail)
{
    // Some categories fail whatever the text says. In the default category, or with none, it takes
    // a source position such as "B.qml:3:" or "inline:2:8:", while the same look in another
    // category's message is let through.
    const struct
    {
        const char *category;
        const char *message;
        bool fails;
    } cases[] = {
        {"qt.modeltest", "FAIL! model->hasChildren(topIndex)", true},
        {"qml", "Binding loop detected", true},
        {"js", "console.warn from a view", true},
        {"qt.qml.binding.removal", "Overwriting binding", true},
        {"default", "file:///x/Main.qml:12:5: ReferenceError: y is not defined", true},
        {nullptr, "qrc:/a/B.qml:3: TypeError", true},
        {"default", "file:///tmp/inline:2:8: ReferenceError: x is not defined", true},
        {"default", "QSocketNotifier: plain Qt warning", false},
        {"mivora.socketio", "Main.qml:1 in a payload", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(test::isFailingWarning(c.category, QString::fromUtf8(c.message)), c.fails) << c.message;
    const QString endedTwice
        = QStringLiteral("QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once.");
    EXPECT_FALSE(test::isFailingWarning("default", endedTwice));
    {
        // The message counts as a failure just while this object lives. The check after the block
        // shows that its destructor puts the earlier rule back.
        const test::RepliesEndedTwiceFail scoped;
        EXPECT_TRUE(test::isFailingWarning("default", endedTwice));
    }
    EXPECT_FALSE(test::isFailingWarning("default", endedTwice));
}
