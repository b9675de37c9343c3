// Thread count of the hot loops (see parallel.h).
#include "core/parallel.h"

namespace par {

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
