/*
 * Writes groups of fields into whatever block the caller has open, reading the scene objects
 * through const references. Single values use the one-call field writers; a field of several
 * values is opened, filled in a fixed order and closed again, and each opening needs its matching
 * end call.
 */
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/formats/vyk/common/VykFrameRateText.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/materials/VykTexture.h"

void VykWriteTimeSettingFields(VykFieldIO& io, const VykGlobalSettings& settings)
{
    io.WriteStringField("FrameRate", VykFrameRateTextOf(settings).Buffer());
    io.WriteIntField("TimeFormat", settings.GetTimeProtocol());
    io.WriteIntField("SnapOnFrames", settings.GetSnapOnFrameMode());
    io.WriteIntField("ReferenceTimeIndex", settings.GetCurrentTimeMarker());
    // Markers go out in index order from 0, so the n-th record is the marker with index n.
    for (int i = 0; i < settings.GetTimeMarkerCount(); ++i) {
        const VykTimeMarker marker = settings.GetTimeMarker(i);
        io.BeginWriteField("TimeMarker");
        io.WriteString(marker.mName.Buffer());
        // The marker's name is the field's own value; its time and loop flag go into a nested
        // block, which is closed together with the field.
        io.BeginWriteBlock();
        io.WriteTimeField("Time", marker.mTime);
        io.WriteIntField("Loop", marker.mLoop ? 1 : 0);
        io.EndWriteBlockAndField();
    }
}

void VykWriteClusterModeFields(VykFieldIO& io, const VykCluster& cluster)
{
    // A link mode other than 1 or 2 writes no "Mode" at all, whereas "UserData" is written in
    // every case, ID first.
    if (cluster.GetLinkMode() == 1)
        io.WriteStringField("Mode", "Additive");
    else if (cluster.GetLinkMode() == 2)
        io.WriteStringField("Mode", "Total1");
    io.BeginWriteField("UserData");
    io.WriteString(cluster.GetUserDataID());
    io.WriteString(cluster.GetUserData());
    io.EndWriteField();
}

void VykWritePatchDisplayFields(VykFieldIO& io, const VykPatch& patch)
{
    io.WriteIntField("PatchVersion", 100);
    io.BeginWriteField("SurfaceDisplay");
    io.WriteInt(patch.GetSurfaceMode());
    io.WriteInt(patch.GetUStep());
    io.WriteInt(patch.GetVStep());
    io.EndWriteField();
}

void VykWritePatchExtentFields(VykFieldIO& io, const VykPatch& patch)
{
    // Writes one field holding two integers, the first argument before the second.
    const auto pair = [&](const char* field, int u, int v) {
        io.BeginWriteField(field);
        io.WriteInt(u);
        io.WriteInt(v);
        io.EndWriteField();
    };
    pair("Dimensions", patch.GetUCount(), patch.GetVCount());
    pair("Step", patch.GetUStep(), patch.GetVStep());
    pair("Closed", patch.GetUClosed(), patch.GetVClosed());
    // For the capped fields the two values are the bottom and top of a single direction, not a U
    // and a V value.
    pair("UCapped", patch.GetUCappedBottom(), patch.GetUCappedTop());
    pair("VCapped", patch.GetVCappedBottom(), patch.GetVCappedTop());
}

void VykWriteCroppingField(VykFieldIO& io, const VykTexture& texture)
{
    // The four numbers carry no labels, so their order alone tells the sides apart.
    io.BeginWriteField("Cropping");
    io.WriteInt(texture.GetCroppingLeft());
    io.WriteInt(texture.GetCroppingRight());
    io.WriteInt(texture.GetCroppingTop());
    io.WriteInt(texture.GetCroppingBottom());
    io.EndWriteField();
}
