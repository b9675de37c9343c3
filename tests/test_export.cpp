// Exports: the VTK image data of a 3x2 plane and a 2x2x2 solid model read back by VTK's
// own reader (tests/check_vti.py) against a dump of what the program holds, with
// centre strains and stresses taken as the mean of post/'s corner values and the node
// forces from an assembled stiffness matrix; the structure-only export before any
// results; a file that cannot be written; the convergence history of CG solves; PNG
// pictures decoded by libpng against the BMP of the same picture.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_script.h"
#include "app/export_actions.h"
#include "core/history.h"
#include "core/numeric.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "io/file_text.h"
#include "post/corner_fields.h"
#include "post/corner_fields3d.h"
#include "post/internal_forces.h"
#include "support/assembled.h"
#include "support/assembled3d.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#ifdef KESTRAVO_OFFSCREEN
#include <GL/gl.h>

#include "core/ui_hooks.h"
#include "glview/history_plot.h"
#include "glview/offscreen.h"
#endif

namespace {

std::string ReadText(const std::string& path) { return ReadFileText(path); }

// The plain text dump check_vti.py compares the file with.
class Dump {
public:
    void Head(const MGBlock& f) {
        const bool solid = LevelDim(f) == 3;
        text_ += "extent 0 " + std::to_string(f.nex) + " 0 " + std::to_string(f.ney) + " 0 " +
                 std::to_string(solid ? f.nez : 0) + "\n";
        text_ += "spacing " + FormatDouble(f.la) + " " + FormatDouble(f.lb) + " " + (solid ? FormatDouble(f.lc) : "1") +
                 "\n";
    }
    void Array(const char* kind, const char* name, int comps, const std::vector<double>& v) {
        text_ += std::string(kind) + " " + name + " " + std::to_string(comps);
        for (double x : v) {
            text_ += ' ';
            AppendDouble(text_, x);
        }
        text_ += "\n";
    }
    void Save(const std::string& path) const { std::ofstream(path) << text_; }

private:
    std::string text_;
};

// VTK's reader against the dump; the script's verdict is its exit status.
void ExpectVtkReadsBack(const std::string& vti, const Dump& dump) {
    dump.Save(vti + ".txt");
    const std::string cmd = "/usr/bin/python3 " KESTRAVO_TESTS_DIR "/check_vti.py " + vti + " " + vti + ".txt";
    std::string printed;
    int status = -1;
    printed = CaptureStdout([&] { status = std::system(cmd.c_str()); });
    EXPECT_EQ(0, status) << printed;
}

// The values of one Float64 array of an exported file, read from its appended block.
std::vector<double> AppendedDoubles(const std::string& file, const std::string& name) {
    const std::string text = ReadText(file);
    const size_t declared = text.find("Name=\"" + name + "\"");
    const std::string marker = "<AppendedData encoding=\"raw\">\n   _";
    const size_t block = text.find(marker);
    if (declared == std::string::npos || block == std::string::npos) return {};
    const size_t at = block + marker.size() + std::stoul(text.substr(text.find("offset=\"", declared) + 8));
    std::uint64_t bytes = 0;
    if (at + sizeof bytes > text.size()) return {};
    std::memcpy(&bytes, text.data() + at, sizeof bytes);
    if (at + sizeof bytes + bytes > text.size()) return {};
    std::vector<double> values(bytes / sizeof(double));
    std::memcpy(values.data(), text.data() + at + sizeof bytes, bytes);
    return values;
}

void RandomFill(double* v, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.01, 0.01);
    for (int i = 0; i < n; ++i) v[i] = d(rng);
}

// Materials: number e % count, modulus of its material times (1 + e/10) as after
// smoothing, so that the element's own modulus is what the stresses must use.
void PatternMaterials(MGBlock& f, const MaterialBlock* table, int count, int elements) {
    for (int e = 0; e < elements; ++e) {
        f.EModulInt[e] = e % count;
        f.EModul[e] = table[e % count].EModulMat * (1.0 + 0.1 * e);
    }
}

