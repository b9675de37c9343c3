// Solid-model boundary conditions: turns the solid-model load list into a level's nodal
// arrays. A face entry prescribes a uniform displacement component on the face, or
// applies a uniform force per unit area distributed to the face nodes by tributary
// area (a node inside the face carries one brick face, a node on a box edge half of
// it, a corner node a quarter).
#pragma once

struct MGBlock;
struct OneLoad;

// Rewrites BCFlagX/Y/Z and BCValuesX/Y/Z of Levels[level] from the solid-model load list
// and copies the prescribed displacements into that level's Ux, Uy, Uz. Returns 1, or 0
// when there is no such solid level.
int BCmain3d(int level);

// The same on a given solid level and list (entries 0..count-1, in list order, never
// reordered). Prints "Are you awake?", then per entry "NumLoads: e" and, for a face,
// "NumNodes: count". Displacement entries replace flag and value; a force entry adds
// its force to a free node and releases a node an earlier displacement entry fixed,
// starting it from the face force alone. Entries on edges or corners, on faces other
// than 1..6 or with another quantity code change nothing and print one line saying so.
// Returns 1.
int BCmain3dOn(MGBlock& level, const OneLoad* loads, int count);

// Nodes of face (0: x = 0, 1: x = Length, 2: y = 0, 3: y = Height, 4: z = 0,
// 5: z = Depth) in the order of the face's two running indices (the lower coordinate
// index outer), their number and the area of one brick face on it. For any other face
// number nothing is written.
void CollectNodesFace(int face, double la, double lb, double lc, int nnx, int nny, int nnz, int* count,
                      int* nodes, double* area);
