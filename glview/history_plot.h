// The convergence history as a small plot: log10 of each switched-on measure against
// the iteration, one coloured polyline per measure, the iterations and the decades of
// the axes labelled in the view's bitmap font. GL only (no toolkit), so any GL
// context can show it.
#pragma once

struct SolveHistory;

// Draws the whole plot into a viewport of w x h pixels (sets viewport and projection,
// clears to white). An empty history gives the empty axes and "no solve yet".
void DrawHistoryPlot(int w, int h, const SolveHistory& history);

// Colour (red, green, blue in 0..1) of measure k's curve (HistoryMeasure order).
void HistoryCurveColour(int k, float rgb[3]);
