// Every input that ever broke a reader, kept under tests/regress/<kind>/ and replayed
// through the checks of the fuzz targets (fuzz/fuzz_support.h): a refused input changed
// nothing and named its reason, an accepted one left a consistent model. Inputs whose
// name begins with "refused_" must be refused; names with "solid" are read into the
// solid model. A broken invariant aborts the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct Kind {
    const char* folder;
    fuzz::Input input;
};

}  // namespace

TEST(Regress, EveryKeptInputIsHandledSoundly) {
    fuzz::Init(false);
    const Kind kinds[] = {{"mg1", fuzz::Input::kMg1},   {"mg2", fuzz::Input::kMg2},
                          {"mg3", fuzz::Input::kMg3},   {"mg4", fuzz::Input::kMg4},
                          {"pair", fuzz::Input::kGeometryPair}, {"bmp", fuzz::Input::kBitmap},
                          {"cycle", fuzz::Input::kCycle}, {"script", fuzz::Input::kScript}};
    int replayed = 0;
    for (const Kind& k : kinds) {
        const fs::path folder = fs::path(KESTRAVO_REGRESS_DIR) / k.folder;
        if (!fs::is_directory(folder)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& p : files) {
            SCOPED_TRACE(p.filename().string());
            std::ifstream in(p, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string name = p.filename().string();
            const bool solid = name.find("solid") != std::string::npos;
            const bool accepted =
                fuzz::RunOne(k.input, solid, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (name.rfind("refused_", 0) == 0) {
                EXPECT_FALSE(accepted);
            }
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no input found under " << KESTRAVO_REGRESS_DIR;
}
