/*
 * Writes a scene's ambient light, fog and shadow planes as sibling fields into the block that the
 * caller has open. VykReadAmbientFogShadows reads them back by the same names.
 */
#include "vyksdk/formats/vyk/v6/VykVersion5LightSections.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

void VykWriteVersion5LightSections(VykFieldIO& io, VykScene& scene)
{
    VykGlobalLightSettings& lights = scene.GetGlobalLightSettings();
    const VykGlobalSettings* settings = scene.GetGlobalSettings();
    // The global settings' ambient colour takes precedence; the light settings' colour is used
    // only when the scene has no global settings.
    const VykColor ambient = settings ? settings->GetAmbientColor() : lights.GetAmbientColor();

    io.BeginWriteField("AmbientRenderSettings");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 101);
    const double ambientValues[4] = {ambient.GetRed(), ambient.GetGreen(), ambient.GetBlue(), 1.0};
    io.WriteDouble4Field("AmbientLightColor", ambientValues);
    io.EndWriteBlockAndField();

    io.BeginWriteField("FogOptions");
    io.BeginWriteBlock();
    // The field name is spelled "FlogEnable" in the reader too. Changing it on one side would make
    // fog read as off.
    io.WriteIntField("FlogEnable", lights.GetFogEnable() ? 1 : 0);
    io.WriteIntField("FogMode", lights.GetFogMode());
    io.WriteDoubleField("FogDensity", lights.GetFogDensity());
    io.WriteDoubleField("FogStart", lights.GetFogStart());
    io.WriteDoubleField("FogEnd", lights.GetFogEnd());
    const VykColor fog = lights.GetFogColor();
    const double fogValues[4] = {fog.GetRed(), fog.GetGreen(), fog.GetBlue(), 1.0};
    io.WriteDouble4Field("FogColor", fogValues);
    io.EndWriteBlockAndField();

    const int planes = lights.GetShadowPlaneCount();
    // Each block opened so far is closed, so returning here leaves the caller's block intact. The
    // shadow switch and intensity belong to "ShadowPlanes" and are not written either.
    if (planes <= 0)
        return;
    io.BeginWriteField("ShadowPlanes");
    io.BeginWriteBlock();
    if (!io.IsBinary()) {
        io.WriteComment("Shadow Planes Section ");
        io.WriteComment("----------------------------------------------------");
    }
    io.WriteIntField("Version", 108);
    // Null planes are counted here but skipped below: three planes with one null give a count of 3
    // and two "Plane" fields. The reader therefore also checks how many fields are present.
    io.WriteIntField("Count", planes);
    for (int i = 0; i < planes; ++i) {
        const VykShadowPlane* plane = lights.GetShadowPlane(i);
        if (!plane)
            continue;
        // A plane is seven unnamed values: three for the origin, three for the normal, one for the
        // switch. The reader takes them by position, so their order is fixed.
        io.BeginWriteField("Plane");
        for (int axis = 0; axis < 3; ++axis)
            io.WriteDouble(plane->mOrigin[axis]);
        for (int axis = 0; axis < 3; ++axis)
            io.WriteDouble(plane->mNormal[axis]);
        io.WriteInt(plane->mEnable ? 1 : 0);
        io.EndWriteField();
    }
    io.WriteIntField("UseShadow", lights.GetShadowEnable() ? 1 : 0);
    io.WriteDoubleField("ShadowIntensity", lights.GetShadowIntensity());
    io.EndWriteBlockAndField();
}
