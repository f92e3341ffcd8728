// The deformer records of a VYK read: skins, clusters, blend-shape channels,
// the relation table of geometry weighted maps, and clusters kept as "Link"
// fields inside older geometry records.
#include "vyksdk/formats/vyk/v7/VykDeformerRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_reader7_deformers_detail {

// Case is ignored, and a text other than these two gives 0, the same mode ReadClusterBody sets for
// a record without a "Mode" field.
int LinkModeOf(const char* text)
{
    if (VykCompareNoCase(text, "Additive") == 0)
        return 1;
    if (VykCompareNoCase(text, "Total1") == 0)
        return 2;
    return 0;
}

} // namespace vyk_native_reader7_deformers_detail

// Returns false and leaves the matrix as it was when the field is missing, so callers can tell an
// absent matrix from one that was read.
bool VykDeformerRecordReader::ReadMatrixField(const char* field, VykAffineMatrix& matrix)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance(field, 0))
        return false;
    double values[16];
    VykReadDoubleListInto(io, 16, values);
    // The values stand row by row: value 7 goes to row 1, column 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = values[r * 4 + c];
    io.EndReadField();
    return true;
}

// The accuracy is read for any version, the skinning type from 101 on, and the point indices and
// blend weights only for the type "Blend". Fields that are absent do not make the read fail.
bool VykDeformerRecordReader::ReadDeformerSkin(VykSkin* skin, int32_t version)
{
    using namespace vyk_native_reader7_deformers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (io.GetFieldInstanceCount("Link_DeformAcuracy") > 0)
        skin->SetDeformAccuracy(io.ReadDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy()));
    if (version < 101)
        return true;
    // Without the field, or with a text not known here, the type is set to 0.
    int type = 0;
    if (io.GetFieldInstanceCount("SkinningType") > 0) {
        const char* text = io.ReadStringField("SkinningType", "");
        type = VykCompareNoCase(text, "Linear") == 0           ? 1
               : VykCompareNoCase(text, "DualQuaternion") == 0 ? 2
               : VykCompareNoCase(text, "Blend") == 0          ? 3
                                                                 : 0;
    }
    skin->SetSkinningType(type);
    // The type is tested first, so "Indexes" is begun only when its values will be read and the
    // field ended.
    if (type != 3 || !io.BeginReadFieldInstance("Indexes", 0))
        return true;
    int32_t count = 0;
    const int32_t* indices = VykReadIntList(io, &count);
    // An unreadable list becomes an empty one, so that the copy below never runs from a null
    // pointer.
    if (!indices || count < 0)
        count = 0;
    if (skin->SetControlPointIndicesCount(count) && count > 0)
        std::copy(indices, indices + count, skin->GetControlPointIndices());
    io.EndReadField();
    // The number of weights comes from "Indexes", not from this field, so the indices must be read
    // first.
    if (count > 0 && io.BeginReadFieldInstance("BlendWeights", 0)) {
        VykReadDoubleListInto(io, count, skin->GetControlPointBlendWeights());
        io.EndReadField();
    }
    return true;
}

// Serves two layouts. With plainValues, the indices and weights are single values standing in the
// field, as ReadLink needs for "Link" records; otherwise they are read as lists, for
// ReadDeformerCluster. The mode, user data and matrices are read alike for both.
void VykDeformerRecordReader::ReadClusterBody(VykCluster* cluster, bool plainValues)
{
    using namespace vyk_native_reader7_deformers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // Set first, so that a cluster whose record has no "Mode" does not keep an earlier mode.
    cluster->SetLinkMode(0);
    if (io.GetFieldInstanceCount("Mode") > 0)
        cluster->SetLinkMode(LinkModeOf(io.ReadStringField("Mode", "")));
    if (io.BeginReadFieldInstance("UserData", 0)) {
        const VykString id = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString data = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        cluster->SetUserData(id.Buffer(), data.Buffer());
        io.EndReadField();
    }
    int32_t count = 0;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        if (plainValues) {
            // Only the values present: the count is never taken on trust.
            count = std::max(0, io.GetRemainingValueCount());
            cluster->SetControlPointIWCount(count);
            int* indices = cluster->GetControlPointIndices();
            for (int32_t i = 0; i < count && indices; ++i)
                indices[i] = io.ReadInt();
        } else {
            const int32_t* indices = VykReadIntList(io, &count);
            if (!indices || count < 0)
                count = 0;
            // Sets the size of both the index and the weight array, so it has to come before
            // anything is copied into them.
            cluster->SetControlPointIWCount(count);
            if (count > 0 && cluster->GetControlPointIndices())
                std::copy(indices, indices + count, cluster->GetControlPointIndices());
        }
        io.EndReadField();
    }
    // The weights are written count long into the cluster's own array, so the cluster must really
    // hold that many points; without this test a failed resize would let them run past its end.
    if (count > 0 && cluster->GetControlPointIndicesCount() == count && io.BeginReadFieldInstance("Weights", 0)) {
        double* weights = cluster->GetControlPointWeights();
        if (plainValues) {
            // Missing weights become 0.0: with 5 indices and 3 weights, the last two points get
            // 0.0. Weights beyond the number of indices are not read.
            const int32_t present = std::min(count, io.GetRemainingValueCount());
            for (int32_t i = 0; i < count && weights; ++i)
                weights[i] = i < present ? io.ReadDouble() : 0.0;
        } else {
            VykReadDoubleListInto(io, count, weights);
        }
        io.EndReadField();
    }
    VykAffineMatrix transform;
    VykAffineMatrix link;
    ReadMatrixField("Transform", transform);
    ReadMatrixField("TransformLink", link);
    // The link matrix must be read by now, as the products below use it. "Transform" is taken
    // relative to the link, so the cluster gets link * transform, and the associate model's matrix
    // is treated the same way. The order of the factors matters. "TransformParent" is set as it
    // stands.
    cluster->SetTransformLinkMatrix(link);
    cluster->SetTransformMatrix(link * transform);
    if (io.BeginReadFieldInstance("AssociateModel", 0)) {
        // Just the plain layout takes the model's name from the field's own value, and it is read
        // before the block is begun.
        if (plainValues && io.GetRemainingValueCount() > 0)
            cluster->SetAssociateModelName(io.ReadString());
        if (io.BeginReadBlock()) {
            VykAffineMatrix associate;
            if (ReadMatrixField("Transform", associate))
                cluster->SetTransformAssociateModelMatrix(link * associate);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    VykAffineMatrix parent;
    if (ReadMatrixField("TransformParent", parent))
        cluster->SetTransformParentMatrix(parent);
}

bool VykDeformerRecordReader::ReadDeformerCluster(VykCluster* cluster)
{
    ReadClusterBody(cluster, false);
    return true;
}

// Without a "FullWeights" field the channel keeps the weights it has; an empty list sets their
// count to 0.
bool VykDeformerRecordReader::ReadBlendShapeChannel(VykBlendShapeChannel* channel)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance("FullWeights", 0))
        return true;
    int32_t count = 0;
    const double* values = VykReadDoubleList(io, &count);
    if (!values || count < 0)
        count = 0;
    if (channel->SetFullWeightCount(count) && count > 0)
        std::copy(values, values + count, channel->GetTargetShapeFullWeights());
    io.EndReadField();
    return true;
}

