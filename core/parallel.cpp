// Thread count of the hot loops (see parallel.h), the team of threads that runs them,
// and the record of stalls that keeps the loops on one thread while the machine is busy.
#include "core/parallel.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace par {

namespace {

thread_local bool t_inTeam = false;  // this thread runs the body of a team

// OMP_DYNAMIC, the usual switch for letting a runtime choose fewer threads, decides
// whether the loops choose by timing; unset, they do.
bool StartAdaptive() {
    const char* v = std::getenv("OMP_DYNAMIC");
    if (!v) return true;
    std::string s(v);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !(s == "false" || s == "0" || s == "no" || s == "off");
}
int g_adaptive = -1;  // -1: not yet read from the environment

// The count the process started with: the first number of OMP_NUM_THREADS, otherwise
// the processors this process may run on (taskset, a batch system's cgroup).
int StartCount() {
    static const int count = [] {
        if (const char* v = std::getenv("OMP_NUM_THREADS")) {
            const int n = std::atoi(v);
            if (n > 0) return std::min(n, 256);
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return count;
}
std::atomic<int> g_count{0};  // 0: the start count

// How long an idle thread spins before it sleeps: long enough to catch the next loop
// of a cycle (a few microseconds apart), short enough to cost other work nothing.
constexpr double kIdleSpinSeconds = 30e-6;

// Waits until `word` differs from `old`: a bounded spin, then sleep.
template <class T>
void WaitWhileEqual(const std::atomic<T>& word, const T old) {
    const double start = Seconds();
    for (int k = 0; word.load(std::memory_order_acquire) == old; ++k) {
        CpuPause();
        if ((k & 31) == 31 && Seconds() - start > kIdleSpinSeconds) {
            while (word.load(std::memory_order_acquire) == old) word.wait(old, std::memory_order_acquire);
            return;
        }
    }
}

// The program's worker threads. One team runs at a time: a team asked for while another
// thread of the program runs one runs on the asking thread alone. Every worker
// acknowledges every team (those beyond its count without running the body), so a
// worker never mistakes one team for the next.
class Pool {
public:
    void Run(const int threads, const detail::TeamFn fn, void* body) {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            fn(body, 0, 1);
            return;
        }
        Grow(threads - 1);
        const int workers = static_cast<int>(workers_.size());
        const int count = std::min(threads, 1 + workers);
        if (count <= 1) {
            fn(body, 0, 1);
            return;
        }
        fn_ = fn;
        body_ = body;
        count_ = count;
        pending_.store(workers, std::memory_order_relaxed);
        epoch_.fetch_add(1, std::memory_order_release);
        epoch_.notify_all();
        t_inTeam = true;
        fn(body, 0, count);
        t_inTeam = false;
        for (int left; (left = pending_.load(std::memory_order_acquire)) != 0;) WaitWhileEqual(pending_, left);
    }

private:
    void Grow(const int workers) {
        while (static_cast<int>(workers_.size()) < workers) {
            const int index = static_cast<int>(workers_.size()) + 1;
            try {
                std::thread(&Pool::Work, this, index, epoch_.load()).detach();
            } catch (const std::system_error&) {
                return;  // no more threads to be had: the team is smaller
            }
            workers_.push_back(index);
        }
    }

    void Work(const int index, int seen) {
        t_inTeam = true;
        for (;;) {
            WaitWhileEqual(epoch_, seen);
            seen = epoch_.load(std::memory_order_acquire);
            if (index < count_) fn_(body_, index, count_);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_all();
        }
    }

    std::mutex mutex_;
    std::vector<int> workers_;
    std::atomic<int> epoch_{0};
    std::atomic<int> pending_{0};
    detail::TeamFn fn_ = nullptr;
    void* body_ = nullptr;
    int count_ = 1;
};

// A child process forked from this one has none of its worker threads: it starts a pool
// of its own (the old one, whose threads it does not have, is left as it is).
Pool* g_pool = nullptr;
void ForkedChild() { g_pool = new Pool; }

Pool& ThePool() {
    // Never destroyed: its threads sleep through the end of the process.
    static const bool once = [] {
        g_pool = new Pool;
        pthread_atfork(nullptr, nullptr, ForkedChild);
        return true;
    }();
    (void)once;
    return *g_pool;
}

}  // namespace

namespace detail {
void RunTeam(const int threads, const TeamFn fn, void* body) {
    if (t_inTeam) {
        fn(body, 0, 1);
        return;
    }
    ThePool().Run(threads, fn, body);
}
}  // namespace detail

void SetAdaptive(bool on) { g_adaptive = on ? 1 : 0; }
bool Adaptive() {
    if (g_adaptive < 0) g_adaptive = StartAdaptive() ? 1 : 0;
    return g_adaptive == 1;
}

int Threads() {
    if (t_inTeam) return 1;
    const int n = g_count.load(std::memory_order_relaxed);
    return n > 0 ? n : StartCount();
}

void SetThreads(int count) { g_count.store(count > 0 ? std::min(count, 256) : 0, std::memory_order_relaxed); }

namespace {
// Until when loops stay on one thread, and how long the next busy while lasts, in
// nanoseconds of the steady clock.
constexpr long long kFirstWhile = 20'000'000, kLongestWhile = 250'000'000, kForgetAfter = 10'000'000'000;
std::atomic<long long> g_busyUntil{0};
std::atomic<long long> g_lastStall{0};
std::atomic<long long> g_while{kFirstWhile};
long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void NoteWait(const double seconds) {
    if (seconds < kStallSeconds) return;
    const long long now = Now();
    // A stall long after the last one starts again from the shortest while: the machine
    // was free in between.
    long long span = g_while.load(std::memory_order_relaxed);
    if (now - g_lastStall.load(std::memory_order_relaxed) > kForgetAfter) span = kFirstWhile;
    g_lastStall.store(now, std::memory_order_relaxed);
    g_busyUntil.store(now + span, std::memory_order_relaxed);
    g_while.store(span * 2 < kLongestWhile ? span * 2 : kLongestWhile, std::memory_order_relaxed);
}

namespace {
std::atomic<double> g_handBack{kStallSeconds};
}  // namespace

double HandBackSeconds() { return g_handBack.load(std::memory_order_relaxed); }
void SetHandBackSeconds(const double seconds) {
    g_handBack.store(seconds < 0.0 ? kStallSeconds : seconds, std::memory_order_relaxed);
}

void ForgetStalls() {
    g_busyUntil.store(0, std::memory_order_relaxed);
    g_lastStall.store(0, std::memory_order_relaxed);
    g_while.store(kFirstWhile, std::memory_order_relaxed);
}

namespace {
thread_local long t_paceEntries = 0;
thread_local double t_paceSeconds = 0.0;
}  // namespace

void NoteOwnPace(const long entries, const double seconds) {
    t_paceEntries += entries;
    t_paceSeconds += seconds;
}

bool TakeOwnPace(long* entries, double* seconds) {
    const bool any = t_paceEntries > 0;
    *entries = t_paceEntries;
    *seconds = t_paceSeconds;
    t_paceEntries = 0;
    t_paceSeconds = 0.0;
    return any;
}

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

bool Busy() {
    const long long until = g_busyUntil.load(std::memory_order_relaxed);
    return until != 0 && Now() < until;
}

}  // namespace par
