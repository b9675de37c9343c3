// The one record of view settings and run-control flags, its holder, defaults and
// setters. Setters change one setting, redraw through UpdateGraphicWindow and, as a
// rule, print the settings.
#pragma once

struct ColorPalette {
    int NumColors;  // number of colours n
    float* Red;     // n components 0..1; static table of the builder
    float* Green;
    float* Blue;
};

struct GraphicBlock {
    int PostFlag;          // 1: display values are stale and must be recomputed
    float ExtrudeZ;        // relief height
    float RotateAngleX;    // degrees
    float RotateAngleZ;    // degrees
    float Zoomfactor;      // visible extent divided by it
    float Deflect;         // magnification of the displacements in the drawing
    int Frames;            // a running solver redraws every Frames-th iteration (0 and 1: every)
    int FrameCount;        // iterations since the last redraw
    int UpdateFlag;        // redraw switch, always 1
    int ShowValues;        // colour scale shows intermediate values
    char SelectObject[36]; // label of the chosen display field
    int ViewWidth;         // viewport pixels
    int ViewHeight;
    double transX;         // pan, fraction of the drawn length
    double transY;         // pan, fraction of the drawn height
    int ShowLevel;         // level whose results are post-processed and shown
    int DetailLevel;       // level whose elements are drawn
    double ScaleMin;       // colour scale of the last drawing
    double ScaleMax;
    ColorPalette Palettes[10];
    int ActPalette;        // palette in use, 0..9
    int RunFlag;           // 0 run, 1 pause, 2 single step, 3 stop
    int SmoothNum;         // passes of the mesostructure smoothing
    int IsoLines;          // iso-line intervals; drawn when > 1
    int PostSmoothFlag;    // post-processed fields are smoothed
    int DrawBCFlag;        // supports and loads are drawn
    double Extrude;        // z offset of iso lines
    int BmpDataFlag;       // one-shot: write a data image at the next drawing
    int BmpScreenFlag;     // one-shot: write a screenshot at the next drawing
    int PictureFormat;     // file format of screenshots and data images: PictureFormatValue
    int Section;           // axis that cuts the solid view open: SectionAxisValue (kSectionOff: whole block)
    double SectionAt;      // position of the cut along that axis, model length unit (the part below is kept)
};

enum SectionAxisValue { kSectionOff = 0, kSectionX = 1, kSectionY = 2, kSectionZ = 3 };

enum PictureFormatValue { kPictureBmp = 0, kPicturePng = 1 };

enum RunFlagValue { kRunGo = 0, kRunPause = 1, kRunStep = 2, kRunStop = 3 };

void PutGetGraphicBlock(int mode, GraphicBlock** p);
GraphicBlock* GetGraphicBlock();  // the held record (null before InitGraphicBlock)
int InitGraphicBlock();
void PrintGraphicBlock();

// Redraws the view when UpdateFlag is 1 (through the UI seam; nothing without a display).
void UpdateGraphicWindow();

void ChangeGraphic_RunFlag(int v);
void ChangeGraphic_DrawBCFlag(int v);
void ChangeGraphic_IsoView();
void ChangeGraphic_ResetView();
void ChangeGraphic_BmpScreenFlag();
void ChangeGraphic_BmpDataFlag();
void ChangeGraphic_IsoLines(int v);
void ChangeGraphic_SmoothNum(int v);
void ChangeGraphic_ActPalette(int v);
void ChangeGraphic_transY(double v);
void ChangeGraphic_transX(double v);
void ChangeGraphic_PostSmoothFlag(int v);
void ChangeGraphic_ShowValues(int v);
void ChangeGraphic_Frames(int v);
void ChangeGraphic_Deflect(float v);
void ChangeGraphic_Extrude(float v);
void ChangeGraphic_ExtrudeZ(float v);
void ChangeGraphic_RotateAngleZ(float v);
void ChangeGraphic_RotateAngleX(float v);
void ChangeGraphic_Zoomfactor(float v);
void ChangeGraphic_SelectObject(const char* label);
// The section of the solid view: its axis (a SectionAxisValue) and the position of the
// cut along it. Plain setters: the range checks belong to the caller (app/view_actions.h).
void ChangeGraphic_Section(int axis);
void ChangeGraphic_SectionAt(double v);

// The model's data changed (meshed, generated, image read, project file opened,
// material table edited, a solve ended): the drawn values are stale, so they are
// recomputed and the view redrawn at once.
void ModelChanged();
