// Shared pieces of the fuzz targets: a private working folder, a small plane or solid
// model to read into, a checksum of everything a reader may change, and the checks
// that a model the program accepted is consistent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process: records as after start-up, the working folder a fresh temporary
// one and, when quiet, standard output silenced (the readers print their lines there;
// the suite's replay keeps it for its own report).
void Init(bool quiet = true);
// Replaces the model by a small one: a plane grid of 4 x 2 elements or a solid one of
// 2 x 2 x 2, three materials with real moduli, a few loads. Aborts when it cannot.
void LoadSmallModel(bool solid);
// Writes the bytes to a file of the working folder.
void WriteFile(const std::string& name, const uint8_t* data, size_t size);
// FNV-1a over the model dimension, the input records, every level's counts and sizes,
// the finest level's fields and displacements, the material table, the load lists,
// the cycle table and palette 9.
uint64_t ModelChecksum();
// Aborts (a finding) unless the model is consistent: counts and pointers of every
// level, material numbers inside the table, moduli, sizes, displacements, loads and
// cycle table within their meaning, every value finite.
void CheckConsistent();
// Aborts with the message: a broken invariant is a finding.
[[noreturn]] void Fail(const char* what);

// The inputs the program parses.
enum class Input { kMg1, kMg2, kMg3, kMg4, kGeometryPair, kBitmap, kCycle, kScript };

// Feeds one input to the function the program calls for it, on the small model of the
// given dimension (restored first when an earlier input replaced it), and checks the
// invariants afterwards: refused -> a reason was given and the model's checksum is
// unchanged; accepted -> the model is consistent. A geometry pair is split at its
// first NUL byte into the .mg2 and the .mg1 text. Script lines mesh, generate and solve
// run on tiny models under bounds (a few hundred dofs, a few dozen control calls); other
// lines that would start long computations or touch files are dropped (see
// fuzz_script.cpp). Returns whether the input was accepted; a broken invariant aborts.
bool RunOne(Input kind, bool solid, const uint8_t* data, size_t size);

}  // namespace fuzz
