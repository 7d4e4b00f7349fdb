#include "base/programfolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zrm {

namespace {

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

std::string resolveProgramFolder(const std::string& homeOption) {
    if (!homeOption.empty())
        return withoutTrailingSlash(homeOption);
    if (const char* env = std::getenv("ZRM_HOME"); env && *env)
        return withoutTrailingSlash(env);
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

} // namespace zrm
