#pragma once

// Memory figures of the benches, read from /proc.

#include <QVector>

#include <sys/types.h>

namespace bench {

// One "<key> <n> kB" line of /proc/<pid>/<file> (e.g. "status", "VmRSS:"), in KiB;
// 0 when the process or the line is absent.
long ProcKiB(qint64 pid, const char* file, const char* key);

// VmRSS of this process, in KiB.
long OwnResidentKiB();

// Memory of a process tree. VmRSS summed counts a page shared between the
// processes (the browser engine's and the media player's libraries above all)
// once per process; Pss splits each shared page between its sharers, so its sum
// is what the tree really holds. -1: not measured.
struct TreeMemory {
    long residentKiB = -1;
    long proportionalKiB = -1;
    int processes = 0;  // below this process
};

// This process and every process below it, but the excluded ones (and what runs
// below them), e.g. the stand-in's own media programs.
TreeMemory OwnTreeMemory(const QVector<pid_t>& excluded = {});

}  // namespace bench
