#pragma once

// A real serial server (ser2net) of the test's own, serving one device on a
// loopback port, raw or with Telnet and RFC 2217. The port is found by
// trying: a port another process holds makes ser2net say so, and the next
// one is tried; a port counts as taken by this server only when its own
// process holds the listening socket.

#include "tests/support.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zrm::test {

class SerialServer {
  public:
    enum class Mode { Raw, Rfc2217 };

    // line: ser2net's default line for the device, such as "9600n81".
    SerialServer(std::filesystem::path folder, std::string device, Mode mode,
                 std::string line = "2400n81")
        : m_folder(std::move(folder)), m_device(std::move(device)), m_mode(mode),
          m_line(std::move(line)) {}
    ~SerialServer() { stop(); }
    SerialServer(const SerialServer&) = delete;
    SerialServer& operator=(const SerialServer&) = delete;

    static bool available() { return ::access("/usr/sbin/ser2net", X_OK) == 0; }

    // Starts it on a port of its own, or on the port it had before (a
    // restart), failing the test where that port was taken meanwhile.
    void start() {
        if (m_port != 0) {
            if (!launch(m_port))
                throw std::runtime_error("ser2net cannot come back on port " +
                                         std::to_string(m_port) + ":\n" + log());
            return;
        }
        std::mt19937 random(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int candidate = 20000 + static_cast<int>(random() % 40000);
            if (launch(candidate)) {
                m_port = candidate;
                return;
            }
        }
        throw std::runtime_error("ser2net found no free port:\n" + log());
    }

    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    int port() const { return m_port; }
    std::string url() const {
        return std::string(m_mode == Mode::Raw ? "tcp" : "rfc2217") +
               "://127.0.0.1:" + std::to_string(m_port);
    }

  private:
    std::string log() const { return fileText(m_folder / "ser2net.log"); }

    // The inode of the socket listening on port, or 0.
    static unsigned long listeningInode(int port) {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            unsigned slot, localAddress, localPort, remoteAddress, remotePort, state;
            unsigned long inode = 0;
            char rest[256];
            if (std::sscanf(line.c_str(),
                            " %u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %*u %*u %lu %255s", &slot,
                            &localAddress, &localPort, &remoteAddress, &remotePort, &state, &inode,
                            rest) >= 7 &&
                static_cast<int>(localPort) == port && state == 0x0A)
                return inode;
        }
        return 0;
    }

    bool ownsSocket(pid_t pid, unsigned long inode) const {
        const std::string wanted = "socket:[" + std::to_string(inode) + "]";
        std::error_code error;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError).string() == wanted)
                return true;
        }
        return false;
    }

    bool launch(int port) {
        const std::filesystem::path config = m_folder / "ser2net.yaml";
        std::ofstream(config) << "connection: &meter\n"
                              << "    accepter: "
                              << (m_mode == Mode::Raw ? "tcp" : "telnet(rfc2217),tcp")
                              << ",127.0.0.1," << port << "\n"
                              << "    connector: serialdev," << m_device << "," << m_line
                              << ",local\n"
                              << "    options:\n        kickolduser: true\n";
        const std::filesystem::path output = m_folder / "ser2net.log";
        std::filesystem::remove(output);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl("/usr/sbin/ser2net", "ser2net", "-n", "-d", "-c", config.c_str(), nullptr);
            ::_exit(127);
        }
        for (int waited = 0; waited < 1000; ++waited) { // at most 10 s
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            if (log().find("Address already in use") != std::string::npos) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
                return false;
            }
            if (const unsigned long inode = listeningInode(port); inode && ownsSocket(pid, inode)) {
                m_pid = pid;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error("ser2net did not start listening:\n" + log());
    }

    std::filesystem::path m_folder;
    std::string m_device;
    Mode m_mode;
    std::string m_line;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace zrm::test