// Cell arrays of the structure.
void DumpStructure(Dump& d, const MGBlock& f, const MaterialBlock* table, int elements) {
    std::vector<double> mat, E, nu;
    for (int e = 0; e < elements; ++e) {
        mat.push_back(f.EModulInt[e]);
        E.push_back(f.EModul[e]);
        nu.push_back(table[f.EModulInt[e]].Nu);
    }
    d.Array("cell", "MaterialNumber", 1, mat);
    d.Array("cell", "YoungsModulus", 1, E);
    d.Array("cell", "PoissonsRatio", 1, nu);
}

// Point arrays: displacements, flags, F = K u everywhere and at the prescribed dofs.
void DumpNodes(Dump& d, const MGBlock& f, const Eigen::VectorXd& Ku) {
    const int n = f.NumNodes, dim = LevelDim(f);
    std::vector<double> u, flag, force, reaction;
    for (int p = 0; p < n; ++p)
        for (int c = 0; c < 3; ++c) {
            const bool has = c < dim;
            u.push_back(has ? f.U[p + c * n] : 0.0);
            flag.push_back(has ? f.BCFlag[p + c * n] : 0);
            force.push_back(has ? Ku[p + c * n] : 0.0);
            reaction.push_back(has && f.BCFlag[p + c * n] ? Ku[p + c * n] : 0.0);
        }
    d.Array("point", "Displacement", 3, u);
    d.Array("point", "Prescribed", 3, flag);
    d.Array("point", "InternalForce", 3, force);
    d.Array("point", "ReactionForce", 3, reaction);
}

// Mean of the corner values of each element: the value at the centre for fields linear
// along each edge direction (strains and stresses of these elements).
std::vector<double> Mean(const std::vector<std::vector<double>>& corners) {
    std::vector<double> m(corners[0].size(), 0.0);
    for (const auto& c : corners)
        for (size_t e = 0; e < m.size(); ++e) m[e] += c[e] / corners.size();
    return m;
}

// Tuples of the components, element by element.
std::vector<double> Interleave(const std::vector<std::vector<double>>& comps) {
    std::vector<double> out;
    for (size_t e = 0; e < comps[0].size(); ++e)
        for (const auto& c : comps) out.push_back(c[e]);
    return out;
}

class Export : public ::testing::Test {
protected:
    ScopedWorkDir dir{"kestravo_export"};
};

