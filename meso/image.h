// Plane structures from pixel data: a 24-bit bitmap read as a material field (every
// distinct colour one material, one element per pixel), and the grid hierarchy for a
// given finest element count that the image reader and the material file reader share.
#pragma once

// Builds a new 2D grid hierarchy whose finest level has nx x ny elements of size 1 x 1:
// both counts are halved together while both are even and above 2, which gives the
// coarsest level and the level count. On success the old hierarchy (with its solution,
// boundary data and preconditioner levels) is released, the new one installed
// (MeshFlag 1), the preconditioner levels are rebuilt, the shown and drawn level and
// the main window's level counters are set to the finest level; returns 1.
// On failure (a count below 1, or a grid too large for this machine) it prints one
// line, changes nothing and returns 0.
// The levels are plane levels whatever the model dimension in force; the material
// table and the model dimension are left alone. For the reader of ".mg2" files: pass
// the element counts (nodes - 1 per direction), check the return value before writing
// into the finest level, and set la, lb afterwards.
int ReadDataFile(int nx, int ny);

// Reads the bitmap name ("bmpname.bmp" in the working directory unless a chooser gave
// another) into a new grid hierarchy, material field (white-most colour 0, colours by
// decreasing value), material table (12345 / 0.234 per colour) and palette 9. A solid
// model becomes a plane model. A file that cannot be opened, is not a valid 24-bit
// bitmap, or whose grid does not fit, gives one line naming it and changes nothing.
// Returns 1 when read.
int ReadBmp(const char* name = "bmpname.bmp");

