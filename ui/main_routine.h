// Program start-up: the view settings and solver record, the main window and every
// input window (created once, hidden), their holders, the input records filled from
// the windows' initial values, the toolkit versions of the computation's window hooks,
// and finally the event loop.
#pragma once

// The holders of the main window and of its drawing widget (PutGetMainWindow,
// PutGetGraphicWindow) live beside the drawing widget in glview/graphics_window.h.

// Installs the toolkit versions of the hooks the computation calls: redraw the view and
// process events, wait for an event, set the Level/Detail counters, show a View choice.
void InstallMainWindowHooks();

// Start-up without the event loop: everything MainRoutine does before Fl::run().
int MainRoutineSetup();

// Start-up and the event loop; returns 0 when the last window has been closed.
int MainRoutine();
