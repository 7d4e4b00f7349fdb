#pragma once

// A Mosquitto broker of the test's own on a free local port, and a
// subscriber that collects what arrives on one topic.

#include <mosquitto.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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

// Runs the event loop until done() or the timeout; done() at the end.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline int freeLocalPort() {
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

inline bool portAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

class TestBroker {
  public:
    // folder holds the configuration, the persistence file and the log. With
    // a user, only that user with that password may log in.
    explicit TestBroker(std::filesystem::path folder, std::string user = {},
                        std::string password = {})
        : m_folder(std::move(folder)), m_port(freeLocalPort()) {
        std::ofstream config(m_folder / "mosquitto.conf");
        config << "listener " << m_port << " 127.0.0.1\n"
               << "persistence true\n"
               << "persistence_location " << m_folder.string() << "/\n"
               << "max_queued_messages 0\n"
               << "log_dest file " << (m_folder / "mosquitto.log").string() << "\n";
        // Started as root, Mosquitto drops to its own user and could then not
        // read this private folder.
        if (::getuid() == 0)
            config << "user root\n";
        if (user.empty()) {
            config << "allow_anonymous true\n";
        } else {
            const std::string file = (m_folder / "passwords").string();
            const std::string command = "mosquitto_passwd -b -c '" + file + "' '" + user + "' '" +
                                        password + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("mosquitto_passwd failed");
            config << "allow_anonymous false\npassword_file " << file << "\n";
        }
    }
    ~TestBroker() { stop(); }

    int port() const { return m_port; }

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
        std::ofstream(m_folder / "mosquitto.conf", std::ios::app)
            << "certfile " << cert << "\nkeyfile " << key << "\n";
        return cert;
    }
    // Adds lines to the configuration; before start().
    void configure(const std::string& lines) {
        std::ofstream(m_folder / "mosquitto.conf", std::ios::app) << lines << "\n";
    }

    std::string url(const std::string& topic, const std::string& user = {}) const {
        return "mqtt://" + (user.empty() ? "" : user + "@") +
               "127.0.0.1:" + std::to_string(m_port) + "/" + topic;
    }

    // Starts the broker and waits until it takes connections.
    void start() {
        const std::string config = (m_folder / "mosquitto.conf").string();
        const std::string output = (m_folder / "mosquitto.out").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", config.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !portAnswers(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!portAnswers(m_port))
            throw std::runtime_error("the test broker did not start");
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
    std::filesystem::path m_folder;
    int m_port;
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
            if (rc == 0)
                mosquitto_subscribe(mosq, nullptr,
                                    static_cast<TestSubscriber*>(self)->m_topic.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
            auto* me = static_cast<TestSubscriber*>(self);
            std::lock_guard lock(me->m_mutex);
            me->m_subscribed = true;
        });
        mosquitto_message_callback_set(
            m_mosq, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* me = static_cast<TestSubscriber*>(self);
                std::lock_guard lock(me->m_mutex);
                me->m_payloads.emplace_back(static_cast<const char*>(message->payload),
                                            static_cast<std::size_t>(message->payloadlen));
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

  private:
    std::string m_topic;
    mosquitto* m_mosq = nullptr;
    std::mutex m_mutex;
    bool m_subscribed = false;
    std::vector<std::string> m_payloads;
};

} // namespace zrm::test
