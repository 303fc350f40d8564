#include "ProcessMemory.h"

#include "ProcessTable.h"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <vector>

namespace bench {

long ProcKiB(qint64 pid, const char* file, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const int length = static_cast<int>(qstrlen(key));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(length).trimmed().split(' ').front().toLong();
    }
    return 0;
}

long OwnResidentKiB()
{
    return ProcKiB(QCoreApplication::applicationPid(), "status", "VmRSS:");
}

TreeMemory OwnTreeMemory(const QVector<pid_t>& excluded)
{
    std::multimap<qint64, qint64> children;
    for (const testsupport::ProcessEntry& process : testsupport::Processes())
        children.emplace(process.parent, process.pid);
    TreeMemory memory;
    memory.residentKiB = 0;
    memory.proportionalKiB = 0;
    std::vector<qint64> frontier{QCoreApplication::applicationPid()};
    while (!frontier.empty()) {
        const qint64 pid = frontier.back();
        frontier.pop_back();
        memory.residentKiB += ProcKiB(pid, "status", "VmRSS:");
        memory.proportionalKiB += ProcKiB(pid, "smaps_rollup", "Pss:");
        const auto [first, last] = children.equal_range(pid);
        for (auto child = first; child != last; ++child) {
            if (excluded.contains(static_cast<pid_t>(child->second)))
                continue;
            ++memory.processes;
            frontier.push_back(child->second);
        }
    }
    return memory;
}

}  // namespace bench
