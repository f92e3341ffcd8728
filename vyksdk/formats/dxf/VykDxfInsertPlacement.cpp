#include "vyksdk/formats/dxf/VykDxfInsertPlacement.h"

#include "vyksdk/foundation/VykAffineMatrix.h"

#include <cmath>

namespace vyk_dxf_insert_placement_detail {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Scales v to length 1; false (v untouched) when it has no usable length.
bool Normalize(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!std::isfinite(length) || length <= 0.0)
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return true;
}

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Drawing axes to stored axes: (x, y, z) becomes (x, z, -y).
void ToStored(const double v[3], double out[3])
{
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    out[0] = x;
    out[1] = z;
    out[2] = -y;
}

} // namespace vyk_dxf_insert_placement_detail

void VykDxfObjectAxes(const double extrusion[3], double axes[3][3])
{
    using namespace vyk_dxf_insert_placement_detail;
    double z[3] = {extrusion[0], extrusion[1], extrusion[2]};
    if (!Normalize(z)) {
        z[0] = z[1] = 0.0;
        z[2] = 1.0;
    }
    // The x axis is perpendicular to the world's Y axis for a direction near
    // the Z axis (within 1/64 in x and y), to its Z axis otherwise.
    constexpr double kNearZ = 1.0 / 64.0;
    const double worldY[3] = {0.0, 1.0, 0.0};
    const double worldZ[3] = {0.0, 0.0, 1.0};
    double x[3];
    Cross(std::fabs(z[0]) < kNearZ && std::fabs(z[1]) < kNearZ ? worldY : worldZ, z, x);
    Normalize(x);
    double y[3];
    Cross(z, x, y);
    Normalize(y);
    for (int i = 0; i < 3; ++i) {
        axes[0][i] = x[i];
        axes[1][i] = y[i];
        axes[2][i] = z[i];
    }
}

VykDxfNodePlacement VykDxfPlaceInsert(const VykDxfInsertTransform& insert, const double base[3])
{
    using namespace vyk_dxf_insert_placement_detail;
    double axes[3][3];
    VykDxfObjectAxes(insert.extrusion, axes);
    const double r = insert.rotation;
    const double cosR = std::cos(r * kDegrees);
    const double sinR = std::sin(r * kDegrees);
    // Each drawing axis turned by the rotation about the object z axis, then
    // taken from object to drawing axes.
    double turned[3][3];
    const double rotated[3][3] = {{cosR, sinR, 0.0}, {-sinR, cosR, 0.0}, {0.0, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            turned[i][c] = rotated[i][0] * axes[0][c] + rotated[i][1] * axes[1][c] + rotated[i][2] * axes[2][c];

    // The same rotation in stored axes: the stored x, y and z axes are the
    // drawing's x, z and -y, turned, then stored.
    const double* s = insert.scale;
    VykDxfNodePlacement placement;
    placement.scaling = VykDouble3(s[0], s[2], s[1]);
    VykAffineMatrix rotation;
    const double storedAxis[3][3] = {{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, -1.0, 0.0}};
    for (int i = 0; i < 3; ++i) {
        double drawing[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                drawing[c] += storedAxis[i][k] * turned[k][c];
        double stored[3];
        ToStored(drawing, stored);
        rotation.SetRow(i, VykVector4(stored[0], stored[1], stored[2], 0.0));
    }
    const bool defaultAxes = axes[2][0] == 0.0 && axes[2][1] == 0.0 && axes[2][2] == 1.0;
    if (defaultAxes) {
        // About the drawing's Z axis, the stored Y axis: the angle as written.
        placement.rotation = VykDouble3(0.0, r, 0.0);
    } else {
        const VykVector4 angles = rotation.RotationToEulerXYZ();
        placement.rotation = VykDouble3(angles[0], angles[1], angles[2]);
    }

    // The insertion point in drawing axes, less the scaled base point turned.
    double point[3];
    for (int c = 0; c < 3; ++c)
        point[c] = insert.translation[0] * axes[0][c] + insert.translation[1] * axes[1][c]
                   + insert.translation[2] * axes[2][c];
    double storedPoint[3];
    ToStored(point, storedPoint);
    const double scaledBase[3] = {base[0] * s[0], base[2] * s[2], -base[1] * s[1]};
    const VykVector4 turnedBase = rotation.MultT(VykVector4(scaledBase[0], scaledBase[1], scaledBase[2], 0.0));
    placement.translation = VykDouble3(storedPoint[0] - turnedBase[0], storedPoint[1] - turnedBase[1],
                                       storedPoint[2] - turnedBase[2]);
    return placement;
}
