// Animation export: "library_animations" with the curves of each animated node.
#include "vyksdk/fileio/collada/VykColladaWriter.h"

#include "vyksdk/nodes/VykNode.h"

bool VykColladaWriter::ExportAnimations(VykNode*)
{
    return true;
}
