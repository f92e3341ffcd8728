// The deformer records of a VYK write: skins, clusters with their four matrices,
// vertex-cache deformers, blend shapes, blend-shape channels, and geometry
// weighted maps with their relation table.
#include "vyksdk/formats/vyk/v7/VykDeformerRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>

namespace vyk_native_writer7_deformers_detail {

// The 16 values go out row by row: element [r][c] lands at index r * 4 + c, so [3][0] is the
// thirteenth value in the field. The field must keep all sixteen even when they are zero, because
// the list has a fixed length.
void WriteMatrixField(VykFieldIO& io, const char* field, const VykAffineMatrix& matrix)
{
    double values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[r * 4 + c] = matrix[r][c];
    io.BeginWriteField(field);
    VykWriteDoubleList(io, 16, values);
    io.EndWriteField();
}

} // namespace vyk_native_writer7_deformers_detail

// Every deformer record starts here, so the order of header, block, "Version" and properties is
// the same for all classes. The record's field and block are still open on return, and the caller
// must close both with EndWriteBlockAndField once its body is written. A null type name becomes an
// empty subtype.
void VykDeformerRecordWriter::BeginDeformerRecord(VykObject* object, int32_t version)
{
    const char* subtype = object->GetTypeName();
    mRecords.WriteObjectHeader(object, "Deformer", subtype ? subtype : "");
    mRecords.fieldIO->BeginWriteBlock();
    mRecords.fieldIO->WriteIntField("Version", version);
    mRecords.WriteObjectProperties(object);
}

// The version comes from the layout, unlike the fixed 100 of the other deformer records. The
// accuracy field is written for every target; the skinning type and the blend data depend on the
// target format.
void VykDeformerRecordWriter::WriteSkin(VykSkin* skin)
{
    VykFieldIO& io = *mRecords.fieldIO;
    BeginDeformerRecord(skin, mRecords.layout.SkinVersion());
    io.WriteDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy());
    // Targets numbered 201100 or lower get a record that ends after the accuracy, with neither a
    // skinning type nor blend indices.
    if (mRecords.TargetFormatNumber() > 201100) {
        static const char* const kTypes[] = {nullptr, "Linear", "DualQuaternion", "Blend"};
        const int type = skin->GetSkinningType();
        // The type is a direct index into kTypes, so the range test also guards the array access.
        // Type 2 writes "DualQuaternion"; type 0, whose entry is null, and values above 3 write no
        // field.
        if (type >= 1 && type <= 3)
            io.WriteStringField("SkinningType", kTypes[type]);
        const int count = skin->GetControlPointIndicesCount();
        if (count > 0) {
            io.BeginWriteField("Indexes");
            VykWriteIntList(io, count, skin->GetControlPointIndices());
            io.EndWriteField();
            // Blend weights pair with the indices by position and share their count, so they are
            // written just for type 3 and inside the count test. Other types can still write
            // "Indexes" alone.
            if (type == 3) {
                io.BeginWriteField("BlendWeights");
                VykWriteDoubleList(io, count, skin->GetControlPointBlendWeights());
                io.EndWriteField();
            }
        }
    }
    io.EndWriteBlockAndField();
}

// Transforms are stored relative to the link matrix: each is multiplied on the left by the link's
// inverse, and a reader gets it back by multiplying with "TransformLink". With a link that moves
// 10 along X and a transform that moves 12, the file holds a move of 2, and 10 + 2 gives 12 again.
void VykDeformerRecordWriter::WriteCluster(VykCluster* cluster)
{
    using namespace vyk_native_writer7_deformers_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    BeginDeformerRecord(cluster, 100);
    VykWriteClusterModeFields(io, *cluster);
    const int count = cluster->GetControlPointIndicesCount();
    // Indices and weights are parallel lists of one length. An empty cluster writes neither field,
    // but its matrices still follow.
    if (count > 0) {
        io.BeginWriteField("Indexes");
        VykWriteIntList(io, count, cluster->GetControlPointIndices());
        io.EndWriteField();
        io.BeginWriteField("Weights");
        VykWriteDoubleList(io, count, cluster->GetControlPointWeights());
        io.EndWriteField();
    }
    const VykAffineMatrix link = cluster->GetTransformLinkMatrix();
    const VykAffineMatrix linkInverse = link.Inverse();
    // The inverse must stay on the left. Matrix products do not commute, so swapping the operands
    // would store a transform that the link matrix no longer undoes.
    WriteMatrixField(io, "Transform", linkInverse * cluster->GetTransformMatrix());
    WriteMatrixField(io, "TransformLink", link);
    // The associate matrix matters just when a node is connected to the reference property. The
    // node itself is not written here; its presence decides whether the "AssociateModel" block
    // exists.
    VykObject* associate = cluster->SrcModelReference.IsValid()
                               ? cluster->SrcModelReference.GetSrcObjectByCriteria(
                                     VykCriteria::ObjectType(VykNode::ClassId), 0)
                               : nullptr;
    if (associate) {
        io.BeginWriteField("AssociateModel");
        io.BeginWriteBlock();
        WriteMatrixField(io, "Transform", linkInverse * cluster->GetTransformAssociateModelMatrix());
        io.EndWriteBlockAndField();
    }
    // The parent transform is written as it is, without the link inverse, and just when the
    // cluster has it marked as set.
    if (cluster->mIsTransformParentSet)
        WriteMatrixField(io, "TransformParent", cluster->GetTransformParentMatrix());
    io.EndWriteBlockAndField();
}

