/*
 * Finds and kills every process running below the render process by reading /proc.
 * ChildrenByParent takes one snapshot of each live process's parent, and Descendants walks that
 * snapshot from a root to collect the whole subtree. AdoptHelperProcesses makes this process a
 * child subreaper, so helpers whose parent dies are re-parented here rather than to the first
 * process and stay in that subtree. EndHelperProcesses then kills the subtree and reaps the
 * children that have already exited; it relies on AdoptHelperProcesses having run before the
 * engine started.
 */
#include "HelperProcesses.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/CefLogging.h"

namespace engine {
namespace internal {

namespace {

// Each process's parent, as /proc tells now.
std::multimap<pid_t, pid_t> ChildrenByParent()
{
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        // Names such as "self" or "sys" either parse to 0 or leave end on a letter, so only
        // all-digit entries count as processes.
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* stat = std::fopen(path, "r");
        if (!stat)
            continue;
        // Only the first line is read: the fields needed are all on it.
        char line[512];
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        // The first character after the last ')' is the state and the next number is the parent.
        // Zombies are left out because a kill does nothing to them; the waitpid loop reaps those
        // that are children here.
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && state != 'Z')
            children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

std::vector<pid_t> Descendants(pid_t root)
{
    const std::multimap<pid_t, pid_t> children = ChildrenByParent();
    std::vector<pid_t> found;
    // Depth-first over the snapshot, starting from the root, which is itself never added. For
    // example, root 100 with child 200, which has child 300, gives {200, 300}. If /proc cannot be
    // opened, the result is empty.
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        const auto range = children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it) {
            found.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return found;
}

}  // namespace

void AdoptHelperProcesses()
{
    // Failure only costs reach over orphans; the engine still starts.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0)
        LOG(WARNING) << "Render process: orphaned helper processes will not come back to it (errno " << errno << ")";
}

void EndHelperProcesses()
{
    // The list is taken once, before any kill, so a process forked after the /proc read is not in
    // it.
    const std::vector<pid_t> left = Descendants(getpid());
    for (const pid_t pid : left)
        kill(pid, SIGKILL);
    if (!left.empty())
        LOG(INFO) << "Render process: ended " << left.size() << " helper process(es) of the engine";
    // The ones handed to this process are waited for here; the others by their
    // parents, which were killed with them.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace internal
}  // namespace engine
