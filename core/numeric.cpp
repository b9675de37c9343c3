// Vector and dense-matrix helpers. Sums are accumulated in long double so the
// scalar products of long residual vectors lose as little as the platform allows.
#include "core/numeric.h"

#include <cstdlib>
#include <cstring>

namespace {
template <typename T>
int AllocZeroed(int n, T** out) {
    const size_t count = n > 0 ? static_cast<size_t>(n) : 1;
    *out = static_cast<T*>(std::calloc(count, sizeof(T)));
    return 1;
}
}  // namespace

int InitVector_double(int n, double** out) { return AllocZeroed(n, out); }
int InitVector_int(int n, int** out) { return AllocZeroed(n, out); }
int InitVector_float(int n, float** out) { return AllocZeroed(n, out); }
void FreeVector(void* v) { std::free(v); }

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
