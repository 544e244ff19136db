/*
 * Starts child processes with their output discarded and measures them, with small file and
 * statistics helpers beside that. runTimed and runPeakKiB each start a child, wait for it and give
 * a negative number unless it exits with status 0. readUse samples a process through /proc
 * instead, so it has to come before the wait that reaps the child.
 */
#include "ProcessRuns.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, args;
    // Pointers are taken only once the strings are all in place; a vector that grew afterwards
    // could move them and leave the pointers dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program. It returns the
    // error number itself, hence the test against 0.
    const int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

bool waitOk(pid_t pid) {
    int status = 0;
    // The pid is tested first because waitpid(-1) would wait for any child at all.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double runTimed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!waitOk(startProcess(argv, extraEnv))) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long runPeakKiB(const std::vector<std::string>& argv) {
    const pid_t pid = startProcess(argv);
    int status = 0;
    rusage use{};
    // wait4 reports the usage of this child alone, where getrusage would mix in earlier children.
    if (pid <= 0 || wait4(pid, &status, 0, &use) != pid) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return use.ru_maxrss;
}

namespace {

// Matches at the line's start, so "voluntary_ctxt_switches:" does not pick up the "nonvoluntary"
// line. A missing file or field reads as 0.
long fieldOf(const std::string& statusFile, const char* name) {
    std::ifstream in(statusFile);
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0) return std::atol(line.c_str() + n);
    return 0;
}

}  // namespace

bool readUse(pid_t pid, ProcessUse& use) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name stands in parentheses and may itself hold spaces or ')', so fields are counted from
    // the last one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    use.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    use.peakKiB = fieldOf(dir + "/status", "VmHWM:");
    use.switches = 0;
    // Clock ticks are 10 ms; the scheduler's own count of each thread's time on a CPU is in
    // nanoseconds, fine enough for a still window's fraction of a percent.
    double scheduled = 0;
    bool haveScheduled = true;
    if (DIR* tasks = opendir((dir + "/task").c_str())) {
        while (dirent* t = readdir(tasks)) {
            if (t->d_name[0] == '.') continue;
            const std::string task = dir + "/task/" + t->d_name;
            use.switches += fieldOf(task + "/status", "voluntary_ctxt_switches:") +
                            fieldOf(task + "/status", "nonvoluntary_ctxt_switches:");
            std::ifstream sched(task + "/schedstat");
            unsigned long long ns = 0;
            if (sched >> ns) scheduled += double(ns) * 1e-9;
            else haveScheduled = false;
        }
        closedir(tasks);
    }
    // The finer sum replaces the ticks only if each thread listed gave its number; a partial sum
    // would read too low.
    if (haveScheduled && scheduled > 0) use.cpuSeconds = scheduled;
    return true;
}

std::string launcherPath() {
    const char* other = std::getenv("VELUMINE_BENCH_LAUNCHER");
    return other && *other ? other : VELUMINE_LAUNCHER;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5; sorted 1, 3, 5 gives 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velumine-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's in tmpl. A failure gives an empty string, which
    // removeTree ignores.
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

void removeTree(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing first brings out errors still hidden in the buffer.
    return bool(out.flush());
}

}  // namespace bench
