// Peak memory of "zrm-cli show" on a recording of a thousand records while
// vFileSize allows ten million samples: the sample buffers must grow with the
// records read, not be laid out for vFileSize.
#include "bench/benchrow.h"
#include "bench/recording.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main() {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("zrm_bench_rss_" + std::to_string(getpid()));
    fs::create_directories(home);
    std::ofstream(home / "ZRM.ini") << "[ZRM]\r\nvFileSize=10000000\r\n";
    const std::string file = (home / "thousand.000").string();
    if (!zrm::bench::writeRecording(file, 1000)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(ZRM_CLI_PATH, "zrm-cli", "show", "--home", home.c_str(), file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    fs::remove_all(home);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zrm-cli show failed\n");
        return 1;
    }
    zrm::bench::printRow("RSS of zrm-cli show on a 1,000-record file with vFileSize = 10,000,000",
                         zrm::bench::fixed(static_cast<double>(usage.ru_maxrss) / 1024, 1) + " MB",
                         "< 60 MB");
    return 0;
}
