#pragma once

// The processes of the machine as /proc lists them (which ones a process started),
// and the threads of this one.

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// One process from /proc/<pid>/stat.
struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    QString name;    // the program's short name (at most 15 characters), which may hold blanks
    char state = 0;  // 'R', 'S', ..., 'Z' for one that has ended but is not yet waited for
};

// The process of that id; false when there is none (or it went while being read).
bool ReadProcess(qint64 pid, ProcessEntry* entry);

// Every process there is now.
QList<ProcessEntry> Processes();

// The processes whose parent is that one (this process by default), ended ones not
// yet waited for included.
QList<ProcessEntry> ChildProcesses(qint64 parent = -1);
// Their process ids, in the order /proc lists them.
QList<qint64> ChildProcessIds(qint64 parent = -1);

// The names of this process's threads (what each set as its name, at most 15
// characters; the program's name where it set none).
QStringList OwnThreadNames();

}  // namespace testsupport
