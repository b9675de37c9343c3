// The toolkit's file chooser, run modally; the answer is an absolute path or "".
#include "ui/file_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/filename.H>

namespace {
FileChooserFn g_chooser = nullptr;
Fl_File_Chooser* g_shown = nullptr;
}  // namespace

std::string ChooseFile(const FileChoice& choice) {
    return g_chooser ? g_chooser(choice) : RunFileChooserDialog(choice);
}

FileChooserFn SetFileChooser(FileChooserFn fn) {
    FileChooserFn before = g_chooser;
    g_chooser = fn;
    return before;
}

Fl_File_Chooser* ShownFileChooser() { return g_shown; }

std::string RunFileChooserDialog(const FileChoice& choice) {
    Fl_File_Chooser fc(".", choice.pattern, choice.create ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                       choice.title);
    fc.preview(0);
    // A name without a path lies in the working directory, where the dialog opens.
    if (!choice.start.empty()) fc.value(choice.start.c_str());
    fc.show();
    g_shown = &fc;
    while (fc.shown()) Fl::wait(0.1);
    g_shown = nullptr;
    const char* v = fc.value();
    if (!v || !*v) return "";
    // A name typed without a path means the folder the dialog shows.
    if (v[0] != '/' && fc.directory()) return std::string(fc.directory()) + "/" + v;
    return v;
}
