// The threading layer of the hot loops: a parallel loop over fixed chunks and a sum over
// fixed blocks. The blocks of a sum depend on its length only, each block is summed in
// one order, and the block sums are added in block order, so a sum is the same to the
// last bit on 1, 2 or N threads. Loops that write disjoint entries need no such care.
// The thread count follows the processors the process may run on; OMP_NUM_THREADS sets
// it. The threads are the program's own (see Team): between loops they spin for a few
// microseconds and then sleep, so they take no core from other work while idle.
//
// Whether a loop runs on several threads or on this one changes no bit of its result,
// so each loop picks the faster way as it goes: on a machine whose cores are busy with
// other work, waking a second thread can cost more than the loop itself (see Site).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <type_traits>

namespace par {

// Threads a parallel loop may use now (1 inside a parallel region).
int Threads();

// Sets the number of threads; 0 goes back to the count the process started with (the
// processors it may run on, or OMP_NUM_THREADS).
void SetThreads(int count);

// On (the default, or OMP_DYNAMIC=true): every loop times itself and runs on several
// threads only where that has been the faster way lately. Off (OMP_DYNAMIC=false, or
// tests and benchmarks that compare thread counts): always on several threads where the
// loop is long enough.
void SetAdaptive(bool on);
bool Adaptive();

inline double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A thread of a team that waited this long for another one did not wait for work: the
// other thread had lost its core to other work on the machine.
constexpr double kStallSeconds = 1e-3;

// Tells that a thread waited `seconds` for a partner. From kStallSeconds on, the machine
// counts as busy for a while: every loop that chooses by timing (see Site) then runs on
// one thread, and the while doubles with each stall in a row (20 ms up to 250 ms), so a
// machine whose other work keeps a core pays for one stall now and then, not one per
// loop; a stall long after the last one starts from 20 ms again. Safe from any thread.
void NoteWait(double seconds);

// Whether a stall was noted recently enough that loops stay on one thread.
bool Busy();

// Forgets every stall noted so far (the machine counts as free again).
void ForgetStalls();

// How long a thread of a pipelined sweep may have slept (and at least a quarter of the
// sweep's time so far) before the sweep's threads stop and the calling thread finishes
// the sweep alone: kStallSeconds. A test sets 0 to take that way at the first hand-over;
// a negative value goes back to kStallSeconds.
double HandBackSeconds();
void SetHandBackSeconds(double seconds);

// The recent cost per entry of one loop on one thread and on several, by the length's
// power of two. The faster way is taken; every kExplore-th call of a length class takes
// the other, so a machine that becomes free (or busy) is noticed. Called only from the
// thread that runs the solver, never inside a parallel region.
//
// A loop whose threaded way tells its calling thread's own pace (NoteOwnPace) measures
// one thread's cost at every threaded run: a run on one thread to learn it is not needed,
// and while several threads are faster they are not put aside to try one (on 129³ solid
// levels such a trial sweep cost a tenth of a second). Were the machine to become busy,
// the threads' wall time would rise above that pace, or a stall would be noted, and one
// thread would take over as before.
class Site {
public:
    bool Threaded(long n) {
        if (!Adaptive()) return true;
        if (Busy()) return false;
        Bucket& b = buckets_[Class(n)];
        ++b.calls;
        if (b.cost[1] == 0.0) return true;
        if (b.cost[0] == 0.0) return false;
        const bool faster = b.cost[1] <= b.cost[0];
        if (faster && b.paced) return true;
        return b.calls % kExplore == 0 ? !faster : faster;
    }
    // One thread's pace, seconds per entry, as the calling thread measured it on its own
    // share of a threaded run.
    void RecordPace(long n, double perEntry) {
        Record(n, false, perEntry * static_cast<double>(n));
        buckets_[Class(n)].paced = true;
    }
    void Record(long n, bool threaded, double seconds) {
        Bucket& b = buckets_[Class(n)];
        // Threads that lost a millisecond or more against one thread, taking more than twice
        // its time, waited for a core: the same stall as a long wait (see NoteWait).
        if (threaded && b.cost[0] > 0.0) {
            const double alone = b.cost[0] * static_cast<double>(n);
            if (seconds > 2.0 * alone) NoteWait(seconds - alone);
        }
        double& c = b.cost[threaded ? 1 : 0];
        const double perEntry = seconds / static_cast<double>(n) + 1e-15;
        c = c == 0.0 ? perEntry : 0.5 * (c + perEntry);
    }

private:
    static constexpr long kExplore = 16;
    static int Class(long n) {
        int k = 0;
        while (n > 1 && k < 63) n >>= 1, ++k;
        return k;
    }
    struct Bucket {
        double cost[2] = {0.0, 0.0};
        long calls = 0;
        bool paced = false;  // cost[0] comes from the threaded runs as well
    };
    Bucket buckets_[64];
};

// Page faults the process has taken so far (the first touches of fresh pages).
long PageFaults();

// Called from the threaded way of a timed loop (Timed) by the thread that started it:
// it spent `seconds` on `entries` of the loop's entries itself. Reports add up until
// Timed takes them.
void NoteOwnPace(long entries, double seconds);
// The reports so far on this thread, which are then cleared; false when there are none.
bool TakeOwnPace(long* entries, double* seconds);

// Runs the same computation one of two ways, threaded() on several threads or serial()
// on this one, the way `site` has found faster lately for n entries, and records how long
// it took. Both ways must give the same result to the last bit.
//
// A run that met fresh pages is not recorded: the system fills a page on its first
// touch, far more slowly than the loop itself runs (on a virtual machine whose host
// hands out memory lazily, at about 1 GB/s), so such a run times the memory, not the
// loop. Judged by those runs, the finest level's restoring force and sweep measured
// slower on two threads than on one at the start of a solve and then ran on one thread
// for the rest of it.
template <class Threaded, class Serial>
void Timed(Site& site, long n, Threaded&& threaded, Serial&& serial) {
    const bool several = site.Threaded(n);
    long entries = 0;
    double own = 0.0;
    TakeOwnPace(&entries, &own);  // nothing left over from a loop that ran untimed
    const long faults = PageFaults();
    const double start = Seconds();
    if (several)
        threaded();
    else
        serial();
    const double seconds = Seconds() - start;
    const bool paced = TakeOwnPace(&entries, &own) && several && entries > 0;
    if (PageFaults() != faults) return;
    site.Record(n, several, seconds);
    if (paced) site.RecordPace(n, own / static_cast<double>(entries));
}

namespace detail {
using TeamFn = void (*)(void* body, int t, int count);
void RunTeam(int threads, TeamFn fn, void* body);
}  // namespace detail

// body(t, count) on a team of up to `threads` threads, t = 0..count-1, t = 0 on this
// thread; count is the number the team really got, which may be fewer than asked for
// (inside another team, or while another thread of the program runs a team: then 1).
// Returns when every thread of the team has returned from body.
template <class Body>
void Team(int threads, Body&& body) {
    using B = std::remove_reference_t<Body>;
    if (threads <= 1) {
        body(0, 1);
        return;
    }
    detail::RunTeam(
        threads, [](void* b, int t, int count) { (*static_cast<B*>(b))(t, count); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Tells the processor this thread is spinning on a memory word (frees the core's other
// hardware thread, eases the exit from the spin).
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until a progress counter that other threads raise has reached `need`. The
// machine may have fewer free cores than threads: after a spin of kHandOverSeconds (far
// longer than a hand-over between two running threads takes) the waiting thread sleeps
// until the counter moves, instead of taking the core from the thread it waits for. A
// sleep long enough to be a stall is told to NoteWait. Returns how long the thread
// slept (0 when the spin was enough). The raising side stores with release order and
// then calls notify_all().
// With `stop`, the wait also ends once *stop is set (and the counter notified).
constexpr double kHandOverSeconds = 50e-6;
inline double WaitUntilAtLeast(const std::atomic<int>& progress, const int need,
                               const std::atomic<bool>* stop = nullptr) {
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_acquire); };
    int seen = progress.load(std::memory_order_acquire);
    if (seen >= need) return 0.0;
    const double start = Seconds();
    for (int spin = 1; seen < need; ++spin) {
        CpuPause();
        seen = progress.load(std::memory_order_acquire);
        if ((spin & 63) == 0 && (Seconds() - start > kHandOverSeconds || stopped())) break;
    }
    if (seen >= need) return 0.0;
    const double asleep = Seconds();
    while (seen < need && !stopped()) {
        progress.wait(seen, std::memory_order_acquire);
        seen = progress.load(std::memory_order_acquire);
    }
    const double end = Seconds();
    NoteWait(end - start);
    return end - asleep;
}

// The time the threads of one pipelined team slept waiting for each other. Many short
// sleeps are a stall as well: each hand-over waited for a thread that had to get a core
// back first. A team whose threads slept for a tenth of their time or more counts as
// stalled (see NoteWait).
class Sleeps {
public:
    void Add(const double seconds) {
        if (seconds > 0.0) nanos_.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
    }
    void Judge(const double wallSeconds, const int threads) const {
        const double slept = 1e-9 * static_cast<double>(nanos_.load(std::memory_order_relaxed));
        if (slept >= 0.1 * wallSeconds * threads && slept >= 0.2 * kStallSeconds) NoteWait(kStallSeconds);
    }

private:
    std::atomic<long long> nanos_{0};
};

// Raises a progress counter to `value` and wakes its waiters (see WaitUntilAtLeast).
inline void Announce(std::atomic<int>& progress, const int value) {
    progress.store(value, std::memory_order_release);
    progress.notify_all();
}

// body(begin, end) over [0, n) in chunks of at least `grain` entries. Below two chunks,
// on one thread, or where one thread has been faster (see Site), the whole range runs
// here in one call. Each call site (each body type) keeps its own record.
template <class Body>
void For(long n, long grain, Body&& body) {
    if (n <= 0) return;
    const int threads = Threads();
    if (grain < 1) grain = 1;
    if (threads <= 1 || n < 2 * grain) {
        body(0L, n);
        return;
    }
    static Site site;
    Timed(
        site, n,
        [&] {
            long chunks = n / grain;
            if (chunks > 8L * threads) chunks = 8L * threads;
            // Chunks go to whichever thread is free: a thread that gets its core late
            // takes fewer, and the others are not held up by it. A chunk's bounds depend
            // on n and the count only, so the result does not depend on who took it.
            std::atomic<long> next{0};
            const double calledAt = Seconds();
            double firstDone = calledAt;
            Team(threads, [&](int t, int) {
                double own = 0.0;
                long entries = 0;
                for (long c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
                    const long b = n * c / chunks, e = n * (c + 1) / chunks;
                    const double began = t == 0 ? Seconds() : 0.0;
                    body(b, e);
                    if (t == 0) own += Seconds() - began, entries += e - b;
                }
                if (t == 0) {
                    firstDone = Seconds();
                    NoteOwnPace(entries, own);
                }
            });
            // This thread ran out of chunks and waited for one another thread held: a
            // wait far beyond a chunk's time means that thread lost its core meanwhile.
            const double held = Seconds() - firstDone;
            if (held > 0.25 * (firstDone - calledAt)) NoteWait(held);
        },
        [&] { body(0L, n); });
}

// Entries per block of a sum: at least kMinBlock, and at most kMaxBlocks blocks.
constexpr long kMinBlock = 4096;
constexpr long kMaxBlocks = 512;
inline long BlockSize(long n) {
    const long b = (n + kMaxBlocks - 1) / kMaxBlocks;
    return b > kMinBlock ? b : kMinBlock;
}

// Several sums over [0, n) at once: block(begin, end) returns the sums of one block as a
// std::array (of double, or long double where the caller wants the wider sum). The
// blocks and the order in which their sums are added depend on n only.
template <class Block>
auto Sums(long n, Block&& block) -> decltype(block(0L, 0L)) {
    using Result = decltype(block(0L, 0L));
    Result total{};
    if (n <= 0) return total;
    const long size = BlockSize(n);
    const long blocks = (n + size - 1) / size;
    if (blocks == 1) return block(0L, n);
    Result part[kMaxBlocks];
    For(blocks, 2, [&](long b0, long b1) {
        for (long b = b0; b < b1; ++b) part[b] = block(b * size, (b + 1) * size < n ? (b + 1) * size : n);
    });
    for (long b = 0; b < blocks; ++b)
        for (std::size_t k = 0; k < total.size(); ++k) total[k] += part[b][k];
    return total;
}

template <class Block>
auto Sum(long n, Block&& block) -> decltype(block(0L, 0L)) {
    using T = decltype(block(0L, 0L));
    return Sums(n, [&](long b, long e) { return std::array<T, 1>{block(b, e)}; })[0];
}

}  // namespace par
