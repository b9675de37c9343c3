// Small routines over plain arrays: zero-filled allocation, clearing, scalar
// products, extreme values and dense matrices stored column by column
// (entry (i, j) of an m x n matrix at i + j*m).
#pragma once

// Allocate n zero-filled entries (n <= 0 gives one zeroed entry so the pointer is
// always valid); release with FreeVector.
int InitVector_double(int n, double** out);
int InitVector_int(int n, int** out);
int InitVector_float(int n, float** out);
void FreeVector(void* v);
// Bytes of the large arrays, which are mapped from the system apart from the heap (a
// heap statistic does not see them).
unsigned long long MappedVectorBytes();

int SetVectorToZero_double(int n, double* v);
int SetVectorToZero_int(int n, int* v);
int ScalarProduct(int n, double* a, double* b, double* out);
int FindMinMaxVector(int n, double* v, double* min, double* max);
void MatrixMultScalar(int m, int n, double* A, double x);
void TransposeMatrix(int m, int n, double* A, double* At);
void AddMatrix(int m, int n, double* A, double* B);
int MatrixMultMatrix(int m, int n, int p, double* A, double* B, double* Out);

// x.y over the entries b..e-1, with four partial sums so the loop vectorises, added as
// (s0 + s1) + (s2 + s3): the level operations' dot product sums its blocks with this,
// and so does every pass that must give its bits.
inline double BlockDot(const double* __restrict x, const double* __restrict y, long b, long e) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    long i = b;
    for (; i + 3 < e; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    for (; i < e; ++i) s0 += x[i] * y[i];
    return (s0 + s1) + (s2 + s3);
}
