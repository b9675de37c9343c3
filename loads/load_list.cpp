// List logic of the loads window: add, delete, clear, the confirming sort of the
// plane-model list and the browser lines. The plane-model list is ordered so that
// displacements precede forces (a force then never lands on a prescribed dof) and
// edge displacements precede corner ones (a corner value then replaces an edge value).
#include "loads/load_list.h"

#include <cstdio>

#include "core/report.h"

namespace {

constexpr int kSolidModel = 3;

// The list and its count of the given model dimension, or null without a record.
struct ListRef {
    OneLoad* entries;
    int* count;
};

bool GetList(LoadWinStruct* l, int dim, ListRef* out) {
    if (!l) return false;
    if (dim == kSolidModel)
        *out = {l->Loads3d, &l->num_loads3d};
    else
        *out = {l->Loads, &l->num_loads};
    return true;
}

bool IsDisplacement(const OneLoad& e) { return e.PhyFlag == 0 || e.PhyFlag == 1; }
bool IsForce(const OneLoad& e) { return e.PhyFlag == 2 || e.PhyFlag == 3; }

// One pass of the grouping: for every i in [first, last-1) whose entry matches
// "misplaced", swap it with the first later entry in [i+1, last) that matches "wanted".
template <class Misplaced, class Wanted>
void SwapPass(OneLoad* e, int first, int last, Misplaced misplaced, Wanted wanted) {
    for (int i = first; i < last - 1; ++i) {
        if (!misplaced(e[i])) continue;
        for (int k = i + 1; k < last; ++k) {
            if (wanted(e[k])) {
                const OneLoad t = e[i];
                e[i] = e[k];
                e[k] = t;
                break;
            }
        }
    }
}

// Appends printf output to line, keeping it within 99 characters.
template <class... Args>
void Append(std::string& line, const char* fmt, Args... args) {
    char piece[100];
    std::snprintf(piece, sizeof piece, fmt, args...);
    line += piece;
    if (line.size() > 99) line.resize(99);
}

}  // namespace

int SortLoads(LoadWinStruct* l) {
    if (!l) return 0;
    OneLoad* e = l->Loads;
    const int count = l->num_loads < 0 ? 0 : (l->num_loads > kMaxLoads ? kMaxLoads : l->num_loads);
    // 1. Displacements before forces.
    SwapPass(e, 0, count, IsForce, IsDisplacement);
    int D = 0;
    for (int i = 0; i < count; ++i) D += IsDisplacement(e[i]) ? 1 : 0;
    // 2.-3. Within each group, edges before corners.
    auto isCorner = [](const OneLoad& x) { return x.PrimFlag == 1; };
    auto isEdge = [](const OneLoad& x) { return x.PrimFlag == 0; };
    SwapPass(e, 0, D, isCorner, isEdge);
    SwapPass(e, D, count, isCorner, isEdge);
    return 1;
}

int AddLoad(LoadWinStruct* l, int dim, OneLoad entry) {
    ListRef list;
    if (!GetList(l, dim, &list)) return 0;
    if (*list.count >= kMaxLoads) {
        SayF("Add refused: the load list already holds %i entries. Nothing was changed.\n", kMaxLoads);
        std::fflush(stdout);
        return 0;
    }
    // A negative exponent makes the profile infinite at the edge's first node, and every
    // displacement computed from it NaN: such an entry can only be a typing slip.
    if (dim != kSolidModel && !(entry.BCPot >= 0.0)) {
        SayF("Add refused: the exponent must not be negative. Nothing was changed.\n");
        std::fflush(stdout);
        return 0;
    }
    if (*list.count < 0) *list.count = 0;
    // The solid-model window has no exponent: its entries always carry 0.
    if (dim == kSolidModel) entry.BCPot = 0.0;
    list.entries[*list.count] = entry;
    *list.count += 1;
    if (dim == kSolidModel) {
        std::printf("LoadWin_cb_add3d\n");
        std::fflush(stdout);
    }
    return 1;
}

