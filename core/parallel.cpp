// Thread count of the hot loops (see parallel.h), and how idle threads wait.
#include "core/parallel.h"

#include <cstdlib>

namespace par {

// Idle threads sleep instead of spinning unless the user says otherwise: the program
// runs on desktops and shared machines whose cores are busy with other work, where a
// spinning thread takes the core from the one it waits for (measured on a loaded
// two-core machine: the 1025 x 1025 solve took 99 s of wall time on two spinning
// threads, 38 s on two sleeping ones). The OpenMP runtime reads OMP_WAIT_POLICY once,
// as it is loaded, before any constructor of the program runs; a pre-initialiser of the
// executable runs earlier still. OMP_WAIT_POLICY set by the user is kept.
namespace {
void PassiveWaitUnlessSet() { setenv("OMP_WAIT_POLICY", "passive", 0); }
}  // namespace
__attribute__((section(".preinit_array"), used)) static void (*const kPassiveWait)() = PassiveWaitUnlessSet;

namespace {
// OMP_DYNAMIC, the standard switch for letting the runtime choose fewer threads, decides
// whether the loops choose by timing; unset, they do.
bool StartAdaptive() {
#ifdef _OPENMP
    return std::getenv("OMP_DYNAMIC") == nullptr || omp_get_dynamic() != 0;
#else
    return false;
#endif
}
int g_adaptive = -1;  // -1: not yet read from the environment
}  // namespace

void SetAdaptive(bool on) { g_adaptive = on ? 1 : 0; }
bool Adaptive() {
    if (g_adaptive < 0) g_adaptive = StartAdaptive() ? 1 : 0;
    return g_adaptive == 1;
}

int Threads() {
#ifdef _OPENMP
    return omp_in_parallel() ? 1 : omp_get_max_threads();
#else
    return 1;
#endif
}

namespace {
// The count the process started with, taken before anything changes it.
int StartCount() {
#ifdef _OPENMP
    static const int count = omp_get_max_threads();
    return count;
#else
    return 1;
#endif
}
}  // namespace

void SetThreads(int count) {
    const int start = StartCount();
#ifdef _OPENMP
    omp_set_num_threads(count > 0 ? count : start);
#else
    (void)start;
    (void)count;
#endif
}

}  // namespace par