// Each "IndexMapping" row holds a source index, a number of relations and then pairs of
// destination index and weight, which are added to one mapping that is handed to the map at the
// end.
bool VykDeformerRecordReader::ReadGeometryWeightedMap(VykGeometryWeightedMap* map)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t sources = io.ReadIntField("SourceCount", 0);
    const int32_t destinations = io.ReadIntField("DestinationCount", 0);
    const int32_t rows = io.GetFieldInstanceCount("IndexMapping");
    // The mapping keeps the counts as numbers and lists only for the elements
    // the file relates, so large counts over few relations cost little.
    if (sources <= 0 || destinations <= 0 || sources > (1 << 26) || destinations > (1 << 26))
        return true;
    // Both counts lie between 1 and 67108864 here. With counts outside that range the map is left
    // as it was.
    VykWeightedMapping mapping(sources, destinations);
    for (int32_t r = 0; r < rows; ++r) {
        if (!io.BeginReadFieldInstance("IndexMapping", r))
            continue;
        const int32_t source = io.GetRemainingValueCount() > 0 ? io.ReadInt() : -1;
        const int32_t relations = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
        // The number of relations in the file is only an upper limit: 3 relations with 5 values
        // left give two pairs, and the single value that remains is ignored.
        for (int32_t i = 0; i < relations && io.GetRemainingValueCount() >= 2; ++i) {
            const int32_t destination = io.ReadInt();
            const double weight = io.ReadDouble();
            // Tested after both values are taken, so a pair with an index out of range is dropped
            // alone and the next pair is still read from its start.
            if (source >= 0 && source < sources && destination >= 0 && destination < destinations)
                mapping.Add(source, destination, weight);
        }
        io.EndReadField();
    }
    map->SetValues(&mapping);
    return true;
}

// Does nothing without a manager to create clusters, for a base that is not a VykGeometry, or when
// the import option for links is off. The class test is what makes the cast below valid.
void VykDeformerRecordReader::ReadGeometryLinks(VykGeometryBase* base)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!mRecords.manager || !base->GetClassId().Is(VykGeometry::ClassId) ||
        !mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Link", true))
        return;
    VykReadGeometryLinkFields(io, mRecords.manager, static_cast<VykGeometry*>(base),
                              [this](VykCluster* cluster) { ReadLink(cluster); });
}

// Makes one cluster per "Link" field and gathers them in a single skin: three fields give one skin
// with three clusters. The callback reads the cluster while its field is open and must leave that
// field for this function to end.
void VykReadGeometryLinkFields(VykFieldIO& io, VykManager* manager, VykGeometry* geometry,
                               const std::function<void(VykCluster*)>& readLink)
{
    const int32_t links = io.GetFieldInstanceCount("Link");
    VykSkin* skin = nullptr;
    for (int32_t l = 0; l < links; ++l) {
        if (!io.BeginReadFieldInstance("Link", l))
            continue;
        VykCluster* cluster = VykCluster::Create(manager, "");
        if (!cluster) {
            io.EndReadField();
            continue;
        }
        readLink(cluster);
        io.EndReadField();
        // The skin is looked for only once a cluster exists, so a geometry without links gets no
        // empty skin. The geometry's first skin is used when it has one.
        if (!skin) {
            skin = geometry->GetDeformerCount(1) > 0 ? static_cast<VykSkin*>(geometry->GetDeformer(0, 1)) : nullptr;
            if (!skin) {
                skin = VykSkin::Create(manager, "");
                if (skin)
                    geometry->AddDeformer(skin);
            }
        }
        // A cluster that no skin takes would stay behind unconnected, so it is destroyed.
        if (!skin || !skin->AddCluster(cluster))
            cluster->Destroy();
    }
}

// The link's name is a value of the "Link" field itself and is read before its block is begun.
// Without a block the cluster has its name but no points or matrices from the file.
bool VykDeformerRecordReader::ReadLink(VykCluster* cluster)
{
    VykFieldIO& io = *mRecords.fieldIO;
    cluster->SetLinkName(io.GetRemainingValueCount() > 0 ? io.ReadString() : "");
    if (io.BeginReadBlock()) {
        ReadClusterBody(cluster, true);
        io.EndReadBlock();
    }
    return true;
}
