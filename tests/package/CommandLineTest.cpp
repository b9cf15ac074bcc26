#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::AllOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    std::string out;
    std::string err;
};

// The program as a user starts it, but with nowhere to show a window: no display, no Wayland,
// no session bus, and a home folder of its own.
ProgramRun runProgram(const QStringList& arguments, const testing_support::TempDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", QString::fromStdString(home / "home"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home / "cache"));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + home / "no-bus"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(home.path()));
    process.start(QStringLiteral(TOLVANE_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

struct Case {
    const char* what;
    QStringList arguments;
    int exitCode;
    Matcher<std::string> out;
    Matcher<std::string> err;
};

TEST(CommandLine, AnswersAndMistakesEndBeforeTheProgramTouchesAnything) {
    const std::string version = std::string("tolvane ") + TOLVANE_VERSION + "\n";
    const std::string hint = "Try 'tolvane --help' for more information.\n";
    const Matcher<std::string> help =
        AllOf(StartsWith("Usage: " TOLVANE_PROGRAM " [options]\n"), HasSubstr("-h, --help"),
              HasSubstr("-v, --version"), HasSubstr("tray menu"), Not(HasSubstr("platform")));
    const std::vector<Case> cases = {
        {"long version", {"--version"}, 0, Eq(version), IsEmpty()},
        {"short version", {"-v"}, 0, Eq(version), IsEmpty()},
        {"long help", {"--help"}, 0, help, IsEmpty()},
        {"short help", {"-h"}, 0, help, IsEmpty()},
        {"Qt's own options pass",
         {"-platform", "offscreen", "-style", "Fusion", "--version"},
         0,
         Eq(version),
         IsEmpty()},
        {"unknown long option",
         {"--bogus"},
         2,
         IsEmpty(),
         Eq("tolvane: Unknown option 'bogus'.\n" + hint)},
        {"unknown short option", {"-x"}, 2, IsEmpty(), Eq("tolvane: Unknown option 'x'.\n" + hint)},
        {"stray argument",
         {"stray"},
         2,
         IsEmpty(),
         Eq("tolvane: Unexpected argument 'stray'.\n" + hint)},
        {"a mistake beside an answer",
         {"--version", "--bogus"},
         2,
         IsEmpty(),
         Eq("tolvane: Unknown option 'bogus'.\n" + hint)},
        {"Qt option without its value",
         {"-platform"},
         2,
         IsEmpty(),
         Eq("tolvane: Missing value after '-platform'.\n" + hint)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir home;
        for (const char* folder : {"home", "config", "data", "cache", "runtime"})
            home.makeDir(folder);
        const std::string before = testing_support::snapshotTree(home.path());

        const ProgramRun run = runProgram(c.arguments, home);
        ASSERT_FALSE(run.crashed) << run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.out, c.out);
        EXPECT_THAT(run.err, c.err);
        // No preferences file, no cache, no runtime socket: nothing at all was written.
        EXPECT_EQ(testing_support::snapshotTree(home.path()), before);
    }
}

} // namespace
