// Appending one source item's layer values to a mesh being built item by
// item. Each appends, by the mappings both elements share: the polygon's value
// in polygon mode; otherwise the control point's (unless skipped) and then the
// polygon vertex's. Values are read through the source's index array when it
// is IndexToDirect (neutral outside the arrays); an indexed destination gets
// the appended value's position. False only for a null mesh.
#pragma once

#include "vyksdk/scene/geometry/VykLayerElement.h"

#include <cstdint>

class VykGeometryBase;
class VykLayerElementUserData;

template <typename T>
bool VykAppendElementValue(VykLayerElementTemplate<T>* destination, VykLayerElementTemplate<T>* source, int polygon,
                           int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode);

// Layer 0's elements of the kind (normal, binormal or tangent; UV of the
// diffuse channel; vertex colour).
bool VykAppendLayerVector(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon,
                          int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode);
bool VykAppendLayerUV(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon, int controlPoint,
                      int polygonVertex, bool skipControlPoint, bool polygonMode);
bool VykAppendLayerColor(VykGeometryBase* destination, VykGeometryBase* source, int type, int polygon,
                         int controlPoint, int polygonVertex, bool skipControlPoint, bool polygonMode);

// Appends item of the source's data array subArray (bool, int, float or
// double) to the destination's; the destination's count before, or -1.
int32_t VykAppendUserDataValue(VykLayerElementUserData* source, VykLayerElementUserData* destination, int subArray,
                               int item);
