// Controllers: skins and morphs of meshes, and the morph-target geometries.
#include "vyksdk/fileio/collada/VykColladaWriter.h"

bool VykColladaWriter::ExportMorphTargetGeometries()
{
    return true;
}
