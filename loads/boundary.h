// Plane-model boundary conditions: turns the load list into a level's nodal arrays
// (prescribed flags, prescribed displacements or consistent nodal forces of a
// power-law edge traction) and writes the prescribed displacements into Ux, Uy.
#pragma once

// Rewrites BCFlagX/Y and BCValuesX/Y of Levels[level] from the plane-model load list
// and copies the prescribed displacements into that level's Ux, Uy. Entries whose
// codes lie outside the window's menus are ignored. Returns 1, or 0 when there is no
// such level.
int BCmain(int level);
