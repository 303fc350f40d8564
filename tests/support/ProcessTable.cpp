/*
 * Reads the Linux /proc tree. ReadProcess parses one /proc/<pid>/stat line. Processes runs it over
 * every numeric /proc entry, and ChildProcesses and ChildProcessIds filter that scan by parent id.
 * OwnThreadNames reads the comm file of each thread under /proc/self/task.
 */
#include "ProcessTable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace testsupport {

bool ReadProcess(qint64 pid, ProcessEntry* entry)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, the
    // last ')' ends it.
    const QByteArray text = stat.readAll();
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    // The fields begin two bytes past the last ')', after its blank: fields[0] is the state and
    // fields[1] the parent id. For example, "42 (a b) S 1 ..." gives state 'S' and parent 1.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    bool number = false;
    const qint64 parent = fields.size() > 1 ? fields[1].toLongLong(&number) : 0;
    // A line with fewer than two fields after the name, or with a parent that is not a number, is
    // rejected.
    if (!number || fields[0].isEmpty())
        return false;
    entry->pid = pid;
    entry->parent = parent;
    entry->name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    entry->state = fields[0].at(0);
    return true;
}

QList<ProcessEntry> Processes()
{
    QList<ProcessEntry> processes;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        ProcessEntry entry;
        // Entries that are not numbers, such as self, are skipped, and so is a process that cannot
        // be read.
        if (number && ReadProcess(pid, &entry))
            processes << entry;
    }
    return processes;
}

QList<ProcessEntry> ChildProcesses(qint64 parent)
{
    // A negative parent stands for this process.
    if (parent < 0)
        parent = QCoreApplication::applicationPid();
    QList<ProcessEntry> children;
    for (const ProcessEntry& entry : Processes())
        if (entry.parent == parent)
            children << entry;
    return children;
}

QList<qint64> ChildProcessIds(qint64 parent)
{
    QList<qint64> pids;
    for (const ProcessEntry& child : ChildProcesses(parent))
        pids << child.pid;
    return pids;
}

QStringList OwnThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

}  // namespace testsupport
