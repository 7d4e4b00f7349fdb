#pragma once

#include <optional>
#include <string>

namespace zrm {

// The process that holds a data folder's lock, as far as it can be named.
struct LockHolder {
    long pid = 0;        // 0 when the holder has not written its number yet
    std::string program; // its command name, such as "zrm-cli"; may be empty
};

// The working files of a data folder belong to one process at a time: two
// recordings in one folder would delete and overwrite each other's files.
// The lock is an advisory lock (flock) on <folder>/.lock, which the system
// drops when the holder ends in any way, so no stale marker can keep a folder
// locked after a crash. The holder writes its process id into that file so
// that others can name it. Readers of log files take no lock.
class DataFolderLock {
  public:
    DataFolderLock() = default;
    ~DataFolderLock(); // releases the lock
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock on folder (which must exist) and keeps it until this
    // object ends. Empty text on success or when it is held already; otherwise
    // the message for the user, naming the holder and how to run a second
    // meter, and nothing in the folder has changed.
    std::string acquire(const std::string& folder);

    bool held() const { return m_fd >= 0; }

    // The process that holds folder's lock now, when another open of it does;
    // nothing when the folder is free. Checks without keeping the lock.
    static std::optional<LockHolder> holder(const std::string& folder);

  private:
    void release();

    int m_fd = -1;
    std::string m_folder;
};

} // namespace zrm