TEST_F(Export, PlaneModelReadsBackInVtkAsTheProgramHoldsIt) {
    assembled::SetUpPlaneModel(3, 2, 1, 3.3, 1.4);
    assembled::InstallPlaneMaterials({{1e5, 0.2}, {3e5, 0.3}, {2e4, 0.25}});
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[0];
    ASSERT_EQ(3, f.nex);
    ASSERT_EQ(2, f.ney);
    const int ne = 6;
    PatternMaterials(f, sb->Materials, sb->NumMaterials, ne);

    // 1. Before any results: the structure only, and one line that says so.
    std::string out = CaptureStdout([] { EXPECT_EQ(1, ExportVtiAction("plane")); });
    EXPECT_EQ("No results on this grid yet: plane.vti holds the structure only (no point data)\n"
              "VTK image data written to plane.vti\n",
              out);
    Dump structure;
    structure.Head(f);
    DumpStructure(structure, f, sb->Materials, ne);
    ExpectVtkReadsBack("plane.vti", structure);

    // 2. Displacements read as results: every field.
    RandomFill(f.U, f.NumDof, 7);
    for (int j = 0; j < f.nny; ++j) f.BCFlagX[j * f.nnx] = 1;  // left edge in x
    for (int i = 0; i < f.nnx; ++i) f.BCFlagY[i] = 1;          // bottom edge in y
    NoteResultsRead();
    const std::vector<double> before(f.U, f.U + f.NumDof);
    out = CaptureStdout([] { EXPECT_EQ(1, ExportVtiAction("plane")); });
    EXPECT_EQ("VTK image data written to plane.vti\n", out);
    EXPECT_EQ(before, std::vector<double>(f.U, f.U + f.NumDof)) << "an export changed the displacements";

    Dump d;
    d.Head(f);
    DumpStructure(d, f, sb->Materials, ne);
    auto corners = [&](auto fill) {
        std::vector<std::vector<double>> c(4, std::vector<double>(ne));
        fill(c[0].data(), c[1].data(), c[2].data(), c[3].data());
        return Mean(c);
    };
    auto strain = [&](auto fn) {
        return corners([&](double* a, double* b, double* c, double* e) { fn(f.nnx, f.nny, f.la, f.lb, f.Ux, f.Uy, a, b, c, e); });
    };
    auto stress = [&](auto fn) {
        return corners([&](double* a, double* b, double* c, double* e) {
            fn(f.nnx, f.nny, f.la, f.lb, f.Ux, f.Uy, f.EModul, f.EModulInt, sb->Materials, a, b, c, e);
        });
    };
    d.Array("cell", "Strain", 3, Interleave({strain(PostStrainExx), strain(PostStrainEyy), strain(PostStrainExy)}));
    d.Array("cell", "Stress", 3, Interleave({stress(PostStressSxx), stress(PostStressSyy), stress(PostStressSxy)}));
    d.Array("cell", "VonMisesStress", 1, {});  // checked from the stresses by the script
    d.Array("cell", "EquivalentStrain", 1, {});
    const Eigen::VectorXd Ku = assembled::AssembleStiffness(f, sb->Materials) * assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    DumpNodes(d, f, Ku);
    ExpectVtkReadsBack("plane.vti", d);
}

// 2x2x2; a block of 17 element layers whose node forces are summed in three slabs (the
// two planes between them take the sums of their two slabs apart); rows of nine bricks,
// made four at a time and one on its own.
class SolidExport : public Export, public ::testing::WithParamInterface<std::array<int, 3>> {};

