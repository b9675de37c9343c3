// The threading layer of the hot loops: a parallel loop over fixed chunks and a sum over
// fixed blocks. The blocks of a sum depend on its length only, each block is summed in
// one order, and the block sums are added in block order, so a sum is the same to the
// last bit on 1, 2 or N threads. Loops that write disjoint entries need no such care.
// The thread count follows the machine; OMP_NUM_THREADS sets it.
#pragma once

#include <array>
#include <cstddef>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace par {

// Threads a parallel loop may use now (1 inside a parallel region).
int Threads();

// Sets the number of threads; 0 goes back to the count the process started with (the
// machine's cores, or OMP_NUM_THREADS).
void SetThreads(int count);

// body(begin, end) over [0, n) in chunks of at least `grain` entries. Below two chunks,
// or on one thread, the whole range runs here in one call.
template <class Body>
void For(long n, long grain, Body&& body) {
    if (n <= 0) return;
    const int threads = Threads();
    if (grain < 1) grain = 1;
    if (threads <= 1 || n < 2 * grain) {
        body(0L, n);
        return;
    }
    long chunks = n / grain;
    if (chunks > 8L * threads) chunks = 8L * threads;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(threads)
#endif
    for (long c = 0; c < chunks; ++c) body(n * c / chunks, n * (c + 1) / chunks);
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
