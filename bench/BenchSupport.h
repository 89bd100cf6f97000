#pragma once
// What every part of the benchmark uses: CPU time, the process's memory and
// threads, medians and the printed rows.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// The steady clock, in nanoseconds since its epoch.
inline std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User and system CPU time of this process so far, in seconds.
inline double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// This process's resident memory (kB) and threads, from one reading of
// /proc/self/status; -1 for what cannot be read. Plain C reading: the
// benchmark's watchdog calls it from a thread of its own.
struct Status {
    long rssKb = -1;
    long threads = -1;
};
inline Status ReadStatus()
{
    Status status;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return status;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            status.rssKb = std::strtol(line + 6, nullptr, 10);
        else if (std::strncmp(line, "Threads:", 8) == 0)
            status.threads = std::strtol(line + 8, nullptr, 10);
    }
    std::fclose(f);
    return status;
}

// The median of v; ifEmpty when there is nothing to take it of.
inline double Median(std::vector<double> v, double ifEmpty)
{
    if (v.empty())
        return ifEmpty;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One figure with its target, on a line of its own.
inline void Row(const char* what, double value, const char* unit, const char* target, bool ok)
{
    std::printf("%-52s %10.2f %-4s target %-22s %s\n", what, value, unit, target, ok ? "ok" : "MISSED");
    std::fflush(stdout);
}

// Processes that each spin on a core until killed (and die with this one).
// A child only spins, so it may be made while this process has threads.
class Spinners {
public:
    explicit Spinners(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned long turns = 0;
                for (;;)
                    turns = turns + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~Spinners() { Kill(); }
    // Only kill(2) and waitpid(2): the watchdog calls it from its thread.
    void Kill()
    {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
        pids_.clear();
    }
    int Count() const { return int(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

} // namespace bench
