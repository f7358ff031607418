#pragma once
// Tests and users. Tests run as the superuser, whom the system lets write
// any file: a test of what an ordinary user meets (a file that user cannot
// write) runs again in a process of its own as the user "nobody", where it
// is real. Tests that need the superuser (to act as another user, to bind a
// reserved port, to start sshd) run again as root through sudo where the
// test runs as an ordinary user and sudo runs it without asking for a
// password; elsewhere they skip, saying why.

#include <QString>
#include <QTest>
#include <optional>

namespace OrdinaryUser {
// The user and group id of "nobody".
constexpr int nobody = 65534;
// Whether this process runs as the superuser.
bool isSuperuser();
// Runs this test program's test function as "nobody" and waits for it; true
// when it passed. `output` gets what it wrote.
bool runTestFunction(const QString& function, QString& output);

// How running this test program again as root went.
struct RootRun
{
    bool ran = false;
    bool passed = false;
    // What the run wrote, or why there was none.
    QString output;
};
// Runs this test program's current test function with its current row
// again as root through sudo, and prints its report.
RootRun runAgainAsRoot();
// For a program whose every test needs root, before any test is made: where
// it runs as an ordinary user and sudo can run it as root, runs the whole
// program again so, prints its report and gives the exit code this run ends
// with; elsewhere, or as root, none (the tests run here, and those that
// cannot skip, saying why).
std::optional<int> runProgramAsRoot();
} // namespace OrdinaryUser

// The main of a program whose every test needs root, in place of QTEST_MAIN
// (Application: QApplication, QGuiApplication or QCoreApplication). Where it
// runs as an ordinary user and sudo can run it as root, the report is root's
// run's alone, and this run passes or fails with it.
#define KESTREL_ROOT_TEST_MAIN(TestObject, Application)                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        Application application(argc, argv);                                                                           \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                               \
        if (const std::optional<int> rootRun = OrdinaryUser::runProgramAsRoot())                                       \
            return *rootRun;                                                                                           \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// The first statement of a test function that needs root for `why` (a
// text such as "to act as another user"). As root it goes on. Otherwise the
// function with its current row runs again as root through sudo, its report
// is printed, and the function passes or fails with it; without such a sudo
// it skips, saying why.
#define KESTREL_NEEDS_ROOT(why)                                                                                        \
    do {                                                                                                               \
        if (!OrdinaryUser::isSuperuser()) {                                                                            \
            const OrdinaryUser::RootRun rootRun = OrdinaryUser::runAgainAsRoot();                                      \
            if (!rootRun.ran)                                                                                          \
                QSKIP(qPrintable(QStringLiteral("needs root %1; %2").arg(QStringLiteral(why), rootRun.output)));       \
            QVERIFY2(rootRun.passed, qPrintable(rootRun.output));                                                      \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
