#pragma once

#include <QString>

namespace mivora::test {

// Whether a warning breaks the test that caused it: a QAbstractItemModelTester
// report ("qt.modeltest"), a QML/JavaScript warning, or, while a
// RepliesEndedTwiceFail is alive, Qt's report of a network reply ended twice
// (an abort() after its transfer had failed). The library's own
// categories ("mivora.*") warn about faults that tests provoke on purpose.
bool isFailingWarning(const char *category, const QString &message);

// Installs a message handler that prints every message as before and adds a
// test failure for each failing warning, on whatever thread it comes from.
// TestMain installs it for every test program.
void installFailOnWarnings();

// While alive, Qt's report of a reply ended twice fails the test. Scoped to
// the tests of a path that must never end a reply twice: the data loader's
// own aborts (a refused head or redirect, a cap, its destruction) can still
// meet an error already queued, which Qt reports and otherwise ignores.
class RepliesEndedTwiceFail
{
public:
    RepliesEndedTwiceFail();
    ~RepliesEndedTwiceFail();
    RepliesEndedTwiceFail(const RepliesEndedTwiceFail &) = delete;
    RepliesEndedTwiceFail &operator=(const RepliesEndedTwiceFail &) = delete;
};

} // namespace mivora::test