TEST_P(SolidExport, SolidModelReadsBackInVtkAsTheProgramHoldsIt) {
    const auto [nex, ney, nez] = GetParam();
    MGBlock& f = *assembled3d::SetUpSolidLevel(nex, ney, nez, 1.1 * nex, 0.7 * ney, 0.5 * nez);
    assembled3d::InstallSolidMaterials({{1e5, 0.2}, {3e5, 0.3}, {2e4, 0.1}});
    SolveBlock* sb = GetSolveBlock();
    const int ne = nex * ney * nez;
    PatternMaterials(f, sb->Materials, sb->NumMaterials, ne);
    RandomFill(f.U, f.NumDof, 11);
    for (int p = 0; p < f.NumNodes; p += 3) f.BCFlagZ[p] = 1;
    for (int p = 0; p < f.NumNodes; p += 5) f.BCFlagX[p] = 1;
    NoteResultsRead();
    std::string out = CaptureStdout([] { EXPECT_EQ(1, ExportVtiAction("solid")); });
    EXPECT_EQ("VTK image data written to solid.vti\n", out);

    Dump d;
    d.Head(f);
    DumpStructure(d, f, sb->Materials, ne);
    // post/'s components exx, eyy, ezz, gxy, gyz, gzx in the file's order xx, yy, zz, yz, xz, xy.
    const int order[6] = {0, 1, 2, 4, 5, 3};
    std::vector<std::vector<double>> strains, stresses;
    for (int k : order) {
        std::vector<std::vector<double>> c(8, std::vector<double>(ne)), s(8, std::vector<double>(ne));
        double* P[8];
        double* S[8];
        for (int q = 0; q < 8; ++q) P[q] = c[q].data(), S[q] = s[q].data();
        PostStrain3d(k, f.nnx, f.nny, f.nnz, f.la, f.lb, f.lc, f.Ux, f.Uy, f.Uz, P);
        PostStress3d(k, f.nnx, f.nny, f.nnz, f.EModulInt, f.EModul, sb->Materials, f.la, f.lb, f.lc, f.Ux, f.Uy, f.Uz,
                     S);
        strains.push_back(Mean(c));
        stresses.push_back(Mean(s));
    }
    d.Array("cell", "Strain", 6, Interleave(strains));
    d.Array("cell", "Stress", 6, Interleave(stresses));
    d.Array("cell", "VonMisesStress", 1, {});
    d.Array("cell", "EquivalentStrain", 1, {});
    const Eigen::VectorXd Ku =
        assembled3d::AssembleStiffness(f, sb->Materials) * assembled3d::Stack(f.Ux, f.Uy, f.Uz, f.NumNodes);
    DumpNodes(d, f, Ku);
    ExpectVtkReadsBack("solid.vti", d);

    // The node forces to the last bit: post/'s element-by-element sum run on slabs of
    // eight brick layers (each slab from zero), the slabs added in order, as the
    // project's earlier exports hold them, with the element matrices of elements/.
    std::vector<MaterialBlock> unit(sb->Materials, sb->Materials + sb->NumMaterials);
    for (MaterialBlock& m : unit) m.StiffMat = nullptr;
    ASSERT_EQ(1, BuildStiffnessMatricesFor(unit.data(), sb->NumMaterials, f));
    const long plane = static_cast<long>(f.nnx) * f.nny, cellPlane = static_cast<long>(f.nex) * f.ney;
    std::vector<double> want(3 * static_cast<size_t>(f.NumNodes), 0.0);
    for (int k0 = 0; k0 < nez; k0 += 8) {
        const int layers = std::min(nez, k0 + 8) - k0;
        const long nodes = plane * (layers + 1);
        std::vector<double> part(3 * nodes);
        PostRestoringForce3d(f.nnx, f.nny, layers + 1, unit.data(), f.EModul + k0 * cellPlane,
                             f.EModulInt + k0 * cellPlane, f.Ux + k0 * plane, f.Uy + k0 * plane, f.Uz + k0 * plane,
                             part.data(), part.data() + nodes, part.data() + 2 * nodes);
        for (long n = 0; n < nodes; ++n)
            for (int c = 0; c < 3; ++c) want[3 * (k0 * plane + n) + c] += part[n + c * nodes];
    }
    for (MaterialBlock& m : unit) FreeVector(m.StiffMat);
    const std::vector<double> got = AppendedDoubles("solid.vti", "InternalForce");
    ASSERT_EQ(want.size(), got.size());
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), got.size() * sizeof(double)))
        << "the exported node forces differ from the element-by-element sum in the last bits";
}

INSTANTIATE_TEST_SUITE_P(Blocks, SolidExport,
                         ::testing::Values(std::array<int, 3>{2, 2, 2}, std::array<int, 3>{2, 3, 17},
                                           std::array<int, 3>{9, 2, 3}));

