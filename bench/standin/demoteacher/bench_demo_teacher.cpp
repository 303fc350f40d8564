// The demo teacher while a classmate floods the raise-hand lesson's chat room with
// messages of the largest size a room takes: the latency of a post in another
// room (it waits for the service's lock, which the teacher's inbox read holds),
// median and worst over the flood, the process's CPU time, and its resident
// memory before, at the peak and once the flood is over. Prints the figures,
// asserts none.
#include "BenchClock.h"
#include "DemoChatRooms.h"
#include "DemoTeacher.h"
#include "ProcessMemory.h"
#include "classroom/ChatRooms.h"
#include "classroom/ClassroomService.h"
#include "web/DemoData.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kRaiseHandRoom = 81021;
constexpr std::int64_t kOtherRoom = 81002;
constexpr std::size_t kFloodBytes = 300u * 1024u * 1024u;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using bench::Percentile;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    classroom::ClassroomService service;
    if (!service.Start(0))
        return 1;
    const school::DemoData data = school::DemoData::Build();
    if (school::DemoChatRooms::Prepare(service, data) == 0) {
        std::fprintf(stderr, "bench_demo_teacher: no demo chat rooms\n");
        return 1;
    }
    school::DemoTeacher::Timing timing;
    timing.tickMs = 100;
    school::DemoTeacher teacher(service, data, timing);
    teacher.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = bench::OwnResidentKiB();

    // The flood: posts of the largest attachment, with a post in the other room
    // timed after every tenth.
    const std::string attachment(classroom::ChatRooms::kMaxAttachmentBytes, 'x');
    const std::size_t posts = kFloodBytes / attachment.size();
    std::vector<double> latencyMs;
    long peak = before;
    const double cpuBefore = CpuSeconds();
    QElapsedTimer flood;
    flood.start();
    for (std::size_t i = 0; i < posts; ++i) {
        service.PostChatMessage(kRaiseHandRoom, "stu_demo_1", 0, attachment);
        // Paced, so that the teacher reads a full inbox over many ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (i % 10 != 0)
            continue;
        QElapsedTimer post;
        post.start();
        service.PostChatMessage(kOtherRoom, "stu_demo_2", 0, "ping");
        latencyMs.push_back(post.nsecsElapsed() / 1e6);
        peak = std::max(peak, bench::OwnResidentKiB());
    }
    const double floodSeconds = flood.elapsed() / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    // A few ticks after the flood, still timed.
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer post;
        post.start();
        service.PostChatMessage(kOtherRoom, "stu_demo_2", 0, "ping");
        latencyMs.push_back(post.nsecsElapsed() / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const long after = bench::OwnResidentKiB();
    teacher.Stop();
    service.Stop();

    std::printf("flood: %zu messages of %zu bytes (%.0f MiB) in %.1f s\n", posts, attachment.size(),
                posts * attachment.size() / 1048576.0, floodSeconds);
    std::printf("post in another room during the flood (%zu posts): median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                latencyMs.size(), Percentile(latencyMs, 0.5), Percentile(latencyMs, 0.99),
                *std::max_element(latencyMs.begin(), latencyMs.end()));
    std::printf("CPU during the flood: %.1f s of %.1f s (%.0f %%)\n", cpu, floodSeconds,
                floodSeconds > 0 ? 100.0 * cpu / floodSeconds : 0.0);
    std::printf("resident memory: before %.1f MiB, peak %.1f MiB, after %.1f MiB\n", before / 1024.0, peak / 1024.0,
                after / 1024.0);
    return 0;
}
