/*
 * Starts the render program as a forked child joined by a Unix socket pair, then moves frames over
 * that socket without blocking either side. Start builds argv before the fork, puts the child's
 * socket end at descriptor 3 and an exec-error pipe at 4, and learns whether exec failed by
 * reading that pipe until it closes. Send writes straight to the socket when nothing is queued and
 * otherwise appends to output_, which the watching thread drains through OnReady and FlushLocked
 * under output_mutex_. ReadAvailable parses whole frames out of input_ for on_frames_. A lost
 * connection or Close starts a reaper thread that waits for the child and then calls on_lost_.
 */
#include "RenderConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/CefLogging.h"

namespace engine {
namespace internal {

namespace {
// The render program finds its socket end at descriptor 3 and the exec-error pipe at 4;
// close_range in the child closes everything from 5 upward.
constexpr int kChildSocketFd = 3;
constexpr int kChildErrorFd = 4;
// How long Reap waits for the child to exit on its own before it sends SIGKILL.
constexpr int kReapGraceMs = 3000;
}  // namespace

std::unique_ptr<RenderConnection> RenderConnection::Start(const std::string& program,
                                                          const std::vector<std::string>& args, FrameSink on_frames,
                                                          LostSink on_lost, OutputWaker wake)
{
    if (access(program.c_str(), X_OK) != 0) {
        LOG(ERROR) << "Render program not found or not executable: " << program;
        return nullptr;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        LOG(ERROR) << "socketpair failed: " << std::strerror(errno);
        return nullptr;
    }
    int err_pipe[2];
    // Close-on-exec makes a successful exec close the child's write end, so the parent's read
    // returns 0; a failed exec writes its errno first.
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        LOG(ERROR) << "pipe failed: " << std::strerror(errno);
        ::close(sv[0]);
        ::close(sv[1]);
        return nullptr;
    }
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> storage;
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into storage, which must stay alive until execv; &s[0] gives the writable char*
    // that execv's signature asks for.
    for (std::string& s : storage)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        LOG(ERROR) << "fork failed: " << std::strerror(errno);
        ::close(sv[0]);
        ::close(sv[1]);
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        return nullptr;
    }
    if (pid == 0) {
        // Child. Dies with the thread that started it (an engine thread that lives
        // as long as the engine), and with the process.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended between fork and prctl, the death signal will never arrive, so the
        // child quits by itself.
        if (getppid() != parent)
            _exit(1);
        sigset_t none;
        sigemptyset(&none);
        // A forked child inherits the signal mask; clearing it starts the render program with no
        // signal blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int sock = sv[1];
        int err = err_pipe[1];
        // If the pipe end sits on descriptor 3, dup2 of the socket onto 3 would close it, so it is
        // moved to 10 or above first.
        if (err == kChildSocketFd) {
            err = fcntl(err, F_DUPFD_CLOEXEC, 10);
        }
        if (sock != kChildSocketFd) {
            if (dup2(sock, kChildSocketFd) < 0)
                _exit(127);
        } else {
            // Already at 3, the socket needs no dup2, but its SOCK_CLOEXEC flag must be cleared,
            // or exec would close it.
            fcntl(kChildSocketFd, F_SETFD, 0);
        }
        if (err != kChildErrorFd) {
            if (dup3(err, kChildErrorFd, O_CLOEXEC) < 0)
                _exit(127);
        }
        // No other descriptor of the host reaches the render program.
        syscall(SYS_close_range, kChildErrorFd + 1, ~0U, 0);
        execv(argv[0], argv.data());
        const int e = errno;
        // Only async-signal-safe calls here: the errno value travels to the parent as the bytes of
        // the pipe.
        ssize_t ignored = write(kChildErrorFd, &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    ::close(sv[1]);
    ::close(err_pipe[1]);
    int exec_errno = 0;
    ssize_t n;
    do {
        n = read(err_pipe[0], &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    ::close(err_pipe[0]);
    // n == 0 means end of file, so exec succeeded; n > 0 carries the child's errno.
    if (n > 0) {
        LOG(ERROR) << "Starting the render program failed: " << std::strerror(exec_errno);
        ::close(sv[0]);
        int status;
        // The child has already reached _exit(127), so this wait returns promptly and leaves no
        // zombie.
        waitpid(pid, &status, 0);
        return nullptr;
    }
    return std::unique_ptr<RenderConnection>(
        new RenderConnection(sv[0], pid, std::move(on_frames), std::move(on_lost), std::move(wake)));
}

RenderConnection::RenderConnection(int fd, pid_t pid, FrameSink on_frames, LostSink on_lost, OutputWaker wake)
    : fd_(fd),
      pid_(pid),
      on_frames_(std::move(on_frames)),
      on_lost_(std::move(on_lost)),
      wake_(std::move(wake))
{
}

RenderConnection::~RenderConnection()
{
    // Close flushes, shuts down and reaps while fd_ is still open; the descriptor itself is closed
    // last.
    Close();
    ::close(fd_);
}

bool RenderConnection::WriteSome(const char* data, size_t size, size_t& done)
{
    done = 0;
    while (done < size) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; MSG_DONTWAIT makes a full socket
        // return EAGAIN, which ends the call with done short of size.
        const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            // exchange makes only the first failure log.
            if (!write_failed_.exchange(true))
                LOG(ERROR) << "Render process connection lost while sending";
            return false;
        }
    }
    return true;
}

bool RenderConnection::Send(const std::string& frame)
{
    if (closed_.load(std::memory_order_acquire) || write_failed_.load(std::memory_order_relaxed))
        return false;
    {
        std::lock_guard<std::mutex> lock(output_mutex_);
        // output_begin_ equal to the size means nothing is queued.
        if (output_begin_ == output_.size()) {
            // Nothing queued before it: straight to the socket, as far as it takes it.
            size_t done = 0;
            if (!WriteSome(frame.data(), frame.size(), done))
                return false;
            if (done == frame.size())
                return true;
            // Example: 60 bytes of a 100-byte frame go out, and the other 40 are queued; later
            // frames are appended behind them, which keeps order and never interleaves frames.
            output_.assign(frame, done, std::string::npos);
            output_begin_ = 0;
        } else {
            output_.append(frame);
        }
    }
    // Runs after the lock is released; the watching thread then polls again and finds WantsWrite
    // true, so it asks for POLLOUT.
    if (wake_)
        wake_();
    return true;
}

bool RenderConnection::WantsWrite()
{
    std::lock_guard<std::mutex> lock(output_mutex_);
    return output_begin_ < output_.size();
}

bool RenderConnection::FlushLocked()
{
    size_t done = 0;
    const bool ok = WriteSome(output_.data() + output_begin_, output_.size() - output_begin_, done);
    output_begin_ += done;
    if (output_begin_ == output_.size()) {
        output_.clear();
        output_begin_ = 0;
    } else if (output_begin_ > (1u << 20) && output_begin_ > output_.size() / 2) {
        output_.erase(0, output_begin_);
        output_begin_ = 0;
    }
    return ok;
}

void RenderConnection::OnReady(short revents)
{
    if (lost_)
        return;
    if (revents & POLLOUT) {
        std::lock_guard<std::mutex> lock(output_mutex_);
        FlushLocked();
    }
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
        ReadAvailable();
}

void RenderConnection::ReadAvailable()
{
    // Bounded per call, so that tasks of the watching thread keep running while
    // the render process sends without pause.
    constexpr size_t kChunk = 256 * 1024;
    constexpr size_t kMaxPerCall = 4 * 1024 * 1024;
    size_t total = 0;
    // Data beyond 4 MiB stays in the socket; poll reports it readable again on the next round.
    while (!lost_ && total < kMaxPerCall) {
        char* tail = input_.Reserve(kChunk);
        const ssize_t n = ::recv(fd_, tail, kChunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // n == 0 is the peer closing; every other error also counts as loss.
        if (n <= 0) {
            MarkLost();
            return;
        }
        total += static_cast<size_t>(n);
        input_.Commit(static_cast<size_t>(n));
        // Payload pointers point into input_, so on_frames_ runs before Compact moves the bytes;
        // frames before a corrupt one are still delivered.
        frames_.clear();
        Wire type;
        const char* payload;
        size_t size;
        bool corrupt = false;
        while (input_.Next(type, payload, size, corrupt))
            frames_.push_back({type, payload, size});
        if (!frames_.empty())
            on_frames_(frames_);
        if (corrupt) {
            LOG(ERROR) << "Render process sent a malformed frame; closing its connection";
            MarkLost();
            return;
        }
        input_.Compact();
    }
}

void RenderConnection::MarkLost()
{
    // shutdown, not close: fd_ stays owned until the destructor, so the number cannot be reused
    // while other threads still use it.
    lost_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    StartReaper();
}

void RenderConnection::StartReaper()
{
    std::lock_guard<std::mutex> lock(reaper_mutex_);
    // While a reaper thread is joinable, no second one starts.
    if (reaper_.joinable())
        return;
    reaper_ = std::thread([this]() {
        pthread_setname_np(pthread_self(), "EngineReaper");
        Reap();
        on_lost_();
    });
}

void RenderConnection::Close()
{
    // exchange makes the flush and shutdown happen once across repeated calls; each pass waits up
    // to 50 ms for room, within a one-second deadline.
    if (!closed_.exchange(true)) {
        // What is still queued goes out first (close requests, for instance).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        std::lock_guard<std::mutex> lock(output_mutex_);
        while (!lost_ && !write_failed_.load() && output_begin_ < output_.size() &&
               std::chrono::steady_clock::now() < deadline) {
            if (!FlushLocked())
                break;
            if (output_begin_ == output_.size())
                break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
        ::shutdown(fd_, SHUT_RDWR);
    }
    StartReaper();
    std::lock_guard<std::mutex> lock(reaper_mutex_);
    if (reaper_.joinable()) {
        // Close reached on the reaper thread itself, as from on_lost_, cannot join its own thread,
        // so it detaches.
        if (reaper_.get_id() == std::this_thread::get_id()) {
            reaper_.detach();
        } else {
            reaper_.join();
        }
    }
}

void RenderConnection::Reap()
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReapGraceMs);
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        // Polls every 10 ms; an error other than EINTR, such as ECHILD, ends the wait with status
        // still 0.
        if (r == pid_ || (r < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            LOG(WARNING) << "Render process did not end; killing it";
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10 * 1000);
    }
    // Exit status is logged only when the child ended without Close having been called.
    if (!closed_.load() && WIFSIGNALED(status)) {
        LOG(ERROR) << "Render process ended by signal " << WTERMSIG(status);
    } else if (!closed_.load()) {
        LOG(ERROR) << "Render process exited with code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
}

}  // namespace internal
}  // namespace engine
