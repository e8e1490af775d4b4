// The CPU time this process has used so far, user and system, in seconds: what the churn test
// and the audio figures compare against wall time.
#pragma once

#include <sys/resource.h>

namespace lk::test {

inline double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace lk::test
