// The VYK 5 reader's geometry includes of the old layout: the materials,
// textures, skin links and blend-shape targets kept inside a geometry's
// "Model" block, and its "GeometryLayer" records of layered texturing.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykShapeNormalOffsets.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_reader5_includes_detail {

// Must equal the constant of the same name used for the mesh fields: textures added here under
// this channel are looked up there again.
constexpr int kDiffuseChannel = 14;

// Cuts everything up to and including the first "::", so "Model::Arm" gives "Arm"; a name without
// it is returned whole and null gives an empty string. The result points into the argument, so it
// has to be copied before that text goes away.
const char* StripPrefix(const char* name)
{
    const char* cut = name ? std::strstr(name, "::") : nullptr;
    return cut ? cut + 2 : (name ? name : "");
}

// A matrix of 16 values row by row; the identity without the field, zeros
// for values the field lacks.
bool ReadLinkMatrix(VykFieldIO& io, const char* field, VykAffineMatrix& matrix)
{
    if (!io.BeginReadFieldInstance(field, 0))
        return false;
    // Value r * 4 + c goes to row r and column c: the value at position 6 lands in row 1, column
    // 2. A field with 12 values leaves the last row all zeros.
    const std::vector<double> values = VykReadDoubleValues(io);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = static_cast<size_t>(r * 4 + c) < values.size() ? values[static_cast<size_t>(r * 4 + c)] : 0.0;
    io.EndReadField();
    return true;
}

// Type 4 is the only one cast to VykMesh here; other geometries have no polygons to count and give
// 0.
int PolygonCountOf(VykGeometry* geometry)
{
    return geometry->GetAttributeType() == 4 ? static_cast<VykMesh*>(geometry)->GetPolygonCount() : 0;
}

} // namespace vyk_native_reader5_includes_detail

