// The window side of the exports under a display: the main window's "Export" menu sits
// beside "Read Image" and "Data Image" without covering a shown widget, writes BASE.vti
// under the file window's name, and switches pictures to PNG; the solver window's
// "History plot" shows the plot window; saving results writes BASE_history.csv.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Button.H>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "loads/load_list.h"
#include "support/capture.h"
#include "support/loaded_plane.h"
#include "support/temp_dir.h"
#include "ui/history_window.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

// Returns whatever the holder has. Callers dereference it without a check, so MainRoutineSetup
// must have run first.
MyMainWindowUI* Main() {
    MyMainWindowUI* w = nullptr;
    PutGetMainWindow(kHolderFetch, &w);
    return w;
}

// Searches only the window's direct children and returns the first exact label match, or null.
// Unlabelled widgets are skipped before strcmp, which may not be given a null pointer.
Fl_Widget* MainButton(const char* label) {
    for (int i = 0; i < Main()->MainWindow->children(); ++i) {
        Fl_Widget* c = Main()->MainWindow->child(i);
        if (c->label() && std::strcmp(c->label(), label) == 0) return c;
    }
    return nullptr;
}

std::string ReadText(const std::string& path) { return ReadFileText(path); }

// Chooses a menu entry as a click would and returns what it printed. An unknown label records a
// failure and yields an empty string, so the test carries on instead of using a null item.
std::string Pick(const char* item) {
    Fl_Menu_Button* m = Main()->ExportMenu;
    const Fl_Menu_Item* it = m->find_item(item);
    EXPECT_NE(nullptr, it) << item;
    if (!it) return {};
    return CaptureStdout([&] { m->picked(it); });
}

class ExportWindows : public ::testing::Test {
protected:
    // Runs once for the suite, so windows, model and files carry over from one test to the next.
    // The work directory comes first because the tests use relative file names.
    static void SetUpTestSuite() {
        workDir = std::make_unique<ScopedWorkDir>("kestravo_exportwin");
        CaptureStdout([] { MainRoutineSetup(); });
        BuildLoadedPlaneModel();
        ASSERT_GT(GetSolveBlock()->NumMaterials, 0);
    }
    static void TearDownTestSuite() { workDir.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir;
};

}  // namespace

TEST_F(ExportWindows, ExportMenuSitsBesideTheImageButtonsOverNoShownWidget) {
    Fl_Widget* menu = Main()->ExportMenu;
    Fl_Widget* readImage = MainButton("Read Image");
    ASSERT_NE(nullptr, readImage);
    EXPECT_EQ(readImage->y() + 1, menu->y());
    // Strictly greater leaves a gap: a button at x 10 with width 80 covers pixels 10 to 89, so the
    // menu must start at 91 or later.
    EXPECT_GT(menu->x(), readImage->x() + readImage->w());
    for (int i = 0; i < Main()->MainWindow->children(); ++i) {
        const Fl_Widget* c = Main()->MainWindow->child(i);
        if (c == menu || !c->visible()) continue;
        // Two rectangles are apart if one lies wholly past the other on either axis. Touching
        // edges pass: with the menu at x 100 and width 80, a widget at x 180 is clear, while one
        // at 179 must be clear vertically.
        const bool apart = c->x() >= menu->x() + menu->w() || menu->x() >= c->x() + c->w() ||
                           c->y() >= menu->y() + menu->h() || menu->y() >= c->y() + c->h();
        EXPECT_TRUE(apart) << "covers " << (c->label() ? c->label() : "a widget") << " at " << c->x() << "," << c->y();
    }
}

TEST_F(ExportWindows, MenuWritesUnderTheFileWindowsNameAndChoosesPng) {
    OpenFileBaseWin();
    MyFileBaseWindowUI* fw = nullptr;
    PutGetBaseFileWindow(kHolderFetch, &fw);
    ASSERT_NE(nullptr, fw);
    // With the window hidden and its OK never pressed, the export has to take the name straight
    // from the input field.
    fw->FileBaseWindow->hide();
    fw->FileInput->value("specimen");

    // 1. Before a solve: the structure only.
    std::string out = Pick("VTK Image Data (.vti)");
    // Relies on no solve having run yet: gtest runs tests in definition order by default, and the
    // one that solves comes last.
    EXPECT_NE(std::string::npos, out.find("specimen.vti holds the structure only")) << out;
    EXPECT_FALSE(ReadText("specimen.vti").empty());

    // 2. PNG pictures: "Data Image" writes the PNG at once; switched off, BMP again.
    ChangeGraphic_SelectObject("E-Modul");
    Pick("PNG Pictures");
    EXPECT_EQ(kPicturePng, GetGraphicBlock()->PictureFormat);
    CaptureStdout([] { MainButton("Data Image")->do_callback(); });
    // A PNG file begins with byte 0x89 and the letters PNG. The hex escape ends at P, which is no
    // hex digit.
    EXPECT_EQ("\x89PNG", ReadText("image00000.png").substr(0, 4));
    // Picking the same entry again flips the format back, which also leaves BMP set for the next
    // test.
    Pick("PNG Pictures");
    EXPECT_EQ(kPictureBmp, GetGraphicBlock()->PictureFormat);
}

TEST_F(ExportWindows, HistoryPlotOptionAndResultsSavedWithTheirHistory) {
    MyInputSolveWindowUI* sw = nullptr;
    OpenInputSolveWin();
    PutGetSolveInputWindow(kHolderFetch, &sw);
    ASSERT_NE(nullptr, sw);
    sw->HistoryPlot->value(1);
    // Setting a value from code does not run the callback, so it is called by hand.
    sw->HistoryPlot->do_callback();
    EXPECT_TRUE(HistoryPlotShown());

    sw->SolverMethod->value(0);
    sw->RelEuclidTol->value(1e-6);
    GetGraphicBlock()->Frames = 1;
    CaptureStdout([sw] { sw->OkButton->do_callback(); });
    // Read right after the solve, as the expected number of history rows. More than one call makes
    // the row count below meaningful.
    const long calls = ControlCallCount();
    ASSERT_GT(calls, 1);

    MyFileBaseWindowUI* fw = nullptr;
    OpenFileBaseWin();
    PutGetBaseFileWindow(kHolderFetch, &fw);
    fw->FileInput->value("run");
    fw->Save->value(1);
    fw->Open->value(0);
    fw->Geometry->value(0);
    fw->Loads->value(0);
    fw->Results->value(1);
    CaptureStdout([fw] { fw->OkButton->do_callback(); });
    const std::string csv = ReadText("run_history.csv");
    EXPECT_EQ(0u, csv.find("call,iteration,seconds,rel_euclid_err\n")) << csv;
    // One header line plus one line per control call, each ended by a newline: 12 calls give 13
    // newlines.
    EXPECT_EQ(calls + 1, std::count(csv.begin(), csv.end(), '\n'));

    sw->HistoryPlot->value(0);
    sw->HistoryPlot->do_callback();
    EXPECT_FALSE(HistoryPlotShown());
}
