#pragma once

// A Mosquitto broker of the test's own on a local port, and a subscriber that
// collects what arrives on one topic.

#include "tests/eventwait.h"

#include <mosquitto.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zrm::test {

// A port that was free a moment ago: only a candidate, since any other
// process may take it before the broker binds it.
inline int candidatePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class TestBroker {
  public:
    // folder holds the configuration, the persistence file and the log. With
    // a user, only that user with that password may log in.
    explicit TestBroker(std::filesystem::path folder, std::string user = {},
                        std::string password = {})
        : m_folder(std::move(folder)) {
        m_config = "persistence true\n"
                   "persistence_location " +
                   m_folder.string() +
                   "/\n"
                   "max_queued_messages 0\n"
                   "log_dest file " +
                   logPath().string() + "\n";
        // Started as root, Mosquitto drops to its own user and could then not
        // read this private folder.
        if (::getuid() == 0)
            m_config += "user root\n";
        if (user.empty()) {
            m_config += "allow_anonymous true\n";
        } else {
            const std::string file = (m_folder / "passwords").string();
            const std::string command = "mosquitto_passwd -b -c '" + file + "' '" + user + "' '" +
                                        password + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("mosquitto_passwd failed");
            m_config += "allow_anonymous false\npassword_file " + file + "\n";
        }
    }
    ~TestBroker() { stop(); }
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // The port is chosen as the broker first starts: a test whose broker
    // comes later starts and stops it first to learn the port.
    int port() const {
        if (!m_port)
            throw std::logic_error("the test broker has no port before its first start");
        return *m_port;
    }

    // Makes the listener TLS with a fresh self-signed certificate for
    // "localhost"; returns the certificate's path. Before start().
    std::string enableTls() {
        const std::string cert = (m_folder / "cert.pem").string();
        const std::string key = (m_folder / "key.pem").string();
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 "
                                    "-subj /CN=localhost -keyout '" +
                                    key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl could not make a certificate");
        m_config += "certfile " + cert + "\nkeyfile " + key + "\n";
        return cert;
    }
    // Adds lines to the configuration; before start().
    void configure(const std::string& lines) { m_config += lines + "\n"; }

    std::string url(const std::string& topic, const std::string& user = {}) const {
        return "mqtt://" + (user.empty() ? "" : user + "@") +
               "127.0.0.1:" + std::to_string(port()) + "/" + topic;
    }

    // Starts the broker and returns once it listens. The first start tries
    // ports until one is free; a later one comes back on the same port, and
    // throws if another process took it meanwhile.
    void start() {
        if (m_pid > 0)
            return;
        if (m_port) {
            std::string log;
            if (launch(*m_port, log) != Launch::Listening)
                throw std::runtime_error("the test broker cannot come back on its port " +
                                         std::to_string(*m_port) +
                                         " (another process may have taken it):\n" + log);
            return;
        }
        std::string log;
        for (int attempt = 0; attempt < kPortTries; ++attempt) {
            const int candidate = candidatePort();
            switch (launch(candidate, log)) {
            case Launch::Listening:
                m_port = candidate;
                return;
            case Launch::PortTaken:
                continue;
            case Launch::Failed:
                throw std::runtime_error("the test broker did not start:\n" + log);
            }
        }
        throw std::runtime_error("the test broker found no free port in " +
                                 std::to_string(kPortTries) + " tries:\n" + log);
    }

    // Stops it as a shutdown would: it saves its sessions first.
    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

  private:
    enum class Launch { Listening, PortTaken, Failed };
    static constexpr int kPortTries = 20;
    // Only bounds a broker that neither listens nor ends.
    static constexpr auto kStartTimeout = std::chrono::seconds(15);

    std::filesystem::path logPath() const { return m_folder / "mosquitto.log"; }

    static std::uintmax_t sizeOf(const std::filesystem::path& file) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        return error ? 0 : size;
    }
    static std::string textFrom(const std::filesystem::path& file, std::uintmax_t offset) {
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs Mosquitto on port; its own log tells a listener from a port
    // another process holds. log receives what it wrote.
    Launch launch(int port, std::string& log) {
        const std::filesystem::path config = m_folder / "mosquitto.conf";
        std::ofstream(config) << "listener " << port << " 127.0.0.1\n" << m_config;
        const std::filesystem::path output = m_folder / "mosquitto.out";
        const std::uintmax_t logFrom = sizeOf(logPath());
        const std::uintmax_t outputFrom = sizeOf(output);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", config.c_str(), nullptr);
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + kStartTimeout;
        for (;;) {
            const bool ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
            log = textFrom(logPath(), logFrom) + textFrom(output, outputFrom);
            // Mosquitto says it runs only once all its listeners are open.
            if (!ended && log.find(" running") != std::string::npos) {
                m_pid = pid;
                return Launch::Listening;
            }
            if (ended)
                return log.find("Address already in use") != std::string::npos ? Launch::PortTaken
                                                                               : Launch::Failed;
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                return Launch::Failed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path m_folder;
    std::string m_config; // all but the listener line
    std::optional<int> m_port;
    pid_t m_pid = -1;
};

// Subscribes with QoS 1 on a lasting session, so that after a broker restart
// it gets what was published before it was back.
class TestSubscriber {
  public:
    TestSubscriber(int port, std::string topic, const std::string& user = {},
                   const std::string& password = {})
        : m_topic(std::move(topic)) {
        mosquitto_lib_init();
        const std::string id = "zrm-test-" + std::to_string(::getpid()) + "-" + m_topic;
        m_mosq = mosquitto_new(id.c_str(), false, this);
        if (!user.empty())
            mosquitto_username_pw_set(m_mosq, user.c_str(), password.c_str());
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* mosq, void* self, int rc) {
            auto* me = static_cast<TestSubscriber*>(self);
            if (rc != 0)
                return;
            mosquitto_subscribe(mosq, nullptr, me->m_topic.c_str(), 1);
            std::lock_guard lock(me->m_mutex);
            me->m_connected = true;
        });
        mosquitto_disconnect_callback_set(m_mosq, [](mosquitto*, void* self, int) {
            auto* me = static_cast<TestSubscriber*>(self);
            std::lock_guard lock(me->m_mutex);
            me->m_connected = false;
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
            auto* me = static_cast<TestSubscriber*>(self);
            std::lock_guard lock(me->m_mutex);
            me->m_subscribed = true;
        });
        mosquitto_message_callback_set(
            m_mosq, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* me = static_cast<TestSubscriber*>(self);
                std::string payload(static_cast<const char*>(message->payload),
                                    static_cast<std::size_t>(message->payloadlen));
                std::lock_guard lock(me->m_mutex);
                if (!me->m_marker.empty() && payload == me->m_marker)
                    me->m_markerSeen = true;
                else
                    me->m_payloads.push_back(std::move(payload));
            });
        mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
        mosquitto_connect(m_mosq, "127.0.0.1", port, 30);
        mosquitto_loop_start(m_mosq);
        for (int i = 0; i < 500 && !subscribed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!subscribed())
            throw std::runtime_error("the test subscriber did not subscribe");
    }
    ~TestSubscriber() {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    bool subscribed() {
        std::lock_guard lock(m_mutex);
        return m_subscribed;
    }
    std::vector<std::string> payloads() {
        std::lock_guard lock(m_mutex);
        return m_payloads;
    }
    std::size_t count() {
        std::lock_guard lock(m_mutex);
        return m_payloads.size();
    }

    // Sends a marker to the topic and waits until it comes back; false if it
    // does not. The broker hands a subscriber its messages in the order it
    // took them, so all it took before has arrived by then: what is missing
    // now was never acknowledged to its publisher. The marker is not among
    // payloads(). After a broker restart it waits for the connection first.
    bool settle() {
        if (!waitFor([this] {
                std::lock_guard lock(m_mutex);
                return m_connected;
            }))
            return false;
        const std::string marker = "zrm-test-marker-" + std::to_string(++m_markers);
        {
            std::lock_guard lock(m_mutex);
            m_marker = marker;
            m_markerSeen = false;
        }
        if (mosquitto_publish(m_mosq, nullptr, m_topic.c_str(), static_cast<int>(marker.size()),
                              marker.data(), 1, false) != MOSQ_ERR_SUCCESS)
            return false;
        return waitFor([this] {
            std::lock_guard lock(m_mutex);
            return m_markerSeen;
        });
    }

  private:
    std::string m_topic;
    mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    bool m_subscribed = false;
    bool m_connected = false;
    std::vector<std::string> m_payloads;
    std::string m_marker;
    bool m_markerSeen = false;
    int m_markers = 0;
};

} // namespace zrm::test