// A file that cannot be written: one line naming it; an old file of that name survives
// a write that fails midway (a file size limit stops the write).
TEST_F(Export, UnwritableFilesPrintOneLineAndKeepTheOldFile) {
    assembled::SetUpPlaneModel(3, 2, 1, 3.0, 2.0);
    assembled::InstallPlaneMaterials({{1e5, 0.2}});
    NoteResultsRead();
    std::string out = CaptureStdout([] { EXPECT_EQ(0, ExportVtiAction("missing/plane")); });
    EXPECT_TRUE(std::regex_match(out, std::regex("Error: missing/plane\\.vti could not be written \\([^\n]*\\); an "
                                                 "existing file of that name is unchanged\\.\n")))
        << out;

    // The header is about 1,900 bytes, the whole file about 3,400: the write stops in
    // the header, or in the arrays (written on a thread of their own).
    for (const rlim_t limit : {1500, 2500}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        std::ofstream("old.vti") << "old content";
        struct sigaction ignore {}, old {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        out = CaptureStdout([] { EXPECT_EQ(0, ExportVtiAction("old")); });
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_NE(std::string::npos, out.find("old.vti")) << out;
        EXPECT_NE(std::string::npos, out.find(std::strerror(EFBIG))) << out;
        EXPECT_EQ("old content", ReadText("old.vti"));
    }
}

// The history of CG solves of a small solid block: one line per control call, the
// measures between frames empty, and the last residual the one printed.
TEST_F(Export, HistoryHasOneLinePerControlCallAndEndsWithThePrintedResidual) {
    for (int frames : {1, 3}) {
        SCOPED_TRACE("Graphic.Frames = " + std::to_string(frames));
        BatchSetup();
        std::string script = "Geom.Dim = 3\nGeom.Length = 2\nGeom.Height = 2\nGeom.Depth = 2\nMesh.MinDof = 81\nmesh\n"
                             "save history early.csv\n";
        int rc = -1;
        std::string out = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "h.kes");
        });
        EXPECT_NE(0, rc) << "a history before any solve is refused";
        EXPECT_NE(std::string::npos, out.find("No solve on this grid has recorded a history yet: early.csv not written")) << out;

        script = "load Face 1 Ux 0\nload Face 3 Uy 0\nload Face 5 Uz 0\nload Face 6 Uz -0.1\n"
                 "Solve.SolverMethod = 0\nSolve.RelEuclidTol = 1e-9\nGraphic.Frames = " +
                 std::to_string(frames) + "\nsolve\nsave history run.csv\n";
        out = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "h.kes");
        });
        ASSERT_EQ(0, rc) << out;
        std::istringstream csv(ReadText("run.csv"));
        std::string line, last;
        ASSERT_TRUE(std::getline(csv, line));
        EXPECT_EQ("call,iteration,seconds,rel_euclid_err", line);
        long rows = 0;
        std::string lastMeasured;
        while (std::getline(csv, line)) {
            ++rows;
            EXPECT_EQ(0u, line.find(std::to_string(rows) + ",")) << line;
            const std::string value = line.substr(line.rfind(',') + 1);
            // The measures are taken at every control call, whatever Frames says.
            EXPECT_FALSE(value.empty()) << line;
            if (!value.empty()) lastMeasured = value;
        }
        EXPECT_EQ(ControlCallCount(), rows);
        EXPECT_GT(rows, 3);
        // The printed line shows "%g" of the same double.
        const size_t at = out.rfind("Rel. Euclid Err.:");
        ASSERT_NE(std::string::npos, at);
        const std::string printed = out.substr(at + 17, out.find(' ', at + 17) - at - 17);
        char mine[64];
        std::snprintf(mine, sizeof mine, "%g", std::strtod(lastMeasured.c_str(), nullptr));
        EXPECT_EQ(printed, mine);
        EXPECT_LT(std::strtod(lastMeasured.c_str(), nullptr), 1e-9);
    }
}

// Pixels of a picture file as red, green, blue bytes, top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

Picture DecodePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.w = static_cast<int>(image.width);
    p.h = static_cast<int>(image.height);
    p.rgb = std::move(rgb);
    return p;
}

