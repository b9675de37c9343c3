// The displayed quantity at the element corners: strains, stresses, equivalent
// strains, displacements, moduli, material numbers and region colours of one grid
// level, four values per plane element (eight per brick), for the renderer.
#pragma once

// Fills the corner arrays of the shown level for the chosen display field.
void PostMainLoop();
