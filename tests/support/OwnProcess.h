#pragma once
// Test functions that must be the first of their process to use what a
// process holds once (its proxy script, named and loaded at the first use):
// where another function of the program came first, such a function runs
// again alone, in a process of its own.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

namespace OwnProcess {
// The current test function with its row, as a test program's command line names it.
QString currentTest();
// Runs this test program's current test function with its row alone in a
// new process and waits for it; true when it passed. `output` gets what it
// wrote.
bool runCurrentTest(QString& output);
// The same through a launcher with its arguments (the test program and its
// function follow them), in the environment.
bool runCurrentTestThrough(const QString& launcher, const QStringList& launcherArguments,
                           const QProcessEnvironment& environment, QString& output);
} // namespace OwnProcess

// The first statement of such a test function, `used` telling whether this
// process has used it already: then the function runs again alone, its
// report is printed, and the function passes or fails with it.
#define KESTREL_ALONE_IF(used)                                                                                         \
    do {                                                                                                               \
        if (used) {                                                                                                    \
            QString aloneOutput;                                                                                       \
            const bool alonePassed = OwnProcess::runCurrentTest(aloneOutput);                                          \
            qInfo("In a process of its own:\n%s", qPrintable(aloneOutput));                                            \
            QVERIFY2(alonePassed, "the run in a process of its own failed: its report is above");                      \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
