// The file choosers of the file window and of "Read Image": the toolkit's own chooser
// (the same dialog on any desktop and under a virtual display), opened on the working
// directory with the window's default name. The dialog sits behind one replaceable
// function, so tests can answer it without a user.
#pragma once

#include <string>

class Fl_File_Chooser;

struct FileChoice {
    const char* title;    // window title
    const char* pattern;  // the chooser's filter list: "Bitmaps (*.bmp)\tAll Files (*)"
    std::string start;    // the name offered first, in the working directory unless it has a path
    bool create;          // a name that does not exist yet may be given (saving)
};

// The chosen file, or "" when the user cancelled. Calls the installed chooser.
std::string ChooseFile(const FileChoice& choice);

using FileChooserFn = std::string (*)(const FileChoice&);
// Installs fn in place of the dialog (nullptr: the dialog again); returns the one before.
FileChooserFn SetFileChooser(FileChooserFn fn);

// The dialog itself: modal, returns when the user has chosen or cancelled.
std::string RunFileChooserDialog(const FileChoice& choice);
// The dialog while it is open (for tests that answer it from a timer), else nullptr.
Fl_File_Chooser* ShownFileChooser();