// An uncompressed 24-bit BMP: rows bottom first, blue-green-red, padded to four bytes.
Picture DecodeBmp(const std::string& path) {
    const std::string f = ReadText(path);
    Picture p;
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return p;
    auto u32 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(f[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(f[at + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(f[at + 2])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(f[at + 3])) << 24;
    };
    const int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
    const size_t row = (3 * static_cast<size_t>(w) + 3) / 4 * 4, data = u32(10);
    if (f.size() < data + row * h) return p;
    p.w = w;
    p.h = h;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const size_t at = data + row * y + 3 * x;
            p.rgb.push_back(static_cast<unsigned char>(f[at + 2]));
            p.rgb.push_back(static_cast<unsigned char>(f[at + 1]));
            p.rgb.push_back(static_cast<unsigned char>(f[at]));
        }
    return p;
}

TEST_F(Export, PngPicturesHoldThePixelsOfTheBmpOfTheSamePicture) {
    BatchSetup();
#ifdef KESTRAVO_OFFSCREEN
    GetUiHooks().screenshot = OffscreenScreenshot;
    const bool shots = true;
#else
    const bool shots = false;
#endif
    std::string script = "Geom.Length = 100\nGeom.Height = 60\nMesh.MinDof = 2000\nmesh\nMeso.VolFraction = 0.3\n"
                         "generate\nview E-Modul\ndata image\ndata image png\n";
    if (shots) script += "screenshot 160 100\nscreenshot 160 100 png\nscreenshot 160 100\n";
    int rc = -1;
    const std::string out = CaptureStdout([&] {
        std::istringstream in(script);
        rc = RunBatchScript(in, "png.kes");
    });
    ASSERT_EQ(0, rc) << out;
    struct Pair {
        const char *bmp, *png;
    };
    std::vector<Pair> pairs = {{"image00000.bmp", "image00000.png"}};
    if (shots) pairs.push_back({"shot00000.bmp", "shot00000.png"});
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.png);
        const Picture b = DecodeBmp(p.bmp), q = DecodePng(p.png);
        ASSERT_GT(b.w * b.h, 0) << "no BMP";
        EXPECT_EQ(b.w, q.w);
        EXPECT_EQ(b.h, q.h);
        EXPECT_TRUE(b.rgb == q.rgb) << "the pixels differ";
        // A picture with more than one colour (not an empty frame).
        EXPECT_NE(std::count(b.rgb.begin(), b.rgb.end(), b.rgb[0]), static_cast<long>(b.rgb.size()));
    }
    // The png word is for its own picture: the next screenshot is a BMP again.
    if (shots) {
        EXPECT_FALSE(ReadText("shot00001.bmp").empty());
    }
    EXPECT_EQ("", ReadText("shot00001.png"));
}

#ifdef KESTRAVO_OFFSCREEN
// The plot of a history whose measure falls by a decade every ten iterations: the
// curve's colour is there, and it runs from the upper left to the lower right; a
// measure that is off draws nothing.
TEST(HistoryPlot, DrawsEachMeasureThatIsOnFallingAsItFalls) {
    SolveHistory h;
    h.MeasureOn[kHistoryRelEuclid] = true;
    for (int it = 0; it <= 50; ++it) {
        HistoryRow r{};
        r.Call = it + 1;
        r.Iteration = it;
        r.Measured = true;
        r.Value[kHistoryRelEuclid] = std::pow(10.0, -it / 10.0);
        r.Value[kHistoryEuclidNorm] = 1.0;  // off: must not be drawn
        h.Rows.push_back(r);
    }
    const int w = 320, hgt = 220;
    OffscreenContext context(w, hgt);
    ASSERT_TRUE(context.ok()) << context.error();
    DrawHistoryPlot(w, hgt, h);
    glFinish();
    std::vector<unsigned char> px(3 * w * hgt);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, hgt, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    // Columns where the curve is (its colour, allowing for rounding), and its height there.
    auto isColour = [&](int k, const unsigned char* p) {
        float c[3];
        HistoryCurveColour(k, c);
        for (int q = 0; q < 3; ++q)
            if (std::abs(p[q] - c[q] * 255.0f) > 3.0f) return false;
        return true;
    };
    int firstX = -1, firstY = -1, lastX = -1, lastY = -1, others = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < hgt; ++y) {
            const unsigned char* p = &px[3 * (x + y * w)];
            others += isColour(kHistoryEuclidNorm, p);
            if (!isColour(kHistoryRelEuclid, p) || y > hgt - 20) continue;  // the legend sits on top
            if (firstX < 0) firstX = x, firstY = y;
            lastX = x, lastY = y;
        }
    ASSERT_GE(firstX, 0) << "no curve drawn";
    EXPECT_GT(lastX - firstX, w / 2) << "the curve spans the iterations";
    EXPECT_GT(firstY - lastY, hgt / 2) << "five decades fill the height, falling";
    EXPECT_EQ(0, others) << "a measure that is off was drawn";
}
#endif

}  // namespace
