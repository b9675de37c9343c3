// The main window's "Export" menu beside "Data Image" and "Screenshot", and the window
// side of the exports: VTK image data and the convergence history under the project's
// base name, the choice of PNG for pictures, and the history plot beside the main
// window that the solver window switches on.
#pragma once

#include <FL/Fl_Menu_Button.H>

#include <string>

// The menu: "VTK Image Data" writes BASE.vti, "Convergence History" BASE_history.csv,
// "PNG Pictures" (a toggle) makes screenshots and data images PNG files.
Fl_Menu_Button* MakeExportMenu(int x, int y, int w, int h);

// The project's base name: the file window's name field (empty before any is typed;
// the actions then use the file window's default).
std::string ProjectBaseName();

// The main window's "Data Image": a BMP at the next drawing, as ever, or with PNG
// pictures chosen the PNG of the same picture at once.
void MainWinDataImage();
