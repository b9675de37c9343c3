// The file choosers in the real windows under a display, each dialog answered from a
// timer as a user would: the file window's "..." and the main window's "Read Image"
// open on the working directory with the window's default name; a chosen project file
// sets the base name without its part's suffix; a chosen bitmap is the one read; Cancel
// changes nothing; a missing bitmap is named in one line and on the status line.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "glview/graphics_window.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "ui/file_chooser.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

// What the timer saw of the open dialog, and how it answers.
struct Answer {
    std::string pick;  // full path to choose; empty: press Cancel (close the dialog)
    bool opened = false;
    std::string directory, offered, title;
};
Answer g_answer;

void AnswerDialog(void*) {
    Fl_File_Chooser* fc = ShownFileChooser();
    if (!fc || !fc->shown()) {
        Fl::repeat_timeout(0.02, AnswerDialog);
        return;
    }
    g_answer.opened = true;
    g_answer.directory = fc->directory() ? fc->directory() : "";
    g_answer.offered = fc->value() ? fc->value() : "";
    g_answer.title = fc->label() ? fc->label() : "";
    if (g_answer.pick.empty()) {
        // Closing the dialog's window is its Cancel.
        Fl_Window* top = Fl::first_window();
        ASSERT_NE(top, nullptr);
        top->do_callback();
    } else {
        fc->value(g_answer.pick.c_str());
        fc->hide();  // what its OK button does once a file is named
    }
}

// Runs press (a button's callback) while the timer answers the dialog with pick.
std::string WithDialog(const std::string& pick, void (*press)()) {
    g_answer = Answer{};
    g_answer.pick = pick;
    Fl::add_timeout(0.05, AnswerDialog);
    std::string out = CaptureStdout(press);
    Fl::remove_timeout(AnswerDialog);
    return out;
}

MyFileBaseWindowUI* FileWin() {
    MyFileBaseWindowUI* w = nullptr;
    PutGetBaseFileWindow(kHolderFetch, &w);
    return w;
}

Fl_Widget* MainButton(const char* label) {
    MyMainWindowUI* m = nullptr;
    PutGetMainWindow(kHolderFetch, &m);
    Fl_Window* win = m->MainWindow;
    for (int i = 0; i < win->children(); ++i)
        if (win->child(i)->label() && std::strcmp(win->child(i)->label(), label) == 0) return win->child(i);
    return nullptr;
}

// A 24-bit bitmap of w x h pixels: the left half white, the right half black.
void WriteBitmap(const std::string& name, int w, int h) {
    const int pad = w % 4, row = 3 * w + pad, size = 54 + row * h;
    std::vector<unsigned char> b(size, 0);
    auto le32 = [&](int at, int v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    le32(2, size);
    le32(10, 54);
    le32(14, 40);
    le32(18, w);
    le32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 3; ++c) b[54 + y * row + 3 * x + c] = 255;
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), size);
}

class FileChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workDir = std::make_unique<ScopedWorkDir>("kestravo_chooser");
        CaptureStdout([] { MainRoutineSetup(); });
    }
    static void TearDownTestSuite() { workDir.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir;
    static std::string Cwd() { return std::filesystem::current_path().string(); }
};

TEST_F(FileChooser, FileWindowDialogSetsTheBaseNameOfThePickedProjectFile) {
    MyFileBaseWindowUI* w = FileWin();
    w->FileInput->value("");
    // 1. Opening: the dialog shows the working directory.
    WithDialog(Cwd() + "/specimen.mg3", [] { FileWin()->ChooseButton->do_callback(); });
    ASSERT_TRUE(g_answer.opened);
    EXPECT_EQ(std::filesystem::path(g_answer.directory), std::filesystem::current_path());
    EXPECT_STREQ(w->FileInput->value(), "specimen");
    // 2. Saving: the dialog offers the name in the input; a file in a sub-folder keeps
    //    its folder in the base.
    w->Save->value(1);
    w->Open->value(0);
    std::filesystem::create_directory("runs");
    WithDialog(Cwd() + "/runs/block_history.csv", [] { FileWin()->ChooseButton->do_callback(); });
    ASSERT_TRUE(g_answer.opened);
    EXPECT_EQ(g_answer.offered, Cwd() + "/specimen");
    EXPECT_EQ(g_answer.title, "Save the project as");
    EXPECT_STREQ(w->FileInput->value(), "runs/block");
    // 3. Cancel leaves the name as it was.
    WithDialog("", [] { FileWin()->ChooseButton->do_callback(); });
    ASSERT_TRUE(g_answer.opened);
    EXPECT_STREQ(w->FileInput->value(), "runs/block");
    w->Save->value(0);
}

TEST_F(FileChooser, ReadImageReadsTheChosenBitmapAndNamesAMissingOne) {
    Fl_Widget* read = MainButton("Read Image");
    ASSERT_NE(read, nullptr);
    static Fl_Widget* button = read;
    // 1. Cancel reads nothing and says nothing.
    std::string out = WithDialog("", [] { button->do_callback(); });
    ASSERT_TRUE(g_answer.opened);
    EXPECT_EQ(out, "");
    EXPECT_EQ(GetSolveBlock()->NumLevels, 0);
    // 2. The offered name is "bmpname.bmp" in the working directory; it is missing, so
    //    one line names it, and the status line shows that line.
    out = WithDialog(Cwd() + "/bmpname.bmp", [] { button->do_callback(); });
    ASSERT_TRUE(g_answer.opened);
    EXPECT_EQ(g_answer.offered, Cwd() + "/bmpname.bmp");
    EXPECT_EQ(std::filesystem::path(g_answer.directory), std::filesystem::current_path());
    const std::string missing = "bmpname.bmp: cannot open the file (No such file or directory); nothing was changed.";
    EXPECT_EQ(out, "\nRead BMP\n" + missing + "\n");
    EXPECT_EQ(StatusText(), missing);
    EXPECT_EQ(GetSolveBlock()->NumLevels, 0);
    // 3. During a solve the button refuses at once and asks for no file.
    {
        SolverRunScope running;
        out = WithDialog(Cwd() + "/bmpname.bmp", [] { button->do_callback(); });
    }
    EXPECT_FALSE(g_answer.opened);
    EXPECT_NE(out.find("Read Image refused"), std::string::npos) << out;
    // 4. Another bitmap is read as chosen: its 6 x 4 pixels are the finest grid.
    WriteBitmap("grains.bmp", 6, 4);
    out = WithDialog(Cwd() + "/grains.bmp", [] { button->do_callback(); });
    EXPECT_NE(out.find("BMP-Width = 6"), std::string::npos) << out;
    const SolveBlock* sb = GetSolveBlock();
    ASSERT_GT(sb->NumLevels, 0);
    EXPECT_EQ(sb->Levels[sb->NumLevels - 1].nnx, 7);
    EXPECT_EQ(sb->Levels[sb->NumLevels - 1].nny, 5);
}

}  // namespace
