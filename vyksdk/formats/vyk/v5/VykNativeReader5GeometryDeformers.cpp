// The VYK 5 reader's new-layout deformer objects: skins and clusters, joined
// to their geometries and link nodes by the connections section.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/document/VykScene.h"

bool VykNativeReader5::ReadDeformerObject(VykScene* scene, const char* subtype, const char* name,
                                          const char* fullName)
{
    const VykString kind(subtype ? subtype : "");
    VykObject* object = nullptr;
    if (kind == "Skin") {
        VykSkin* skin = VykSkin::Create(scene, name);
        if (skin && ReadDeformerSkin(skin))
            object = skin;
    } else if (kind == "Cluster") {
        VykCluster* cluster = VykCluster::Create(scene, name);
        if (cluster && ReadCluster(cluster))
            object = cluster;
    } else {
        return false;
    }
    if (object)
        mObjects.emplace(fullName, object);
    return true;
}

bool VykNativeReader5::ReadDeformerSkin(VykSkin* skin)
{
    VykFieldIO& io = *mFieldIO;
    io.ReadIntField("Version", 100);
    skin->SetMultiLayer(io.ReadIntField("MultiLayer", 0) != 0);
    ReadProperties(skin);
    if (io.GetFieldInstanceCount("Link_DeformAcuracy") > 0)
        skin->SetDeformAccuracy(io.ReadDoubleField("Link_DeformAcuracy", 50.0));
    return true;
}

bool VykNativeReader5::ReadCluster(VykCluster* cluster)
{
    VykFieldIO& io = *mFieldIO;
    io.ReadIntField("Version", 100);
    cluster->SetMultiLayer(io.ReadIntField("MultiLayer", 0) != 0);
    ReadProperties(cluster);
    // The fields of a link from "Mode" on: the link node and associate model
    // come through the connections.
    mImpl->deformerRecords.ReadClusterBody(cluster, true);
    return true;
}
