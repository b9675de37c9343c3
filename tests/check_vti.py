"""Reads a .vti file with VTK's own XML reader and compares it with a plain text dump of
the values the program holds (written by test_export):

    extent X0 X1 Y0 Y1 Z0 Z1
    spacing SX SY SZ
    point|cell NAME COMPONENTS v0 v1 ...   (tuples one after the other; no values:
                                            VonMisesStress, EquivalentStrain)

Extents, spacing, the names of the point and cell arrays, their component counts and
their values must agree. Von Mises stress and equivalent strain are checked against
formulas of their own here, from the dumped stresses, strains and moduli.
Usage: check_vti.py FILE.vti DUMP.txt; exit status 0 when everything agrees.
"""
import sys

import numpy as np
from vtkmodules.util.numpy_support import vtk_to_numpy
from vtkmodules.vtkIOXML import vtkXMLImageDataReader

TOL = 1e-12


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def read_dump(path):
    extent = spacing = None
    arrays = {"point": {}, "cell": {}}
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "extent":
                extent = tuple(int(v) for v in w[1:])
            elif w[0] == "spacing":
                spacing = tuple(float(v) for v in w[1:])
            else:
                comps = int(w[2])
                values = np.array([float(v) for v in w[3:]])
                arrays[w[0]][w[1]] = values.reshape(-1, comps) if comps > 1 else values
    return extent, spacing, arrays


def close(a, b):
    scale = max(1.0, float(np.max(np.abs(b)))) if b.size else 1.0
    return a.shape == b.shape and np.allclose(a, b, rtol=TOL, atol=TOL * scale)


def main(vti, dump):
    extent, spacing, expected = read_dump(dump)
    reader = vtkXMLImageDataReader()
    reader.SetFileName(vti)
    reader.Update()
    image = reader.GetOutput()
    if reader.GetErrorCode() != 0 or image is None:
        fail("VTK could not read " + vti)
    if tuple(image.GetExtent()) != extent:
        fail("extent %s, expected %s" % (image.GetExtent(), extent))
    if not np.allclose(image.GetSpacing(), spacing, rtol=1e-15, atol=0):
        fail("spacing %s, expected %s" % (image.GetSpacing(), spacing))
    if tuple(image.GetOrigin()) != (0.0, 0.0, 0.0):
        fail("origin %s" % (image.GetOrigin(),))

    got = {}
    for kind, data in (("point", image.GetPointData()), ("cell", image.GetCellData())):
        names = [data.GetArrayName(i) for i in range(data.GetNumberOfArrays())]
        if sorted(names) != sorted(expected[kind]):
            fail("%s arrays %s, expected %s" % (kind, names, sorted(expected[kind])))
        got[kind] = {}
        for name, want in expected[kind].items():
            array = data.GetArray(name)
            comps = 1 if want.ndim == 1 else want.shape[1]
            if array.GetNumberOfComponents() != comps:
                fail("%s has %d components, expected %d" % (name, array.GetNumberOfComponents(), comps))
            values = vtk_to_numpy(array).astype(float)
            # A dump without values names an array the formulas below check.
            if want.size and not close(values, want):
                fail("%s differs: max |difference| %g" % (name, np.max(np.abs(values - want))))
            got[kind][name] = values
        if kind == "cell" and "Strain" in names:
            comps = data.GetArray("Strain").GetNumberOfComponents()
            labels = ["XX", "YY", "XY"] if comps == 3 else ["XX", "YY", "ZZ", "YZ", "XZ", "XY"]
            for array_name in ("Strain", "Stress"):
                array = data.GetArray(array_name)
                names_set = [array.GetComponentName(c) for c in range(comps)]
                if names_set != labels:
                    fail("%s components named %s, expected %s" % (array_name, names_set, labels))

    cells = got["cell"]
    if "Stress" in cells:
        s = cells["Stress"]
        if s.shape[1] == 3:
            mises = np.sqrt(s[:, 0] ** 2 - s[:, 0] * s[:, 1] + s[:, 1] ** 2 + 3 * s[:, 2] ** 2)
        else:
            xx, yy, zz, yz, xz, xy = s.T
            mises = np.sqrt(0.5 * ((xx - yy) ** 2 + (yy - zz) ** 2 + (zz - xx) ** 2) + 3 * (yz**2 + xz**2 + xy**2))
        if not close(cells["VonMisesStress"], mises):
            fail("von Mises stress differs from the stresses")
        # Equivalent strain: matrix material only, stresses with Poisson's ratio 0.2.
        e, E, mat = cells["Strain"], cells["YoungsModulus"], cells["MaterialNumber"]
        nu = 0.2
        if e.shape[1] == 3:
            f = E / (1 - nu * nu)
            sxx, syy, sxy = f * (e[:, 0] + nu * e[:, 1]), f * (e[:, 1] + nu * e[:, 0]), f * (1 - nu) / 2 * e[:, 2]
            sq = sxx**2 + syy**2 + 0.5 * sxy**2
        else:
            f = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
            o, g = f * nu / (1 - nu), E / (2 * (1 + nu))
            xx, yy, zz, yz, xz, xy = e.T
            sxx, syy, szz = f * xx + o * (yy + zz), f * yy + o * (xx + zz), f * zz + o * (xx + yy)
            sq = sxx**2 + syy**2 + szz**2 + 0.5 * ((g * yz) ** 2 + (g * xz) ** 2 + (g * xy) ** 2)
        with np.errstate(divide="ignore", invalid="ignore"):
            eq = np.where((mat == 0) & (E != 0), np.sqrt(sq) / np.where(E != 0, E, 1), 0.0)
        if not close(cells["EquivalentStrain"], eq):
            fail("equivalent strain differs from the strains")
    print("OK %s: %d point arrays, %d cell arrays" % (vti, len(got["point"]), len(got["cell"])))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