// The order matters: the textures are read before the GeometryLayer records, because a record
// names its textures by position in mGeometryTextures. The results of the single steps are not
// passed on, so the caller has to look at the status to notice a corrupt file.
bool VykNativeReader5::ReadGeometryIncludes(VykGeometry* geometry)
{
    using namespace vyk_native_reader5_includes_detail;
    if (mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Material", true))
        ReadIncludedMaterials(geometry);
    if (mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Texture", true))
        ReadIncludedTextures();
    ReadLinks(geometry);
    ReadShapes(geometry);
    const bool layered = mFieldIO->GetFieldInstanceCount("GeometryLayer") > 0;
    ReadGeometryLayers(geometry);
    // Without GeometryLayer records nothing else has assigned the textures yet, so a mesh gets
    // them all on layer 0, in list order. With records, each record adds the textures it names to
    // its own layer.
    if (!layered && !mGeometryTextures.empty() && geometry->GetAttributeType() == 4) {
        for (VykFileTexture* texture : mGeometryTextures)
            geometry->AddTexture(texture, 0, kDiffuseChannel);
    }
    return true;
}

void VykNativeReader5::AttachGeometryTextures(VykNode* node, VykGeometry* geometry)
{
    using namespace vyk_native_reader5_includes_detail;
    if (mGeometryTextures.empty())
        return;
    // The node holds the geometry's textures in file order, each texture
    // equal to an earlier one (a texture written once per layer) standing for
    // that one, and the texture elements index them there, as the scene's
    // passes after reading expect.
    std::vector<VykFileTexture*> held;
    // Finds a texture among the held ones by pointer, or by content if it is a file texture. Null
    // and unknown textures give -1.
    const auto heldPosition = [&held](VykTexture* texture) {
        for (size_t h = 0; texture && h < held.size(); ++h) {
            if (held[h] == texture || (texture->GetClassId().Is(VykFileTexture::ClassId) &&
                                       *held[h] == *static_cast<VykFileTexture*>(texture)))
                return static_cast<int>(h);
        }
        return -1;
    };
    // For the textures A, B and a copy of A, only A and B are held, and the copy resolves to
    // position 0. The connection tests keep a texture from being connected a second time to the
    // node or the scene.
    for (VykFileTexture* texture : mGeometryTextures) {
        if (heldPosition(texture) >= 0)
            continue;
        held.push_back(texture);
        if (!node->GetRootProperty().IsConnectedSrcObject(texture))
            node->GetRootProperty().ConnectSrcObject(texture);
        if (mImpl->scene && !mImpl->scene->GetRootProperty().IsConnectedSrcObject(texture))
            mImpl->scene->GetRootProperty().ConnectSrcObject(texture);
    }
    // Needs the complete held list, so it runs after the loop above.
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayerElementTexture* element = geometry->GetLayer(l)->GetTextures(kDiffuseChannel);
        if (!element || !element->IsIndexed())
            continue;
        VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
        VykLayerElementArrayTemplate<int>& index = element->GetIndexArray();
        for (int i = 0; i < index.GetCount(); ++i) {
            const int position = index.GetAt(i);
            // Turns a position in the direct array into one in the held list: if the direct array
            // is B, copy of A and the held list is A, B, index 1 becomes 0. Positions outside the
            // direct array become -1. The index no longer addresses the direct array afterwards,
            // so a second run over the same geometry would translate the numbers again.
            index.SetAt(i, position >= 0 && position < direct.GetCount() ? heldPosition(direct.GetAt(position)) : -1);
        }
    }
}

// Serves both layouts. With the Link option off it reads nothing and still reports success.
bool VykNativeReader5::ReadLinks(VykGeometry* geometry)
{
    using namespace vyk_native_reader5_includes_detail;
    VykFieldIO& io = *mFieldIO;
    if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Link", true))
        return true;
    // The callback runs ReadLink for a cluster while its link field is the current one, which
    // ReadLink needs to read the name and enter the block.
    VykReadGeometryLinkFields(io, mManager, geometry, [this](VykCluster* cluster) { ReadLink(cluster); });
    return true;
}

// Fills one cluster from the current link field. Link node and associate model are known only by
// name at this point, so they are queued in mNamedClusters and LinkClusters joins them later.
bool VykNativeReader5::ReadLink(VykCluster* cluster)
{
    using namespace vyk_native_reader5_includes_detail;
    VykFieldIO& io = *mFieldIO;
    NamedCluster named{cluster, StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadString() : ""), {}};
    cluster->SetLinkName(named.link.c_str());
    // A link without a block has just a name. It is queued all the same, so that it still gets its
    // node.
    if (!io.BeginReadBlock()) {
        mNamedClusters.push_back(named);
        return true;
    }
    // Mode 0 stands unless the word is Additive (1) or Total1 (2), compared without regard to
    // case.
    cluster->SetLinkMode(0);
    const VykString mode = io.ReadStringField("Mode", "");
    if (VykCompareNoCase(mode.Buffer(), "Additive") == 0)
        cluster->SetLinkMode(1);
    else if (VykCompareNoCase(mode.Buffer(), "Total1") == 0)
        cluster->SetLinkMode(2);
    if (io.BeginReadFieldInstance("UserData", 0)) {
        const VykString id = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString data = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        cluster->SetUserData(id.Buffer(), data.Buffer());
        io.EndReadField();
    }
    int count = 0;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        const std::vector<int32_t> indices = VykReadIntValues(io);
        count = static_cast<int>(indices.size());
        // The count is set before the arrays are fetched, since both the indices and the weights
        // below are written into arrays of this size.
        cluster->SetControlPointIWCount(count);
        int* out = cluster->GetControlPointIndices();
        for (int i = 0; out && i < count; ++i)
            out[i] = indices[static_cast<size_t>(i)];
        io.EndReadField();
    }
    // Weights pair with the indices by position, so without indices they are not read. For 4
    // indices and 3 weights the last weight is 0; surplus weights are ignored.
    if (count > 0 && io.BeginReadFieldInstance("Weights", 0)) {
        const std::vector<double> weights = VykReadDoubleValues(io);
        double* out = cluster->GetControlPointWeights();
        for (int i = 0; out && i < count; ++i)
            out[i] = static_cast<size_t>(i) < weights.size() ? weights[static_cast<size_t>(i)] : 0.0;
        io.EndReadField();
    }
    VykAffineMatrix transform;
    VykAffineMatrix link;
    ReadLinkMatrix(io, "Transform", transform);
    ReadLinkMatrix(io, "TransformLink", link);
    cluster->SetTransformLinkMatrix(link);
    // The cluster gets the product of both matrices, so both fields are read before either is set.
    // If Transform is missing, its identity leaves the link matrix as the result.
    cluster->SetTransformMatrix(link * transform);
    if (io.BeginReadFieldInstance("AssociateModel", 0)) {
        if (io.GetRemainingValueCount() > 0)
            named.associate = StripPrefix(io.ReadString());
        cluster->SetAssociateModelName(named.associate.c_str());
        if (io.BeginReadBlock()) {
            VykAffineMatrix associate;
            // Also multiplied by the link matrix read above. Without the field no associate matrix
            // is set.
            if (ReadLinkMatrix(io, "Transform", associate))
                cluster->SetTransformAssociateModelMatrix(link * associate);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    VykAffineMatrix parent;
    if (ReadLinkMatrix(io, "TransformParent", parent))
        cluster->SetTransformParentMatrix(parent);
    io.EndReadBlock();
    // Queued last, when the associate name is known, because the list takes a copy.
    mNamedClusters.push_back(named);
    return true;
}

// Joins the queued clusters to their nodes by name. It has to run once the models are in mModels
// and while the queued clusters still exist; a name that is not found leaves that link unset.
void VykNativeReader5::LinkClusters()
{
    for (const NamedCluster& named : mNamedClusters) {
        const auto link = mModels.find(named.link);
        if (link != mModels.end())
            named.cluster->SetLink(link->second);
        // An empty associate name is not looked up, so it cannot match a model with an empty name.
        const auto associate = named.associate.empty() ? mModels.end() : mModels.find(named.associate);
        if (associate != mModels.end()) {
            // The matrix is fetched before and written back after SetAssociateModel, so the value
            // read in ReadLink holds whatever that call does to it.
            const VykAffineMatrix matrix = named.cluster->GetTransformAssociateModelMatrix();
            named.cluster->SetAssociateModel(associate->second);
            named.cluster->SetTransformAssociateModelMatrix(matrix);
        }
    }
    // Emptied so that a later call does not join the same clusters again.
    mNamedClusters.clear();
}

// Each Shape field becomes one shape in a channel of its own with the same name. Objects are
// created under the scene if there is one, otherwise under the manager.
bool VykNativeReader5::ReadShapes(VykGeometry* geometry)
{
    VykFieldIO& io = *mFieldIO;
    if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
        return true;
    VykObject* container = mImpl->scene ? static_cast<VykObject*>(mImpl->scene) : nullptr;
    // With the option on, a geometry always gets one blend shape, empty
    // when there is no shape.
    VykBlendShape* blendShape = container ? VykBlendShape::Create(container, "") : VykBlendShape::Create(mManager, "");
    if (!blendShape)
        return false;
    // Attached before the shapes are read: if a later shape fails, the geometry keeps the blend
    // shape with the channels added so far.
    geometry->AddDeformer(blendShape);
    const int32_t fields = io.GetFieldInstanceCount("Shape");
    for (int32_t f = 0; f < fields; ++f) {
        if (!io.BeginReadFieldInstance("Shape", f))
            continue;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        VykShape* shape = container ? VykShape::Create(container, name.Buffer()) : VykShape::Create(mManager, name.Buffer());
        if (!shape) {
            io.EndReadField();
            return false;
        }
        ReadShape(shape, geometry);
        // Closed before the channel is made, so the early return below leaves no field open.
        io.EndReadField();
        VykBlendShapeChannel* channel = container ? VykBlendShapeChannel::Create(container, name.Buffer())
                                                  : VykBlendShapeChannel::Create(mManager, name.Buffer());
        if (!channel) {
            shape->Destroy();
            return false;
        }
        // The shape is the channel's single target, at weight 100. If either step fails, both
        // objects are destroyed and the loop goes on with the next field.
        if (blendShape->AddBlendShapeChannel(channel) && channel->AddTargetShape(shape, 100.0))
            continue;
        shape->Destroy();
        channel->Destroy();
    }
    return true;
}

// Reads the offsets of one shape against its base geometry, whose control points must already be
// set because the indices are checked against their count. A shape field without a block is
// accepted and stays empty.
bool VykNativeReader5::ReadShape(VykShape* shape, VykGeometry* base)
{
    VykFieldIO& io = *mFieldIO;
    if (!io.BeginReadBlock())
        return true;
    // The shape keeps the sparse form: one offset per stored index,
    // expanded over the base's points (and its normals rebuilt) once the
    // scene is read.
    shape->SetLegacyStyle(true);
    const int points = base->GetControlPointsCount();
    std::vector<int32_t> indices;
    if (io.BeginReadFieldInstance("Indexes", 0)) {
        indices = VykReadIntValues(io);
        bool reported = false;
        // A bad index becomes 0 instead of being removed, because the offsets and normals pair
        // with the indices by position. With 100 points, 5, 120, 7 becomes 5, 0, 7. The status is
        // set once per shape, however many indices are bad.
        for (int32_t& index : indices) {
            if (index >= 0 && index < points)
                continue;
            if (!reported && mStatus)
                mStatus->SetCodeMessage(VykStatus::InvalidParameter, "Invalid parameter while reading shape indices");
            reported = true;
            index = 0;
        }
        io.EndReadField();
    }
    const int stored = static_cast<int>(indices.size());
    shape->SetControlPointIndicesCount(stored);
    int* out = shape->GetControlPointIndices();
    for (int i = 0; out && i < stored; ++i)
        out[i] = indices[static_cast<size_t>(i)];
    // Sized by the index count and not by the values, so indices and offsets have equal length
    // even when the Vertices field is missing.
    shape->InitControlPoints(stored);
    if (io.BeginReadFieldInstance("Vertices", 0)) {
        const std::vector<double> values = VykReadDoubleValues(io);
        int k = static_cast<int>(values.size() / 3);
        // For 3 indices and 12 values there are 4 offsets: the fourth is reported and dropped.
        // With fewer offsets than indices, the rest stay as InitControlPoints left them.
        if (k > stored) {
            if (mStatus)
                mStatus->SetCodeMessage(VykStatus::InvalidParameter,
                                        "Invalid shape control points size greater than indices array");
            k = stored;
        }
        VykVector4* offsets = shape->GetControlPoints();
        for (int i = 0; offsets && i < k; ++i)
            offsets[i] = VykVector4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 0.0);
        io.EndReadField();
    }
    if (base->GetAttributeType() == 4 && io.BeginReadFieldInstance("Normals", 0)) {
        const std::vector<double> values = VykReadDoubleValues(io);
        // If there is no normal element the values are dropped, but the field is still closed
        // below.
        if (VykLayerElementNormal* normals = VykShapeNormalsByControlPoint(shape)) {
            // One offset per stored index: normals past the indices go.
            const int m = std::min(static_cast<int>(values.size() / 3), stored);
            VykLayerElementArrayTemplate<VykVector4>& direct = normals->GetDirectArray();
            direct.Resize(m);
            for (int i = 0; i < m; ++i)
                direct.SetAt(i, VykVector4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 0.0));
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    return true;
}

// Every GeometryLayer record that holds a LayerTextureInfo block adds a new layer at the end.
bool VykNativeReader5::ReadGeometryLayers(VykGeometry* geometry)
{
    VykFieldIO& io = *mFieldIO;
    const int32_t count = io.GetFieldInstanceCount("GeometryLayer");
    // A mesh's layer 0 is carried by its own fields: the records start after it.
    if (count > 0 && geometry->GetAttributeType() == 4 && geometry->GetLayerCount() == 0)
        geometry->CreateLayer();
    for (int32_t g = 0; g < count; ++g) {
        if (!io.BeginReadFieldInstance("GeometryLayer", g))
            continue;
        if (io.BeginReadBlock()) {
            if (io.BeginReadFieldInstance("LayerTextureInfo", 0)) {
                if (io.BeginReadBlock()) {
                    // Created only inside the block, so a record without one takes no layer
                    // number: on a mesh with just layer 0, three records of which the second lacks
                    // the block give layers 1 and 2.
                    const int layer = geometry->CreateLayer();
                    if (layer >= 0)
                        ReadLayerTextureInfo(geometry, layer);
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    return true;
}

// Fills one layer with its texture assignment and its UVs. A false result can mean that a value
// was replaced or a mode was not known, and much of the layer may still be filled;
// ReadGeometryLayers does not act on it.
bool VykNativeReader5::ReadLayerTextureInfo(VykGeometry* geometry, int layerIndex)
{
    using namespace vyk_native_reader5_includes_detail;
    VykFieldIO& io = *mFieldIO;
    VykLayer* layer = geometry->GetLayer(layerIndex);
    if (!layer)
        return false;
    bool result = true;
    const bool mesh = geometry->GetAttributeType() == 4;
    VykLayerElementTexture* texture = layer->GetTextures(kDiffuseChannel);
    if (!texture) {
        texture = static_cast<VykLayerElementTexture*>(layer->CreateLayerElementOfType(kDiffuseChannel));
        if (!texture)
            return false;
    }
    texture->SetReferenceMode(eVykIndexToDirect);
    const int32_t mode = io.ReadIntField("TextureMode", 0);
    VykMappingMode mapping = eVykNoMappingInformation;
    // Mode 2 is one texture for all, mode 6 one per polygon and only on a mesh, and 0 means no
    // mapping. Other modes also leave no mapping, but return false at the end.
    if (mode == 2)
        mapping = eVykAllSame;
    else if (mode == 6 && mesh)
        mapping = eVykByPolygon;
    else if (mode != 0)
        result = false;
    texture->SetMappingMode(mapping);
    texture->SetBlendMode(io.ReadIntField("TextureBlendMode", 2));
    const int available = static_cast<int>(mGeometryTextures.size());
    VykLayerElementArrayTemplate<VykTexture*>& direct = texture->GetDirectArray();
    VykLayerElementArrayTemplate<int>& index = texture->GetIndexArray();
    if (mapping == eVykByPolygon) {
        const int polygons = PolygonCountOf(geometry);
        if (polygons > 0 && io.BeginReadFieldInstance("TextureId", 0)) {
            // Each id is a position in the geometry's texture list.
            std::vector<int> positions(static_cast<size_t>(available), -1);
            // Stops at the polygon count or at the end of the values, whichever comes first, so a
            // short field leaves a short index array.
            for (int p = 0; p < polygons && io.GetRemainingValueCount() > 0; ++p) {
                const int32_t id = io.ReadInt();
                if (id < 0 || id >= available) {
                    // Names no texture: the polygon goes without.
                    index.Add(-1);
                    result = false;
                    continue;
                }
                // Each texture enters the direct array once, at its first use, and positions
                // remembers where. Starting from an empty array, the ids 2, 0, 2 store textures 2
                // and 0 and give the indices 0, 1, 0.
                if (positions[static_cast<size_t>(id)] < 0)
                    positions[static_cast<size_t>(id)] = direct.Add(mGeometryTextures[static_cast<size_t>(id)]);
                int position = positions[static_cast<size_t>(id)];
                if (position >= polygons) {
                    position = 0;
                    result = false;
                }
                index.Add(position);
            }
            io.EndReadField();
        }
    } else {
        // All other mappings, even none, take a single id. A missing field means the first
        // texture, and an id outside the list adds neither a texture nor an index.
        const int32_t id = io.ReadIntField("TextureId", 0);
        if (id >= 0 && id < available)
            index.Add(direct.Add(mGeometryTextures[static_cast<size_t>(id)]));
    }
    const int32_t uvMode = io.ReadIntField("UVMode", 0);
    // No UVMode, or 0, means the layer has no UVs of its own, and none are created.
    if (uvMode == 0)
        return result;
    VykLayerElementUV* uvs = VykLayerElementUV::Create(geometry, "");
    if (!uvs)
        return false;
    // Set on the layer before the mode is examined, so an unknown UVMode returns false and leaves
    // an empty element without mapping.
    layer->SetUVs(uvs, kDiffuseChannel);
    uvs->SetMappingMode(eVykNoMappingInformation);
    uvs->SetReferenceMode(eVykDirect);
    // Modes 3 and 4 map by control point, 7 and 8 by polygon corner on a mesh only. In each pair
    // the higher number, 4 or 8, adds an index array to the pairs.
    if (uvMode == 3 || uvMode == 4) {
        uvs->SetMappingMode(eVykByControlPoint);
    } else if ((uvMode == 7 || uvMode == 8) && mesh) {
        uvs->SetMappingMode(eVykByPolygonVertex);
    } else {
        return false;
    }
    if (uvMode == 4 || uvMode == 8)
        uvs->SetReferenceMode(eVykIndexToDirect);
    const int32_t stored = io.ReadIntField("UVCount", 0);
    if (stored > 0 && io.BeginReadFieldInstance("UV", 0)) {
        // The pairs the field holds, however many the count claims.
        VykLayerElementArrayTemplate<VykVector2>& pairs = uvs->GetDirectArray();
        // Bounded by both the count and the values: a UVCount of 5 with 8 values stores 4 pairs, a
        // UVCount of 2 stores 2. The test for two values keeps a lone u from being read without
        // its v.
        for (int32_t i = 0; i < stored && io.GetRemainingValueCount() >= 2; ++i) {
            const double u = io.ReadDouble();
            const double v = io.ReadDouble();
            pairs.Add(VykVector2(u, v));
        }
        io.EndReadField();
    }
    // Comes after the pairs, because the indices are checked against the number of pairs actually
    // stored. One index is expected per control point or per polygon corner, depending on the
    // mapping.
    if (uvs->GetReferenceMode() == eVykIndexToDirect) {
        const int corners = mesh ? static_cast<VykMesh*>(geometry)->GetPolygonVertexCount() : 0;
        const int n = uvs->GetMappingMode() == eVykByControlPoint ? geometry->GetControlPointsCount() : corners;
        const int uvCount = uvs->GetDirectArray().GetCount();
        if (n > 0 && io.BeginReadFieldInstance("UVId", 0)) {
            VykLayerElementArrayTemplate<int>& uvIndex = uvs->GetIndexArray();
            for (int i = 0; i < n && io.GetRemainingValueCount() > 0; ++i) {
                int32_t value = io.ReadInt();
                // A bad index becomes 0 and is not skipped, so that later indices stay with their
                // own point or corner.
                if (value < 0 || value >= uvCount) {
                    value = 0;
                    result = false;
                }
                uvIndex.Add(value);
            }
            io.EndReadField();
        }
    }
    return result;
}
