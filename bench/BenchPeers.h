#pragma once
// What the benchmarks share: a scratch folder for the peers' files; for the
// tools that have no library (cp, sync, find, rsync) and so run as
// processes, a timed run of one command and the peer's time less a baseline
// run of the same tool; and memcpy of a buffer as the yardstick of single
// passes over an image.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace bench {

// A folder for the peers' files, removed when the benchmark ends.
struct PeerFolder {
    std::string path;
    explicit PeerFolder(const std::string& name)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            path = buffer.data();
    }
    ~PeerFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// Starts `argv` (no shell, its output to /dev/null) with the environment
// `env` and waits for it; its resource use into `usage`. True when it ran
// and exited with 0.
inline bool RunQuietly(const std::vector<std::string>& argv, char** env, struct rusage* usage)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0); // O_WRONLY
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    wait4(pid, &status, 0, usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a command (no shell, its output to /dev/null) with `extraEnv` before
// the inherited environment, and answers its wall time in seconds; negative
// when it could not run or failed.
inline double RunTimed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> env;
    for (const std::string& e : extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    struct rusage usage {};
    const bool ran = RunQuietly(argv, env.data(), &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ran ? seconds : -1;
}

// Each iteration runs the baseline and the work and counts the difference
// (manual time), so process start and loading stay out of the figure. False
// (and the benchmark skipped) when either fails.
inline bool TimePeerAgainstBaseline(benchmark::State& state, const std::vector<std::string>& work,
                                    const std::vector<std::string>& baseline, const std::vector<std::string>& env = {})
{
    for (auto _ : state) {
        const double base = RunTimed(baseline, env);
        const double total = RunTimed(work, env);
        if (base < 0 || total < 0) {
            state.SkipWithError("the peer tool failed or is not installed");
            return false;
        }
        state.SetIterationTime(std::max(total - base, 1e-6));
    }
    return true;
}

// `first | wc -l`, both started with argument vectors; the count printed.
inline long CountLines(std::vector<std::string> first)
{
    int toWc[2], toUs[2];
    if (::pipe(toWc) != 0 || ::pipe(toUs) != 0)
        return -1;
    posix_spawn_file_actions_t firstActions, wcActions;
    posix_spawn_file_actions_init(&firstActions);
    posix_spawn_file_actions_adddup2(&firstActions, toWc[1], 1);
    posix_spawn_file_actions_addclose(&firstActions, toWc[0]);
    posix_spawn_file_actions_addclose(&firstActions, toUs[0]);
    posix_spawn_file_actions_addclose(&firstActions, toUs[1]);
    posix_spawn_file_actions_init(&wcActions);
    posix_spawn_file_actions_adddup2(&wcActions, toWc[0], 0);
    posix_spawn_file_actions_adddup2(&wcActions, toUs[1], 1);
    posix_spawn_file_actions_addclose(&wcActions, toWc[1]);
    posix_spawn_file_actions_addclose(&wcActions, toUs[0]);
    std::vector<char*> firstArgs;
    for (std::string& a : first)
        firstArgs.push_back(a.data());
    firstArgs.push_back(nullptr);
    char wcName[] = "wc", lFlag[] = "-l";
    char* wcArgs[] = {wcName, lFlag, nullptr};
    pid_t one = 0, wc = 0;
    int a = posix_spawnp(&one, firstArgs[0], &firstActions, nullptr, firstArgs.data(), environ);
    int b = posix_spawnp(&wc, "wc", &wcActions, nullptr, wcArgs, environ);
    posix_spawn_file_actions_destroy(&firstActions);
    posix_spawn_file_actions_destroy(&wcActions);
    ::close(toWc[0]);
    ::close(toWc[1]);
    ::close(toUs[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = ::read(toUs[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(toUs[0]);
    if (a == 0)
        ::waitpid(one, nullptr, 0);
    if (b == 0)
        ::waitpid(wc, nullptr, 0);
    return a == 0 && b == 0 ? std::atol(out.c_str()) : -1;
}

// Removes every entry of `folder` (the folder stays).
inline void EmptyFolder(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

// The peer of a job writer: `cp` of `files` into `folder`, then `sync` of
// the copies, both timed (manual time); the folder is emptied before each
// round.
inline void TimeCopyThenSync(benchmark::State& state, const std::vector<std::string>& files, const std::string& folder)
{
    std::vector<std::string> cp { "cp" };
    cp.insert(cp.end(), files.begin(), files.end());
    cp.push_back(folder + "/");
    std::vector<std::string> sync { "sync" };
    for (const std::string& file : files)
        sync.push_back(folder + "/" + std::filesystem::path(file).filename().string());
    for (auto _ : state) {
        EmptyFolder(folder);
        const double copied = RunTimed(cp);
        const double synced = RunTimed(sync);
        if (copied < 0 || synced < 0) {
            state.SkipWithError("cp or sync failed");
            return;
        }
        state.SetIterationTime(copied + synced);
    }
}

// memcpy of `bytes` bytes between two buffers, per iteration.
inline void TimeMemcpy(benchmark::State& state, std::size_t bytes)
{
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

// The mean seconds of each named run of this process, kept for the ratios a
// benchmark prints at its end.
inline std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// Records a run's total time as its mean over the iterations asked for.
inline void Record(benchmark::State& state, const char* name, double total)
{
    if (state.max_iterations > 0)
        Seconds()[name] = total / double(state.max_iterations);
}

} // namespace bench
