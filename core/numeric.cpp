// Vector and dense-matrix helpers. Sums are accumulated in long double so the
// scalar products of long residual vectors lose as little as the platform allows.
#include "core/numeric.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Large arrays (the displacements, forces and moduli of the fine levels) are mapped
// from the system on their own, on 2 MiB pages where the system allows them: a fresh
// mapping is zero already, so nothing fills it twice, and the first touch of a level's
// arrays takes one fault per 2 MiB instead of one per 4 KiB (on a 1025 x 1025 grid the
// faults took a third of the time before the first iteration). The mappings are kept in
// a table so that FreeVector can return them.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = 2 * kHugePage;

std::mutex g_mappedMutex;
std::unordered_map<void*, size_t>& Mapped() {
    static auto* const table = new std::unordered_map<void*, size_t>;  // outlives every array
    return *table;
}

void* MapZeroed(const size_t bytes) {
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One page more than asked for, to start on a 2 MiB boundary; the ends are returned.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > begin) munmap(raw, aligned - begin);
    if (const size_t tail = begin + length + kHugePage - (aligned + length); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(p, length, MADV_HUGEPAGE);  // a hint: without it the array is as good, just slower to touch
#endif
    std::lock_guard<std::mutex> lock(g_mappedMutex);
    try {
        Mapped().emplace(p, length);
    } catch (...) {
        munmap(p, length);
        return nullptr;
    }
    return p;
}

template <typename T>
int AllocZeroed(int n, T** out) {
    const size_t count = n > 0 ? static_cast<size_t>(n) : 1;
    if (count * sizeof(T) >= kMappedFrom) {
        *out = static_cast<T*>(MapZeroed(count * sizeof(T)));
        if (*out) return 1;
    }
    *out = static_cast<T*>(std::calloc(count, sizeof(T)));
    return 1;
}
}  // namespace

int InitVector_double(int n, double** out) { return AllocZeroed(n, out); }
int InitVector_int(int n, int** out) { return AllocZeroed(n, out); }
int InitVector_float(int n, float** out) { return AllocZeroed(n, out); }
unsigned long long MappedVectorBytes() {
    std::lock_guard<std::mutex> lock(g_mappedMutex);
    unsigned long long total = 0;
    for (const auto& [p, length] : Mapped()) total += length;
    return total;
}

void FreeVector(void* v) {
    if (!v) return;
    {
        std::lock_guard<std::mutex> lock(g_mappedMutex);
        auto& table = Mapped();
        if (const auto it = table.find(v); it != table.end()) {
            munmap(v, it->second);
            table.erase(it);
            return;
        }
    }
    std::free(v);
}

int SetVectorToZero_double(int n, double* v) {
    for (int i = 0; i < n; ++i) v[i] = 0.0;
    return 1;
}

int SetVectorToZero_int(int n, int* v) {
    for (int i = 0; i < n; ++i) v[i] = 0;
    return 1;
}

int ScalarProduct(int n, double* a, double* b, double* out) {
    long double sum = 0.0L;
    for (int i = 0; i < n; ++i) sum += static_cast<long double>(a[i]) * b[i];
    *out = static_cast<double>(sum);
    return 1;
}

int FindMinMaxVector(int n, double* v, double* min, double* max) {
    *min = v[0];
    *max = v[0];
    for (int i = 1; i < n; ++i) {
        if (v[i] < *min) *min = v[i];
        if (v[i] > *max) *max = v[i];
    }
    return 1;
}

void MatrixMultScalar(int m, int n, double* A, double x) {
    for (int i = 0; i < m * n; ++i) A[i] *= x;
}

void TransposeMatrix(int m, int n, double* A, double* At) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) At[j + i * n] = A[i + j * m];
}

void AddMatrix(int m, int n, double* A, double* B) {
    for (int i = 0; i < m * n; ++i) A[i] += B[i];
}

int MatrixMultMatrix(int m, int n, int p, double* A, double* B, double* Out) {
    for (int j = 0; j < p; ++j) {
        for (int i = 0; i < m; ++i) {
            long double sum = 0.0L;
            for (int k = 0; k < n; ++k) sum += static_cast<long double>(A[i + k * m]) * B[k + j * n];
            Out[i + j * m] = static_cast<double>(sum);
        }
    }
    return m;
}
