/*
 * Answers CefGetPath queries for Linux locations: the working directory, the executable and the
 * module holding this code with their directories, the temporary directory and the user data
 * directory. Each helper returns an empty string on failure, which CefGetPath turns into false.
 * Results lose trailing slashes.
 */
#include "engine/CefPathUtil.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace engine {

namespace {
std::string DirName(const std::string& path)
{
    // "/usr/bin/app" gives "/usr/bin", "app" gives "." and "/app" gives "/".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string ModuleFile()
{
    Dl_info info{};
    // The address of a function in this file identifies the shared object or executable this code
    // was linked into.
    if (dladdr(reinterpret_cast<void*>(&ModuleFile), &info) == 0 || !info.dli_fname)
        return std::string();
    char resolved[PATH_MAX];
    // Resolves symbolic links and relative names, falling back to the name as loaded.
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

std::string ExeFile()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so the returned length is used; a path longer than the buffer
    // is cut short.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string HomeDir()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : std::string();
}

std::string StripSlash(std::string path)
{
    // "/tmp///" becomes "/tmp", while "/" alone is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}  // namespace

bool CefGetPath(cef_path_key_t key, CefString& path)
{
    std::string result;
    switch (key) {
    case PK_DIR_CURRENT: {
        char buf[PATH_MAX];
        if (!getcwd(buf, sizeof buf))
            return false;
        result = buf;
        break;
    }
    case PK_DIR_EXE:
        result = DirName(ExeFile());
        break;
    case PK_FILE_EXE:
        result = ExeFile();
        break;
    case PK_DIR_MODULE:
        result = DirName(ModuleFile());
        break;
    case PK_FILE_MODULE:
        result = ModuleFile();
        break;
    case PK_DIR_TEMP: {
        const char* tmp = getenv("TMPDIR");
        result = tmp && *tmp ? tmp : "/tmp";
        break;
    }
    case PK_LOCAL_APP_DATA:
    // Both keys give the same directory: XDG_DATA_HOME when set and non-empty, else the home
    // directory plus "/.local/share".
    case PK_USER_DATA: {
        const char* data = getenv("XDG_DATA_HOME");
        result = data && *data ? std::string(data) : HomeDir() + "/.local/share";
        break;
    }
    default:
        return false;
    }
    if (result.empty())
        return false;
    path = CefString(StripSlash(result));
    return true;
}

}  // namespace engine
