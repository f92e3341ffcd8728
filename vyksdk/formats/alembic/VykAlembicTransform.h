// Archive transforms on nodes: the static local translation, rotation (XYZ
// Euler angles in degrees) and scaling of the sample nearest a time, and
// transform animation keyed on the node's nine local curves in a layer, with
// the curves that turn out constant removed again.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/geom/VykAbcXform.h"
#include "vyksdk/foundation/VykTime.h"

#include <Imath/ImathVec.h>

class VykAnimCurve;
class VykAnimLayer;
class VykNode;
class VykProperty;

// Translation, rotation (degrees) and scaling of a transform sample's matrix.
void VykAlembicDecomposeTransform(const Imath::M44d& matrix, Imath::V3d& translation, Imath::V3d& rotation,
                                  Imath::V3d& scaling);

// Sets "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" of node from the
// sample nearest seconds when obj is a transform; nothing otherwise.
void VykAlembicImportTransform(VykNode* node, const vykabc::IObject& obj, double seconds);

// Keys the node's nine local curves in layer at start, start + step, ...
// up to stop (step: the sampling's time per cycle), each from the nearest
// sample; samplings without a usable step (acyclic, zero, too large, or
// more keys than the limit) are keyed at their sample times within
// [start, stop]. Then reduces the curves and removes the curve nodes left
// without animation. Nothing for an invalid transform, node or layer.
void VykAlembicImportTransformAnimation(VykTime start, VykTime stop, const vykabc::IXform& xform, VykNode* node,
                                        VykAnimLayer* layer);

// The first curve of the property's channel channelName in layer (the
// property's own name as the component); made when create is set.
VykAnimCurve* VykAlembicGetCurve(const VykProperty& property, VykAnimLayer* layer, const char* channelName,
                                 bool create);
