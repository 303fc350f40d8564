#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <map>
#include <vector>

namespace bench {

namespace {

// Parent of every process.
std::multimap<qint64, qint64> ChildrenByParent()
{
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid);
    }
    return children;
}

}  // namespace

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
    const std::multimap<qint64, qint64> children = ChildrenByParent();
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
