#pragma once

#include <QString>

namespace mivora::test {

// Whether a warning breaks the test that caused it: a QAbstractItemModelTester
// report ("qt.modeltest"), a QML/JavaScript warning, or Qt's report of a
// network reply ended twice. The library's own
// categories ("mivora.*") warn about faults that tests provoke on purpose.
bool isFailingWarning(const char *category, const QString &message);

// Installs a message handler that prints every message as before and adds a
// test failure for each failing warning, on whatever thread it comes from.
// TestMain installs it for every test program.
void installFailOnWarnings();

} // namespace mivora::test
