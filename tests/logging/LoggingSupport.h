#pragma once

#include "logging/ChatLogger.h"
#include "support/Wait.h"

#include <QLocale>

#include <ctime>

namespace logtest {

class Tag : public mivora::LogTagging
{
public:
    explicit Tag(QString value)
        : value_(std::move(value))
    {
    }
    QString value() const override { return value_; }

private:
    QString value_;
};

inline mivora::LogTag tag(const QString &value)
{
    return std::make_shared<Tag>(value);
}

// US English in UTC before anything exports: the export formats are taken once.
class LoggingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Spins the event loop until the logger holds `count` events.
    static bool waitForCount(const mivora::ChatLogger &logger, qsizetype count)
    {
        return mivora::test::waitUntil([&] { return logger.logs().size() >= count; });
    }
};

} // namespace logtest
