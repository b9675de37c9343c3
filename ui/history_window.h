// A small window beside the main window with the convergence history plot of the last
// solve (glview/history_plot.h); it follows a running solve by itself.
#pragma once

// Shows (on) or hides the window; it is made at the first showing.
void ShowHistoryPlot(bool on);
// True while it is shown.
bool HistoryPlotShown();