int DeleteLoad(LoadWinStruct* l, int dim, int number) {
    ListRef list;
    if (!GetList(l, dim, &list)) return 0;
    const int count = *list.count;
    if (number > count || number <= 0) return 0;
    if (dim == kSolidModel) {
        std::printf("Geht dieses Inkrement? : LoadWinData->num_loads3d %i", count);
        std::fflush(stdout);
    }
    for (int k = number; k < count; ++k) list.entries[k - 1] = list.entries[k];
    *list.count = count - 1;
    if (dim == kSolidModel) {
        std::printf("Geht dieses Inkrement!!!: LoadWinData->num_loads3d %i", *list.count);
        std::fflush(stdout);
    }
    return 1;
}

int DeleteAllLoads(LoadWinStruct* l, int dim) {
    ListRef list;
    if (!GetList(l, dim, &list)) return 0;
    *list.count = 0;
    return 1;
}

std::string LoadWinLine(int dim, int number, const OneLoad& e) {
    std::string line;
    Append(line, "%2i. BC:  ", number);
    if (dim == kSolidModel) {
        static const char* const kPrim[3] = {"Face  =", "Edge  =", "Corner="};
        if (e.PrimFlag >= 0 && e.PrimFlag < 3) Append(line, "%s", kPrim[e.PrimFlag]);
    } else {
        Append(line, "%s", e.PrimFlag != 0 ? "Corner=" : "Edge  =");
    }
    Append(line, "%i  ", e.NumFlag + 1);
    static const char* const kPhy3d[6] = {"Ux=", "Uy=", "Uz=", "Fx=", "Fy=", "Fz="};
    static const char* const kPhy2d[4] = {"Ux=", "Uy=", "Fx=", "Fy="};
    const int phyCount = dim == kSolidModel ? 6 : 4;
    if (e.PhyFlag >= 0 && e.PhyFlag < phyCount)
        Append(line, "%s", dim == kSolidModel ? kPhy3d[e.PhyFlag] : kPhy2d[e.PhyFlag]);
    Append(line, "%g  ", e.BCVal);
    Append(line, "(z^%g)", e.BCPot);
    return line;
}

std::vector<std::string> LoadWinLines(int dim) {
    std::vector<std::string> lines;
    ListRef list;
    const AllWinStruct* all = GetAllWinStruct();
    if (!all || !GetList(all->Load, dim, &list)) return lines;
    const int count = *list.count < 0 ? 0 : (*list.count > kMaxLoads ? kMaxLoads : *list.count);
    for (int i = 0; i < count; ++i) lines.push_back(LoadWinLine(dim, i + 1, list.entries[i]));
    return lines;
}

std::string LoadHint(int dim, int prim, int num, int phy) {
    std::string text;
    if (dim == kSolidModel) {
        // Faces in the order the boundary conditions number them.
        static const char* const kFace[6] = {"x = 0", "x = Length", "y = 0", "y = Height", "z = 0", "z = Depth"};
        if (prim != 0) {
            text = "Not applied in a solid model: load its faces.";
        } else if (num >= 0 && num < 6) {
            Append(text, "Face %i:\n", num + 1);
            Append(text, "%s\n", kFace[num]);
        } else {
            text = "A block has faces 1 to 6.\n";
        }
        if (prim == 0) {
            text += phy >= 0 && phy < 3 ? "\nValue:\ndisplacement" : "\nValue:\nforce per area";
        }
        return text;
    }
    // Edges run counter-clockwise; each starts at the corner of its own number, where
    // the profile coordinate s is 0.
    static const char* const kEdge[4] = {"bottom, y = 0", "right, x = Length", "top, y = Height", "left, x = 0"};
    static const char* const kCorner[4] = {"(0, 0)\nbottom left", "(Length, 0)\nbottom right",
                                           "(Length, Height)\ntop right", "(0, Height)\ntop left"};
    if (num < 0 || num > 3) return "A plane specimen has edges and corners 1 to 4.";
    if (prim == 0) {
        Append(text, "Edge %i:\n", num + 1);
        Append(text, "%s\n", kEdge[num]);
        Append(text, "s = 0 at corner %i\n\n", num + 1);
        text += phy >= 0 && phy < 2 ? "Value:\ndisplacement\ntimes (s/L)^Exp."
                                    : "Value:\nforce per length\ntimes (s/L)^Exp.";
    } else {
        Append(text, "Corner %i:\n", num + 1);
        Append(text, "%s\n", kCorner[num]);
        text += phy >= 0 && phy < 2 ? "\nValue:\ndisplacement" : "\nValue:\nforce";
    }
    return text;
}
