// VTK image data export against the plain cost of writing its bytes. One process sets
// up a plane (NODES^2 nodes) or solid (NODES^3) model with two materials, random
// displacements and supports, and a buffer as large as the model's .vti file; then it
// does one of:
//   vti          the export with every field (WriteVti), as the runner's "export vti"
//   fwrite       the same number of bytes with one fwrite into a new file, then fclose
//   fwrite-sync  the same, with fflush and fsync before fclose (as the export ends)
//   setup        nothing more (the set-up alone, to subtract from whole-process times)
// REPEAT times (default 1), and prints the seconds of those steps by its own clock.
// The figures in bench/README.md time whole processes from outside, A (vti) against B
// (fwrite), with the step repeated so that it outweighs the set-up.
// Usage: bench_export plane|solid vti|fwrite|fwrite-sync|setup [NODES] [FOLDER] [REPEAT]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/solve_block.h"
#include "io/vti.h"
#include "meso/materials.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Bytes of the file WriteVti makes with results: every array, its 8-byte count, and the
// XML around them (its length measured on 1025^2 and 129^3, a few digits less on
// smaller grids).
long VtiBytes(const MGBlock& f) {
    const bool solid = LevelDim(f) == 3;
    const long cells = static_cast<long>(f.nex) * f.ney * (solid ? f.nez : 1);
    const long nodes = f.NumNodes;
    const int t = solid ? 6 : 3;
    const long cellBytes = cells * (4 + 8 + 8 + 8 * t * 2 + 8 + 8);
    const long nodeBytes = nodes * (3 * 8 + 3 + 3 * 8 + 3 * 8);
    return cellBytes + nodeBytes + 11 * 8 + (solid ? 2077 : 1950);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s plane|solid vti|fwrite|fwrite-sync|setup [NODES] [FOLDER]\n", argv[0]);
        return 2;
    }
    const bool solid = std::strcmp(argv[1], "solid") == 0;
    const std::string mode = argv[2];
    const int n = argc > 3 ? std::atoi(argv[3]) : (solid ? 129 : 1025);
    const std::string folder = argc > 4 ? argv[4] : ".";
    const int repeat = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;

    // 1. The model: two materials, random displacements, a support on the x = 0 face.
    InitRecordsWithoutWindows();
    SolveBlock* sb = GetSolveBlock();
    PutGetModelDim(0, solid ? 3 : 2);
    InitMGData(&sb->Levels, 1);
    if (!InitMGBlock2and3d(1.0, 1.0, 1.0, n - 1, n - 1, solid ? n - 1 : 0, solid ? 3 : 2, &sb->Levels[0])) {
        std::fprintf(stderr, "not enough memory for the model\n");
        return 1;
    }
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);
    table[0].EModulMat = 30000.0;
    table[0].Nu = 0.2;
    table[1].EModulMat = 70000.0;
    table[1].Nu = 0.25;
    InstallMaterialTable(table, 2);
    MGBlock& f = sb->Levels[0];
    const long cells = static_cast<long>(f.nex) * f.ney * (solid ? f.nez : 1);
    std::mt19937 rng(1);
    for (long e = 0; e < cells; ++e) {
        const int m = rng() % 10 < 4 ? 1 : 0;
        f.EModulInt[e] = m;
        f.EModul[e] = table[m].EModulMat;
    }
    std::uniform_real_distribution<double> u(-1e-3, 1e-3);
    for (int d = 0; d < f.NumDof; ++d) f.U[d] = u(rng);
    for (int p = 0; p < f.NumNodes; p += f.nnx) f.BCFlagX[p] = 1;
    std::vector<char> bytes(static_cast<size_t>(VtiBytes(f)), 1);

    // 2. The step.
    const std::string name = folder + "/bench_" + argv[1] + "_" + mode + ".out";
    const double start = Now();
    for (int r = 0; r < repeat; ++r) {
        if (mode == "vti") {
            std::string why;
            if (!WriteVti(name, f, sb->Materials, sb->NumMaterials, true, &why)) {
                std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
                return 1;
            }
        } else if (mode == "fwrite" || mode == "fwrite-sync") {
            std::FILE* out = std::fopen(name.c_str(), "wb");
            if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
            if (mode == "fwrite-sync" && (std::fflush(out) != 0 || fsync(fileno(out)) != 0)) return 1;
            if (std::fclose(out) != 0) return 1;
        } else if (mode != "setup") {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
    }
    const double seconds = Now() - start;
    long written = static_cast<long>(bytes.size());
    if (mode == "vti")
        if (std::FILE* in = std::fopen(name.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_END);
            written = std::ftell(in);
            std::fclose(in);
        }
    std::printf("%s %s %d: %.3f s, %ld bytes (baseline %ld)\n", argv[1], mode.c_str(), n, seconds, written,
                static_cast<long>(bytes.size()));
    if (mode != "setup") std::remove(name.c_str());
    ReleaseSolveBlock(sb);
    return 0;
}
