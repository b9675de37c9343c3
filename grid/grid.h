// Grid hierarchies: regular rectangular (plane model) or brick (solid model) levels,
// each with twice the elements per direction of the next coarser one, the
// preconditioner levels that share material and boundary flags with their main
// level, and the transfer of the modulus field from the finest level downwards.
#pragma once

struct MGBlock;

// The mesh window's OK after its record is stored: builds the hierarchy of the
// current model dimension and the preconditioner levels; refused during a solve.
int MeshWinAction();

int MesherMainLoop();
int MesherMainLoop3d();
int CalcElementSizes(double lx, double ly, int minNodes, int* nex0, int* ney0, int* numLevels);
int CreateMeshes(double lx, double ly, int minNodes, int* numLevels, MGBlock** levels);
int CreateFlexibleMeshes(int nex0, int ney0, int numLevels, MGBlock** levels);
int CalcElementSizes3d(double lx, double ly, double lz, int minNodes, int* nex0, int* ney0, int* nez0,
                       int* numLevels);
int CreateMeshes3D(double lx, double ly, double lz, int minNodes, int* numLevels, MGBlock** levels);

// Array of count level records (not cleared); release with FreeMGData.
int InitMGData(MGBlock** out, int count);
void FreeMGData(MGBlock* levels);
int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, MGBlock* level);
void FreeMGBlock2and3d(MGBlock* level);
int TransMatFieldToCoarse(MGBlock* levels, int numLevels);

int InitPreMeshes();
int InitMGBlock2and3dPreCond(MGBlock* level, MGBlock* preLevel);
void FreeMGBlock2and3dPreCond(MGBlock* preLevel);

// True when a level of nex x ney x nez elements (nez 0 in the plane model) can be
// addressed with int indices and its largest vector allocated: guards the mesher
// and the file readers against absurd sizes.
bool GridSizeFits(long long nex, long long ney, long long nez, int dim);
