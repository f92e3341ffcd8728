/*
 * Turns the export include options into plain flags and decides from them, node by node, what a
 * writer leaves out. Read takes the flags once; the two queries then look only at the flags and
 * the node, so a later change to the settings has no effect on a writer that already holds them.
 */
#include "vyksdk/io/VykExportIncludes.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykStandardOptionPaths.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

VykExportIncludes VykExportIncludes::Read(const VykIOSettings* settings)
{
    VykExportIncludes includes;
    if (!settings)
        return includes;
    includes.animation = settings->GetBool(kVykExportAnimation, true);
    includes.deformations = settings->GetBool(kVykExportDeformations, true);
    // With deformations off this is false whatever the skin option says, and that option is not
    // even read.
    includes.skins = includes.deformations && settings->GetBool(kVykExportSkins, true);
    includes.cameras = settings->GetBool(kVykExportCameras, true);
    includes.lights = settings->GetBool(kVykExportLights, true);
    includes.bindPoses = settings->GetBool(kVykExportBindPose, true);
    return includes;
}

bool VykExportIncludes::WritesAttributeOf(const VykNode* node) const
{
    const VykNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute)
        return true;
    switch (static_cast<VykAttributeType>(attribute->GetAttributeType())) {
    case VykAttributeType::Camera:
    case VykAttributeType::CameraStereo:
        return cameras;
    case VykAttributeType::Light:
        return lights;
    default:
        return true;
    }
}

bool VykExportIncludes::LeavesOutNode(const VykNode* node) const
{
    return node && node->GetNodeAttribute() && !WritesAttributeOf(node) && node->GetChildCount() == 0 &&
           node->GetNodeAttributeCount() == 1;
}
