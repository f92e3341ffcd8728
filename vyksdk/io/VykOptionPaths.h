// The paths of the options a caller sets on a VykIOSettings tree before an
// import or export, and of the results a read leaves in it, e.g.
//   settings->SetBool(kVykExportObjTriangulate, false);
// Every option of the tree, with its type and default, is listed in
// docs/options.md; the comment above each constant is its meaning there.
// Each comment ends with the formats whose reader or writer acts on the
// option ("Acts on: COLLADA, VYK (6, 7)."), "Acts on: none." when none does,
// and for a result the formats whose reader or writer sets it ("Set by: VYK 5.").
// Format names: VYK, COLLADA, 3DS, OBJ, DXF, BVH, HTR, TRC, ASF, AMC, C3D,
// AOA, MCD, Alembic; "VYK (5, 6, 7)" names the readers or writers of those
// major versions (VYK 5 writes the documents nested in a VYK file).
//
// This header gathers the lists: the standard groups' options here in
// vyksdk/io/, each format's own with the format, in its folder. It holds
// nothing else, and the SDK's sources include the list they read.
#pragma once

#include "vyksdk/io/VykStandardOptionPaths.h"

#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/formats/collada/VykColladaOptionPaths.h"
#include "vyksdk/formats/3ds/Vyk3dsOptionPaths.h"
#include "vyksdk/formats/obj/VykObjOptionPaths.h"
#include "vyksdk/formats/dxf/VykDxfOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionFileOptionPaths.h"
