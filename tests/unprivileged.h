#pragma once

// Root may read and write whatever the permission bits say, so a test of a
// refused access proves nothing as root. Such a test starts with
//
//     if (test::rerunAsUnprivilegedUser())
//         return;
//
// As root, that runs the same test again in a child process of this test
// executable as the user nobody, and passes or fails with the child; the
// caller's body is then left out. As any other user it returns false and the
// body runs here.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zrm::test {

namespace unprivileged {

struct Finished {
    int status = -1; // the exit status; -1 when the child did not exit by itself
    std::string output;
};

// Runs argv with its standard output and error collected, in folder, with
// HOME and XDG_RUNTIME_DIR of its own.
inline Finished run(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                    const std::filesystem::path& runtime) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    Finished finished;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        finished.status = WEXITSTATUS(status);
    return finished;
}

} // namespace unprivileged

inline bool rerunAsUnprivilegedUser() {
    if (::geteuid() != 0)
        return false;
    namespace fs = std::filesystem;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "no user nobody to run " << name << " as";
        return true;
    }

    // The build folder may be closed to that user: the child runs a copy of
    // this executable from a folder of its own.
    std::string pattern = "/tmp/zrm-unprivileged-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    const fs::path folder = pattern;
    const fs::path runtime = folder / "runtime";
    const fs::path executable = folder / fs::read_symlink("/proc/self/exe").filename();
    fs::create_directory(runtime);
    fs::copy_file("/proc/self/exe", executable);
    for (const fs::path& path : {folder, runtime, executable}) {
        if (::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + path.string() + " to nobody");
    }
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::permissions(executable, fs::perms::owner_read | fs::perms::owner_exec);

    const unprivileged::Finished finished = unprivileged::run(
        {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--inh-caps=-all",
         executable.string(), "--gtest_filter=" + name, "--gtest_color=no"},
        folder, runtime);
    fs::remove_all(folder);

    // A filter that matched nothing would pass as well: the one test must
    // have run and passed.
    if (finished.status != 0 || finished.output.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << name << " as the user nobody (exit status " << finished.status << "):\n"
                      << finished.output;
    return true;
}

} // namespace zrm::test
