// Whole processes measured from outside: started with posix_spawn, timed to their exit, or left
// running while their CPU time, wake-ups and peak memory are read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// Starts `argv` (argv[0] is the program's path) with this environment plus `extraEnv`
// ("NAME=VALUE"), standard output and error sent to /dev/null. -1 when it could not start.
pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
// Waits for it; true when it exited with status 0.
bool waitOk(pid_t pid);
// Runs it to its end: seconds of wall time, or a negative number when it failed.
double runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
// Runs it to its end: its peak resident memory in KiB (the kernel's count at its exit), or a
// negative number when it failed.
long runPeakKiB(const std::vector<std::string>& argv);

struct ProcessUse {
    double cpuSeconds = 0;  // user + system, all threads
    long switches = 0;      // context switches, voluntary and not, all threads (wake-ups)
    long peakKiB = 0;       // VmHWM
};
// What the running process `pid` has used so far; false when it is gone.
bool readUse(pid_t pid, ProcessUse& use);

// The launcher measured: the one built beside the benchmark, or VELUMINE_BENCH_LAUNCHER's (to
// measure another build, e.g. an older one, against the same baselines).
std::string launcherPath();

double median(std::vector<double> values);

// A fresh folder under the temporary folder, removed by the caller with removeTree.
std::string makeTempDir();
void removeTree(const std::string& dir);
// Writes `text` to `path`; false on failure.
bool writeFile(const std::string& path, const std::string& text);

}  // namespace bench
