// The command lines of zrm and zrm-cli as a user types them: the real
// programs, in processes of their own.
#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;

// The status stays -1 for a program that did not start, ran out of time or crashed, so it cannot
// pass for an expected exit status.
struct Finished {
    int status = -1;
    std::string out, err;
};

// Runs one program to its end and collects both output streams. An empty working directory leaves
// the child in that of the test process.
Finished
runProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Finished finished;
    // The limit is in milliseconds, so 30 seconds. After the kill a second wait lets the child end
    // before the QProcess object is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

// The compiler joins the two parts, so ZRM_BINARY_DIR must be defined as a string literal.
const QString kZrm = QStringLiteral(ZRM_BINARY_DIR "/bin/zrm");
const QString kCli = QStringLiteral(ZRM_BINARY_DIR "/bin/zrm-cli");

// Each is refused before any window opens: without a display, a program that
// went on would fail at once instead of showing a window.
TEST(CommandLine, ZrmRefusesWhatItWouldIgnore) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go too: set to offscreen, it would let the program run on without a
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const struct {
        QStringList arguments;
        // Status 2 goes with arguments that make no sense as given, 1 with a well-formed command
        // line whose folder is not there.
        int status;
        std::string message;
    } cases[] = {
        {{"stray"}, 2, "zrm: unexpected argument \"stray\" (see zrm --help)\n"},
        {{"--scenario", "volts"},
         2,
         "zrm: --scenario chooses what the demo meter measures; it needs --demo\n"},
        {{"--home", "/nonexistent/x"},
         1,
         "zrm: The program folder /nonexistent/x given by --home does not exist.\n"},
    };
    for (const auto& c : cases) {
        const Finished finished = runProgram(kZrm, c.arguments, environment);
        EXPECT_EQ(finished.status, c.status) << c.message;
        EXPECT_EQ(finished.err, c.message);
    }
}

TEST(CommandLine, ZrmCliRefusesAProgramFolderThatIsNotThere) {
    const std::string missing =
        " The program folder /nonexistent given by --home does not exist.\n";
    for (const char* command : {"home", "show", "decode"}) {
        QStringList arguments = {command, "--home", "/nonexistent"};
        // The command is a bare pointer, and the std::string makes this compare text, not
        // addresses. The other two commands get an existing file, so that the folder is all there
        // is to complain about.
        if (command != std::string("home"))
            arguments << "/dev/null";
        const Finished finished = runProgram(kCli, arguments);
        EXPECT_EQ(finished.status, 1) << command;
        EXPECT_EQ(finished.out, "");
        EXPECT_EQ(finished.err, "zrm-cli " + std::string(command) + ":" + missing);
    }
}

TEST(CommandLine, EachCommandHasItsOwnHelp) {
    for (const char* command :
         {"decode", "sample", "simulate", "record", "branding", "show", "home", "export"}) {
        const Finished finished = runProgram(kCli, {command, "--help"});
        EXPECT_EQ(finished.status, 0) << command;
        // The blank at the end makes the whole command name count, not just its beginning.
        EXPECT_TRUE(finished.out.starts_with("Usage: zrm-cli " + std::string(command) + " "))
            << finished.out;
        // The general help has this heading, so its absence shows that the command's own text was
        // printed.
        EXPECT_EQ(finished.out.find("Commands:"), std::string::npos) << command;
    }
    const Finished all = runProgram(kCli, {"--help"});
    EXPECT_NE(all.out.find("Commands:\n  decode [--home DIR] [--family NAME] [FILE]\n"),
              std::string::npos);
    EXPECT_NE(all.out.find("\n  record [--home DIR] [--port DEVICE] [--interval SECONDS]\n"
                           "         [--samples N | --seconds T]"),
              std::string::npos)
        << all.out;
}

// Without $HOME and without an account entry, nothing may land in the
// working directory: a user the account database does not know.
TEST(CommandLine, NoHomeFolderIsAPlainRefusal) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run as a user without an account entry";
    const fs::path work = test::makeTempFolder("zrm-nohome");
    // User 54321 must be able to write here, otherwise the empty folder at the end would prove
    // nothing.
    fs::permissions(work, fs::perms::all);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // ZRM_HOME or XDG_DATA_HOME alone would already name a folder, so removing HOME is not enough.
    for (const char* name : {"HOME", "ZRM_HOME", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(name));
    // setpriv changes the ids and then becomes zrm-cli, so the status and the error text are those
    // of the program. The environment is passed on, still without the three variables.
    const Finished finished = runProgram(
        QStringLiteral("setpriv"),
        {"--reuid=54321", "--regid=54321", "--clear-groups", kCli, "decode", "/dev/null"},
        environment, QString::fromStdString(work.string()));
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.err, "zrm-cli decode: There is no program folder: $HOME is not set and the "
                            "user account names no home folder. Give one with --home DIR or "
                            "$ZRM_HOME.\n");
    EXPECT_TRUE(fs::is_empty(work));
    fs::remove_all(work);
}

} // namespace
} // namespace zrm
