#pragma once
// What both halves of the benchmark use: CPU time, medians and the printed
// rows.

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace bench {

// User and system CPU time of this process so far, in seconds.
inline double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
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

} // namespace bench
