// Which version of the hot loops runs: 2 doubles a register (SSE2, every x86-64), 4
// (AVX2) or 8 (AVX-512F), picked once at run time from what the processor supports. Every
// version gives the same bits (each lane sees the same roundings, and the build never
// contracts a multiply and an add), so the switch is about speed alone; tests set it to
// compare the versions this processor can run.
#pragma once

#include <atomic>

namespace kernelwidth {

// The widest version this processor runs, or the one a test asked for.
inline std::atomic<int> g_kernelWidth{0};
static inline bool WidthSupported(const int w) {
    return w == 2 || (w == 4 && __builtin_cpu_supports("avx2")) || (w == 8 && __builtin_cpu_supports("avx512f"));
}
static inline int KernelWidth() {
    int w = g_kernelWidth.load(std::memory_order_relaxed);
    if (w == 0) {
        w = WidthSupported(8) ? 8 : WidthSupported(4) ? 4 : 2;
        g_kernelWidth.store(w, std::memory_order_relaxed);
    }
    return w;
}
// Runs the kernels at width w (0: the widest supported) when the processor supports it;
// returns whether it does. The results are the same either way; tests use it to compare
// the versions this processor can run.
static inline bool SetKernelWidth(const int w) {
    if (w != 0 && !WidthSupported(w)) return false;
    g_kernelWidth.store(w, std::memory_order_relaxed);
    return true;
}

}  // namespace kernelwidth
