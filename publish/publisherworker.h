#pragma once

#include "publish/publisher.h"
#include "publish/publishqueue.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace zrm {

// What a publisher and its connection thread share, guarded by mutex.
struct Publisher::Shared {
    explicit Shared(std::size_t capacity) : queue(capacity) {}
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    std::mutex mutex;
    std::condition_variable finished;
    PublishQueue queue;
    Publisher* owner = nullptr; // cleared before the publisher goes
    bool stopping = false;
    bool drainWanted = false;
    bool woken = false;
    bool done = false;
    int wakeRead = -1; // the wake pipe: a byte in it ends the thread's wait
    int wakeWrite = -1;

    // Wakes the connection thread; with the mutex held.
    void wake();
};

// Sets up the client library once per process; empty text on success,
// otherwise the reason.
std::string initialiseMqttLibrary();

// Starts the connection thread of a publisher. It runs until shared->stopping
// and then sets shared->done; it holds its share of the state, so it may
// outlive the publisher while a connection attempt blocks.
void startPublisherThread(std::shared_ptr<Publisher::Shared> shared, PublishTarget target,
                          Publisher::Backoff backoff, Publisher::Status status);

} // namespace zrm
