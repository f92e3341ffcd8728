// The VYK 6 reader's geometry records: "Geometry" records (the subdivision
// fields, the property block of standalone bodies) and the mesh, NURBS and
// patch bodies inside "Model" records.
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstring>

VykNodeAttribute* VykNativeReader6::ReadInlineGeometry(const VykClassId& classId, const char* name,
                                                       VykObject* referenced)
{
    VykObject* object = mImpl->CreateOrCloneObject(classId, name, referenced);
    if (!object)
        return nullptr;
    if (mImpl->geometryRecords.ReadGeometryBody(object) == 0 || !object->IsRuntime(VykNodeAttribute::ClassId)) {
        object->Destroy();
        return nullptr;
    }
    return static_cast<VykNodeAttribute*>(object);
}

void VykNativeReader6::ReadGeometryRecord(VykDocument* document, const char* subtype, const char* name,
                                          const char* fullName, VykObject* referenced)
{
    VykNativeReader7Impl& impl = *mImpl;
    VykFieldIO& io = *mFieldIO;
    if (std::strcmp(subtype, "Subdiv") == 0) {
        VykObject* object = impl.CreateOrCloneObject(VykSubDiv::ClassId, name, referenced);
        if (!object || !object->GetClassId().Is(VykSubDiv::ClassId)) {
            if (object)
                object->Destroy();
            return;
        }
        auto* subdiv = static_cast<VykSubDiv*>(object);
        io.ReadIntField("GeometryVersion", 0);
        // Without a level count the subdivision is kept without levels.
        const int32_t levels = io.ReadIntField("LevelCount", 0);
        if (levels > 0 && levels <= 64)
            subdiv->InitSubdivLevel(levels, 0, 3);
        subdiv->SetCurrentLevel(io.ReadIntField("CurrentLevel", 0));
        subdiv->SetSmoothness(io.ReadIntField("Smoothness", 0));
        Store(fullName, subdiv);
        document->GetRootProperty().ConnectSrcObject(subdiv);
        return;
    }
    const int64_t id = --mNextLocalId;
    impl.ReadObject(document, "Geometry", subtype, name, id, referenced);
    VykObject* object = impl.FindObjectById(id);
    if (!object)
        return;
    // The bodies that leave it out still have the property block the writer
    // put ahead of them.
    if (object->GetClassId().Is(VykMesh::ClassId) || object->GetClassId().Is(VykNurbs::ClassId) ||
        object->GetClassId().Is(VykPatch::ClassId) || object->GetClassId().Is(VykTrimNurbsSurface::ClassId))
        ReadProperties(object);
    Store(fullName, object);
}