// The deform percentage is read through the property of that name, and the full weights come from
// the channel's own array.
void VykDeformerRecordWriter::WriteBlendShapeChannel(VykBlendShapeChannel* channel)
{
    VykFieldIO& io = *mRecords.fieldIO;
    BeginDeformerRecord(channel, 100);
    io.WriteDoubleField("DeformPercent", channel->FindProperty("DeformPercent").GetDouble());
    const int targets = channel->GetTargetShapeCount();
    // The list is cut to the shorter of the two counts, so the write stays within the weight
    // array: three target shapes with two full weights give two values. Without shapes or without
    // an array the field is left out.
    if (targets > 0 && channel->GetTargetShapeFullWeights()) {
        io.BeginWriteField("FullWeights");
        VykWriteDoubleList(io, std::min(targets, channel->GetFullWeightCount()), channel->GetTargetShapeFullWeights());
        io.EndWriteField();
    }
    io.EndWriteBlockAndField();
}

// Deformers go out class by class: skins, clusters, vertex caches, blend shapes, channels, then
// the remaining classes. The result is true in every case, so a caller has to look elsewhere for a
// write error or a cancellation.
bool VykDeformerRecordWriter::WriteDeformers(VykDocument* root)
{
    // The class is tested again on each object that ForEachSavable delivers, which makes the
    // static_casts in the callbacks below valid.
    const auto each = [&](const VykClassId& classId, auto&& write) {
        mRecords.ForEachSavable(root, classId, [&](VykObject* object) {
            if (object->GetClassId().Is(classId))
                write(object);
        });
    };
    each(VykSkin::ClassId, [&](VykObject* object) { WriteSkin(static_cast<VykSkin*>(object)); });
    each(VykCluster::ClassId, [&](VykObject* object) { WriteCluster(static_cast<VykCluster*>(object)); });
    // These two classes have no body fields of their own here. Their records hold the version and
    // the properties and are closed at once.
    for (const VykClassId* classId : {&VykVertexCacheDeformer::ClassId, &VykBlendShape::ClassId}) {
        each(*classId, [&](VykObject* object) {
            BeginDeformerRecord(object, 100);
            mRecords.fieldIO->EndWriteBlockAndField();
        });
    }
    each(VykBlendShapeChannel::ClassId,
         [&](VykObject* object) { WriteBlendShapeChannel(static_cast<VykBlendShapeChannel*>(object)); });
    // Deformers of other classes keep their properties.
    for (const VykClassId* base : {&VykDeformer::ClassId, &VykSubDeformer::ClassId}) {
        // This pass asks for the base classes, so it can also meet objects that the passes above
        // have already written. They are skipped by class; otherwise they would get a second
        // record.
        each(*base, [&](VykObject* object) {
            const VykClassId classId = object->GetClassId();
            for (const VykClassId* known : {&VykSkin::ClassId, &VykCluster::ClassId, &VykVertexCacheDeformer::ClassId,
                                            &VykBlendShape::ClassId, &VykBlendShapeChannel::ClassId}) {
                if (classId.Is(*known))
                    return;
            }
            // The record name comes from the runtime class, which can be more specific than the
            // built-in one. A null or empty name falls back to "Deformer".
            const char* record = object->GetRuntimeClassId().GetFileTypeName(true);
            const char* subtype = object->GetTypeName();
            mRecords.WriteSimpleRecord(object, record && *record ? record : "Deformer", subtype ? subtype : "",
                                       "Version", 100);
        });
    }
    return true;
}

// Each map becomes a table keyed by source element: in the mapping, set 0 holds the sources and
// set 1 the destinations. The maps are collected into a list before the first one is written.
bool VykDeformerRecordWriter::WriteGeometryWeightedMaps(VykDocument* root)
{
    VykFieldIO& io = *mRecords.fieldIO;
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykGeometryWeightedMap::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain,
                            nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        // Cancellation is checked between records, so a record that has been started is also
        // closed. The function still returns true.
        if (mRecords.cancelled)
            break;
        auto* map = static_cast<VykGeometryWeightedMap*>(entry.object);
        const char* subtype = map->GetTypeName();
        mRecords.WriteObjectHeader(map, "GeometryWeightedMap", subtype ? subtype : "");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        const VykWeightedMapping* mapping = map->GetValues();
        // A map without a mapping gets both counts as 0. The loop below then runs zero times,
        // which keeps it from using the null mapping.
        const int32_t sources = mapping ? mapping->GetElementCount(0) : 0;
        io.WriteIntField("SourceCount", sources);
        io.WriteIntField("DestinationCount", mapping ? mapping->GetElementCount(1) : 0);
        for (int32_t i = 0; i < sources; ++i) {
            const int32_t relations = mapping->GetRelationCount(0, i);
            // Sources without relations get no "IndexMapping" field but still count in
            // "SourceCount". Each field therefore has to carry its own source index.
            if (relations <= 0)
                continue;
            // One field holds the source index, the relation count, then an index and weight pair
            // per relation. Source 4 related to 7 with 0.25 and to 9 with 0.75 gives 4, 2, 7,
            // 0.25, 9, 0.75.
            io.BeginWriteField("IndexMapping");
            io.WriteInt(i);
            io.WriteInt(relations);
            for (int32_t r = 0; r < relations; ++r) {
                const VykWeightedMapping::Relation& relation = mapping->GetRelation(0, i, r);
                io.WriteInt(relation.index);
                io.WriteDouble(relation.weight);
            }
            io.EndWriteField();
        }
        io.EndWriteBlockAndField();
    }
    return true;
}
