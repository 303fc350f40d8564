/*
 * Writes a crash report file when the process dies from a fatal signal. InstallCrashHandler copies
 * the prefix, fixes the local time offset, loads the unwinder and installs OnFatalSignal on an
 * alternate stack. When DebuggerAttached reports no tracer, the handler turns the clock into a
 * name with CivilFromDays and FormatDumpName. It then writes the report through the small raw
 * writers and re-raises the signal. The handler shares state with the installer only through the
 * globals set at install time.
 */
#include "CrashHandler.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

// The prefix is copied here at install time, so the handler reads only static memory.
char g_prefix[64] = "crash";
long g_utcOffsetSeconds = 0;  // local zone offset taken at install time
// Stack for the handler, so a report can still be written after the thread's own stack has
// overflowed.
char g_altStack[64 * 1024];

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Small writers that touch no allocator and no locale.
void WriteText(int fd, const char* text)
{
    // Loops over partial writes. An error or a zero-byte write ends the output silently, because
    // the handler has nowhere to report it.
    size_t len = std::strlen(text);
    while (len > 0) {
        ssize_t n = ::write(fd, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void WriteHex(int fd, uint64_t value)
{
    // Always prints "0x" and 16 zero-padded digits, so 255 prints as 0x00000000000000ff; 19 bytes
    // hold these and the terminator.
    char buf[19];
    buf[0] = '0';
    buf[1] = 'x';
    for (int i = 0; i < 16; ++i) {
        const unsigned digit = (value >> (60 - 4 * i)) & 0xf;
        buf[2 + i] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    }
    buf[18] = '\0';
    WriteText(fd, buf);
}

void WriteDecimal(int fd, long value)
{
    char buf[24];
    // Digits are filled backwards from the end of the buffer, so -42 becomes "-42" starting at
    // buf+20.
    int pos = 23;
    buf[pos] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        buf[--pos] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        buf[--pos] = '-';
    WriteText(fd, buf + pos);
}

char* AppendDigits(char* out, int value, int width)
{
    // Fills exactly width digits from the right, padding with zeros and dropping higher digits: 7
    // at width 2 gives "07", and 12345 at width 4 gives "2345".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm); plain
// arithmetic, so it can run inside a signal handler where localtime cannot.
void CivilFromDays(long days, int* year, int* month, int* day)
{
    // Shifts the count to start at 0000-03-01, so leap days fall at the end of each 400-year era
    // of 146097 days. Tracing days 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is
    // 1970-01-01.
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

void WriteRegisters(int fd, const void* context)
{
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    static const struct {
        const char* name;
        int index;
    } kRegisters[] = {
        {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX},
        {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
        {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15}, {"efl", REG_EFL},
    };
    WriteText(fd, "registers:\n");
    for (const auto& reg : kRegisters) {
        WriteText(fd, "  ");
        WriteText(fd, reg.name);
        WriteText(fd, " = ");
        WriteHex(fd, static_cast<uint64_t>(uc->uc_mcontext.gregs[reg.index]));
        WriteText(fd, "\n");
    }
#else
    (void)fd;
    (void)context;
#endif
}

void OnFatalSignal(int signo, siginfo_t* info, void* context)
{
    // SA_RESETHAND has restored the default action; re-raising ends the process.
    if (!DebuggerAttached()) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Uses the offset fixed at install time, so no time-zone lookup runs inside the handler.
        const long local = static_cast<long>(now.tv_sec) + g_utcOffsetSeconds;
        long days = local / 86400;
        long secondsOfDay = local % 86400;
        // Division truncates toward zero, so one second before the epoch gives days 0 and seconds
        // -1. This step turns that into day -1 at 86399 seconds, which is 23:59:59.
        if (secondsOfDay < 0) {
            secondsOfDay += 86400;
            --days;
        }
        int year, month, day;
        CivilFromDays(days, &year, &month, &day);
        char name[96];
        FormatDumpName(name, g_prefix, year, month, day, static_cast<int>(secondsOfDay / 3600),
                       static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60));

        // The name is relative, so the file goes into the current working directory. O_TRUNC
        // replaces a dump written earlier in the same second.
        const int fd = ::open(name, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteText(fd, "crash report of process ");
            WriteDecimal(fd, static_cast<long>(getpid()));
            WriteText(fd, "\nsignal: ");
            WriteDecimal(fd, signo);
            WriteText(fd, "\nfault address: ");
            // info can be null; the address then prints as zero.
            WriteHex(fd, reinterpret_cast<uint64_t>(info ? info->si_addr : nullptr));
            WriteText(fd, "\nthread: ");
            WriteDecimal(fd, static_cast<long>(gettid()));
            WriteText(fd, "\n");
            WriteRegisters(fd, context);
            WriteText(fd, "backtrace:\n");
            void* frames[64];
            const int count = backtrace(frames, 64);
            backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    raise(signo);
}

}  // namespace

int FormatDumpName(char* buf, const char* prefix, int year, int month, int day, int hour, int minute, int second)
{
    size_t len = std::strlen(prefix);
    // At most 63 prefix bytes are used, so the longest name is 63+1+8+1+6+4 = 83 characters plus
    // the terminator, which fits the 96-byte buffer.
    if (len > 63)
        len = 63;
    std::memcpy(buf, prefix, len);
    char* out = buf + len;
    *out++ = '-';
    out = AppendDigits(out, year, 4);
    out = AppendDigits(out, month, 2);
    out = AppendDigits(out, day, 2);
    *out++ = '-';
    out = AppendDigits(out, hour, 2);
    out = AppendDigits(out, minute, 2);
    out = AppendDigits(out, second, 2);
    std::memcpy(out, ".dmp", 5);
    // The length excludes the terminator copied along with ".dmp"; the prefix "crash" gives
    // 5+1+8+1+6+4 = 25.
    return static_cast<int>(out + 4 - buf);
}

bool DebuggerAttached()
{
    // Any failure to open or read the status file counts as no debugger.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    const char* field = std::strstr(buf, "TracerPid:");
    if (!field)
        return false;
    field += std::strlen("TracerPid:");
    while (*field == ' ' || *field == '\t')
        ++field;
    // Only the first character of the value is checked: "TracerPid:\t0" means no tracer, and any
    // other character means one.
    return *field != '0';
}

void InstallCrashHandler(const char* dumpNamePrefix)
{
    // strncpy plus the forced terminator keeps at most 63 bytes of a longer prefix.
    std::strncpy(g_prefix, dumpNamePrefix, sizeof g_prefix - 1);
    g_prefix[sizeof g_prefix - 1] = '\0';

    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff includes the daylight saving in effect now; the handler keeps this value until the
    // process ends.
    g_utcOffsetSeconds = local.tm_gmtoff;

    // backtrace() loads its unwinder on first use, which must not happen inside
    // the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    // The alternate stack is set for the calling thread only.
    sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes the fault address and the register context, SA_ONSTACK selects the
    // alternate stack, and SA_RESETHAND lets each handler run at most once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signo : kFatalSignals)
        sigaction(signo, &action, nullptr);
}

}  // namespace platform
