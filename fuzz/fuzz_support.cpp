// Model set-up, checksum and consistency checks of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/batch_script.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "io/cycle_file.h"
#include "io/project_files.h"
#include "meso/image.h"
#include "solver/multigrid.h"

namespace fuzz {

// The message goes to stderr because Init may have sent standard output to /dev/null. abort()
// skips the atexit handlers, so after a finding the working folder and the input files in it stay
// behind.
void Fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

void Init(bool quiet) {
    // The first call decides for the whole process and later ones return at once, whatever quiet
    // says. A caller that wants standard output must call Init(false) before RunOne, whose own
    // Init() silences it.
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kestravo_fuzz_XXXXXX";
    // mkdtemp writes the folder's real name over the six X in place, so it needs a writable string
    // that ends in them. The chdir makes the relative names used below, such as "in.mg1" or
    // "cycle.tmp", land in this folder.
    if (!::mkdtemp(dir.data()) || ::chdir(dir.c_str()) != 0) Fail("no working folder");
    // The folder and the files the inputs became go when the process ends normally.
    static std::string folder;
    // The handler below captures nothing, so it needs a static copy of the name. Being constructed
    // before atexit is called, the copy is destroyed only after the handler has run.
    folder = dir;
    std::atexit([] {
        // The error_code overload reports failure without throwing; an exception leaving an exit
        // handler would end the process through std::terminate.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    if (quiet && !std::freopen("/dev/null", "w", stdout)) Fail("cannot silence standard output");
    BatchSetup();
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    // "wb" truncates, so no tail of a longer earlier input remains. A size of 0 still leaves an
    // empty file.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) Fail("cannot write the input file");
    if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write the input file");
    std::fclose(f);
}

void LoadSmallModel(bool solid) {
    std::string ints, moduli;
    const int cells = 8;  // 4 x 2 plane elements, 2 x 2 x 2 bricks
    for (int c = 0; c < cells; ++c) {
        // The eight cells get materials 0 1 2 0 1 2 0 1 and moduli 1000 2000 3000 1000 and so on,
        // so material m has modulus 1000 * (m + 1) in both files.
        ints += std::to_string(c % 3) + " ";
        moduli += std::to_string(1000 * (c % 3 + 1)) + " ";
    }
    // nx, ny and nz count nodes, one more than the elements along an edge: 5 x 3 nodes make 4 x 2
    // elements, 3 x 3 x 3 nodes make 2 x 2 x 2. Both give eight cells, so one cell list serves
    // both models.
    const std::string header = solid ? "dof 50\nnx 3\nny 3\nnz 3\nlx 2\nly 2\nlz 2\n"
                                     : "dof 50\nnx 5\nny 3\nnz 0\nlx 4\nly 2\nlz 1\n";
    const std::string mg2 = header + "E-modul Int Matrix:\n" + ints;
    const std::string mg1 = header + "E-modul Matrix:\n" + moduli;
    const std::string mg3 = solid ? "\n num_Loads 2 \nPrimFlag 0 PhyFlag 0 NumFlag 0 BCVal 0 BCPot 0\n"
                                    "PrimFlag 0 PhyFlag 5 NumFlag 5 BCVal -1 BCPot 0\n"
                                  : "\n num_Loads 2 \nPrimFlag 0 PhyFlag 1 NumFlag 0 BCVal 0 BCPot 0\n"
                                    "PrimFlag 1 PhyFlag 2 NumFlag 2 BCVal 1.5 BCPot 1\n";
    // The three files share the base name that the open call below is given. It differs from the
    // "in" of RunOne, so writing an input does not replace them.
    WriteFile("model.mg2", reinterpret_cast<const uint8_t*>(mg2.data()), mg2.size());
    WriteFile("model.mg1", reinterpret_cast<const uint8_t*>(mg1.data()), mg1.size());
    WriteFile("model.mg3", reinterpret_cast<const uint8_t*>(mg3.data()), mg3.size());
    if (FileWinAction(kFileWinOpen, 1, 1, 0, "model") != 0) Fail("the small model does not open");
    // Seed corpora: the program's own files of this model (scripts/fuzz.sh --seeds).
    if (const char* dir = std::getenv("KESTRAVO_FUZZ_SEED_DIR")) {
        // A relative seed folder is resolved against the temporary working folder, because Init
        // has already changed into it.
        const std::string base = std::string(dir) + (solid ? "/solid" : "/plane");
        FileWinAction(kFileWinSave, 1, 1, 1, base.c_str());
    }
}

namespace {

// Each byte is xored in and then multiplied through, so the order of the calls counts. Value takes
// the raw bytes of an object, including padding and addresses, so results are comparable only
// within one process.
struct Hash {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
    template <typename T>
    void Value(const T& v) { Bytes(&v, sizeof v); }
};

// A plane level has no elements in z and counts as one layer: 4 x 2 with nez 0 gives 8, as does 2
// x 2 x 2. The cast comes first so that the whole product is computed as long.
long Cells(const MGBlock& lv) { return static_cast<long>(lv.nex) * lv.ney * (lv.nez > 0 ? lv.nez : 1); }

}  // namespace

uint64_t ModelChecksum() {
    Hash h;
    h.Value(GetModelDim());
    const AllWinStruct* all = GetAllWinStruct();
    h.Value(*all->Geom);
    h.Value(*all->Mesh);
    const LoadWinStruct& l = *all->Load;
    h.Value(l.num_loads);
    h.Value(l.num_loads3d);
    // The full arrays are taken, not just the first num_loads entries, so a refused read that
    // wrote into unused entries shows up too.
    h.Bytes(l.Loads, sizeof(OneLoad) * kMaxLoads);
    h.Bytes(l.Loads3d, sizeof(OneLoad) * kMaxLoads);
    const SolveBlock* sb = GetSolveBlock();
    h.Value(sb->NumLevels);
    h.Value(sb->MeshFlag);
    h.Value(sb->PreCondFlag);
    // The address itself is hashed: levels that were freed and rebuilt elsewhere count as a change
    // even when their contents are equal.
    h.Value(reinterpret_cast<uintptr_t>(sb->Levels));
    if (sb->MeshFlag == 1 && sb->Levels) {
        for (int k = 0; k < sb->NumLevels; ++k) {
            const MGBlock& lv = sb->Levels[k];
            for (int v : {lv.nnx, lv.nny, lv.nnz, lv.nex, lv.ney, lv.nez, lv.NumNodes, lv.NumDof}) h.Value(v);
            for (double v : {lv.la, lv.lb, lv.lc}) h.Value(v);
        }
        const MGBlock& f = sb->Levels[sb->NumLevels - 1];
        h.Bytes(f.EModul, sizeof(double) * Cells(f));
        h.Bytes(f.EModulInt, sizeof(int) * Cells(f));
        h.Bytes(f.U, sizeof(double) * f.NumDof);
    }
    h.Value(sb->NumMaterials);
    for (int m = 0; m < sb->NumMaterials; ++m) {
        h.Value(sb->Materials[m].EModulMat);
        h.Value(sb->Materials[m].Nu);
        h.Value(sb->Materials[m].Visible);
    }
    h.Value(sb->CycleLength);
    if (sb->Cycle && sb->CycleLength > 0) h.Bytes(sb->Cycle, sizeof(int) * sb->CycleLength);
    if (const GraphicBlock* gb = GetGraphicBlock()) {
        const ColorPalette& p = gb->Palettes[9];
        h.Value(p.NumColors);
        for (int c = 0; c < p.NumColors && p.Red; ++c) {
            h.Value(p.Red[c]);
            h.Value(p.Green[c]);
            h.Value(p.Blue[c]);
        }
    }
    return h.h;
}

// The order of the checks matters: counts and pointers are tested before the loops that index with
// them, so a broken model ends in a named failure and not in a stray read.
void CheckConsistent() {
    const AllWinStruct* all = GetAllWinStruct();
    const SolveBlock* sb = GetSolveBlock();
    if (sb->MeshFlag == 1) {
        if (!sb->Levels || sb->NumLevels < 1 || sb->NumLevels > 31) Fail("levels");
        for (int k = 0; k < sb->NumLevels; ++k) {
            const MGBlock& lv = sb->Levels[k];
            const int dim = LevelDim(lv);
            if (lv.nex < 1 || lv.ney < 1 || lv.nnx != lv.nex + 1 || lv.nny != lv.ney + 1) Fail("level counts");
            if (dim == 3 && lv.nnz != lv.nez + 1) Fail("level z count");
            // A plane level of 4 x 2 elements must have 5 * 3 = 15 nodes and 2 * 15 = 30 dofs; a
            // solid one of 2 x 2 x 2 must have 27 nodes and 81 dofs.
            if (lv.NumNodes != lv.nnx * lv.nny * (dim == 3 ? lv.nnz : 1) || lv.NumDof != dim * lv.NumNodes)
                Fail("level node or dof count");
            if (!lv.EModul || !lv.EModulInt || !lv.U || !lv.BCFlag || !lv.BCValues) Fail("level arrays");
            if (!LengthFits(lv.la) || !LengthFits(lv.lb) || (dim == 3 && !LengthFits(lv.lc)))
                Fail("element size out of range");
            if (k > 0 && LevelDim(sb->Levels[k - 1]) != dim) Fail("levels of mixed dimension");
        }
        const MGBlock& f = sb->Levels[sb->NumLevels - 1];
        const long cells = Cells(f);
        for (long c = 0; c < cells; ++c) {
            // With three materials the numbers 0 to 2 pass. Without a material table the numbers
            // are not checked, since there is nothing to index.
            if (sb->NumMaterials > 0 && (f.EModulInt[c] < 0 || f.EModulInt[c] >= sb->NumMaterials))
                Fail("material number outside the table");
            if (!ModulusFits(f.EModul[c])) Fail("modulus out of range");
        }
        for (int i = 0; i < f.NumDof; ++i)
            if (!MagnitudeFits(f.U[i])) Fail("displacement out of range");
    }
    if (sb->NumMaterials < 0 || (sb->NumMaterials > 0 && !sb->Materials)) Fail("material table");
    for (int m = 0; m < sb->NumMaterials; ++m) {
        if (!ModulusFits(sb->Materials[m].EModulMat) || !PoissonFits(sb->Materials[m].Nu))
            Fail("material entry out of range");
    }
    const GeomWinStruct& g = *all->Geom;
    for (double v : {g.Length, g.Height, g.Depth})
        if (!std::isfinite(v) || v <= 0) Fail("geometry record");
    const LoadWinStruct& l = *all->Load;
    // These bounds must hold before the loops below, which index the fixed load arrays up to the
    // counts.
    if (l.num_loads < 0 || l.num_loads > kMaxLoads || l.num_loads3d < 0 || l.num_loads3d > kMaxLoads)
        Fail("load count");
    for (int i = 0; i < l.num_loads; ++i) {
        const OneLoad& e = l.Loads[i];
        if (!MagnitudeFits(e.BCVal) || !ExponentFits(e.BCPot)) Fail("plane load value");
    }
    for (int i = 0; i < l.num_loads3d; ++i)
        if (!MagnitudeFits(l.Loads3d[i].BCVal)) Fail("solid load value");
    if (sb->CycleLength > 0) {
        const int* t = sb->Cycle;
        // The parity test rejects a length of 1 before CycleLength - 2 could become a negative
        // index. In {2, 3, 0, 5, -1, 0} the entry t[4] = -1 ends the table, and the loop below
        // checks the pairs at 0 and 2 only. A length of 0 passes here.
        if (!t || sb->CycleLength % 2 != 0 || t[sb->CycleLength - 2] >= 0) Fail("cycle table end");
        for (int i = 0; i + 2 < sb->CycleLength; i += 2)
            if (t[i] < 0 || t[i + 1] < 0 || t[i + 1] > kMaxSweeps) Fail("cycle pair");
    }
}

namespace {

// Matches lower-case substrings anywhere in the line, comment text included, so "Nu = 1 # before
// solve" is dropped as well. Dropping too much costs only coverage, while a missed word could let
// a long computation through.
bool Heavy(const std::string& line) {
    for (const char* word : {"mesh", "generate", "solve", "smooth", "image", "screenshot", "save", "open", "cycle", "homogenize", "series"})
        if (line.find(word) != std::string::npos) return true;
    return false;
}

// The bounds under which meshing, generation and solving run: a finest grid of a few
// hundred dofs, a solve of at most kMaxControlCalls control calls with few sweeps each.
constexpr int kMaxMeshDof = 1500;
// Larger than kMaxMeshDof because a mesh line is judged by the MinDof asked for, before its grid
// exists, whereas generate and solve are judged by the dofs of the grid in memory.
constexpr int kMaxGridDof = 3000;
constexpr int kMaxControlCalls = 10;
constexpr double kMaxSmooth = 4;
constexpr double kMaxRepetitions = 10;

// Without a grid this is false, so generate and solve lines are dropped then too. The level count
// is tested before the last level is indexed.
bool TinyGrid() {
    const SolveBlock* sb = GetSolveBlock();
    return sb->MeshFlag == 1 && sb->Levels && sb->NumLevels >= 1 && sb->Levels[sb->NumLevels - 1].NumDof <= kMaxGridDof;
}

// The first word of a runner line ("" for a blank or comment line).
std::string Command(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line. "  solve # now" yields
    // "solve".
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    in >> word;
    return word;
}

// Each line runs as a script of its own, so that RunScript can inspect the records left by the
// earlier lines before it lets the next one start.
bool RunLine(const std::string& line) {
    std::istringstream one(line + "\n");
    return RunBatchScript(one, "fuzz.kes") == 0;
}

// Runs the script line by line as the runner would. Meshing, generation and solving run
// on tiny models only, a solve with one frame per control call and a stop after
// kMaxControlCalls calls; lines that would run long otherwise, or touch files, are
// dropped. Returns false at the first line the runner refuses.
bool RunScript(const uint8_t* data, size_t size) {
    // Built with an explicit length, so NUL bytes in the input stay in the text and do not cut it
    // short.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        const std::string c = Command(line);
        if (c == "mesh") {
            // MinDof is read as the earlier lines left it. A dropped line is skipped, not refused:
            // the script goes on and can still be accepted.
            if (GetAllWinStruct()->Mesh->MinDof > kMaxMeshDof) continue;
        } else if (c == "generate") {
            if (!TinyGrid()) continue;
        } else if (c == "solve") {
            const SolveWinStruct& sw = *GetAllWinStruct()->Solve;
            // Written as !(x <= bound) so that a NaN is dropped too; x > bound would be false for
            // it and let the solve run.
            if (!TinyGrid() || !(GetCycleSettings().Smooth <= kMaxSmooth) || !(sw.Repititions <= kMaxRepetitions))
                continue;
            // Set again before every solve, since earlier lines of the input may have changed
            // them. They pass through the same parser as the input, so a refusal here is a
            // finding.
            if (!RunLine("Graphic.Frames = 1") || !RunLine("stop after " + std::to_string(kMaxControlCalls)))
                Fail("the solve bounds were not taken");
        } else if (Heavy(line)) {
            continue;
        }
        if (!RunLine(line)) return false;
    }
    return true;
}

}  // namespace

bool RunOne(Input kind, bool solid, const uint8_t* data, size_t size) {
    Init();
    // Every input starts from the same small model.
    static uint64_t start = 0;
    // No dimension equals -1, so the first call loads the model. After that it is reloaded only
    // when the other dimension is asked for or the checksum has moved, which spares the work after
    // a refused input.
    static int model = -1;
    if (model != static_cast<int>(solid) || ModelChecksum() != start) {
        LoadSmallModel(solid);
        start = ModelChecksum();
        model = static_cast<int>(solid);
    }
    // A reason left over from an earlier input would otherwise satisfy the check below that a
    // refusal names one.
    SetProjectFileError("");
    ClearSaid();
    bool ok = false;
    bool needsReason = true;
    // The cycle and script cases return by themselves, because there even a refusal may change the
    // model; the other kinds share the verdict after the switch.
    switch (kind) {
        case Input::kMg1: WriteFile("in.mg1", data, size); ok = BaseWin_Open_Geometry("in"); break;
        case Input::kMg2: WriteFile("in.mg2", data, size); ok = BaseWin_Open_EModul_Int("in"); break;
        case Input::kMg3: WriteFile("in.mg3", data, size); ok = BaseWin_Open_Loads("in"); break;
        case Input::kMg4: WriteFile("in.mg4", data, size); ok = BaseWin_Open_Results("in"); break;
        case Input::kGeometryPair: {
            // For the five bytes "ab", NUL, "cd" the .mg2 gets two bytes and the .mg1 gets 5 - 2 -
            // 1 = 2. Without a NUL all bytes go to the .mg2, and an empty .mg1 is still written so
            // that an earlier input's file is not read again.
            const uint8_t* nul = size ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
            const size_t first = nul ? static_cast<size_t>(nul - data) : size;
            WriteFile("in.mg2", data, first);
            WriteFile("in.mg1", nul ? nul + 1 : data + size, nul ? size - first - 1 : 0);
            ok = FileWinAction(kFileWinOpen, 1, 0, 0, "in") == 0;
            break;
        }
        case Input::kBitmap: {
            WriteFile("bmpname.bmp", data, size);
            ok = ReadBmp() == 1;
            if (ok) {
                const SolveBlock* sb = GetSolveBlock();
                const MGBlock& f = sb->Levels[sb->NumLevels - 1];
                if (LevelDim(f) != 2) Fail("a bitmap gave a solid grid");
                if (GetGraphicBlock()->Palettes[9].NumColors != sb->NumMaterials) Fail("palette and table differ");
                // Every pixel becomes one element, so there cannot be more distinct colours, and
                // hence materials, than elements.
                if (sb->NumMaterials < 1 || sb->NumMaterials > f.nex * f.ney) Fail("more materials than pixels");
            }
            // A file too short for a header is refused quietly only when it is missing.
            needsReason = false;
            break;
        }
        case Input::kCycle: {
            WriteFile("cycle.tmp", data, size);
            // The file alone: refused with a reason, or pairs ending in a negative level.
            std::vector<int> table;
            std::string why;
            // The file is first parsed into a local table, which shows the reader's own verdict;
            // ReadCycle below then reads it into the solve block, where a refusal is no longer
            // visible from the table.
            const CycleFileRead read = ReadCycleFile(GetSolveBlock()->NumLevels, &table, &why);
            if (read == kCycleFileMissing) Fail("the cycle file just written was not found");
            if (read == kCycleFileRefused && why.empty()) Fail("a refused cycle file named no reason");
            if (read == kCycleFileRead && (table.size() < 2 || table.size() % 2 != 0 || table[table.size() - 2] >= 0))
                Fail("cycle file table end");
            ReadCycle();
            const SolveBlock* sb = GetSolveBlock();
            // CheckConsistent accepts a length of 0, so the presence of a table is tested here.
            // The shortest one is the terminating pair alone, length 2.
            if (sb->CycleLength < 2 || !sb->Cycle) Fail("no cycle table after reading");
            CheckConsistent();
            start = ModelChecksum();  // a refused file rebuilds the table from the settings
            return true;
        }
        case Input::kScript: {
            ok = RunScript(data, size);
            CheckConsistent();
            start = ModelChecksum();  // the lines before a bad one have taken effect
            return ok;
        }
    }
    if (!ok) {
        if (needsReason && ProjectFileError().empty()) Fail("a refused file named no reason");
        // Equality covers the address of the levels as well, so a reader has to refuse before it
        // replaces them.
        if (ModelChecksum() != start) Fail("a refused input changed the model");
    }
    // Reached after a refusal too, so a refused input must also leave a consistent model.
    CheckConsistent();
    return ok;
}

}  // namespace fuzz
