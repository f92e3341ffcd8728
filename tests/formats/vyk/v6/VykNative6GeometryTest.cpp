// VYK 6 geometry records: meshes with every layer-element kind on two
// layers, smoothing for the older targets, blend-shape targets as "Shape"
// sub-records, skins, clusters, vertex-cache deformers and weighted maps,
// the NURBS family; crafted records show the strict and relaxed checks and
// the damaged values a file may hold.
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"
#include "tests/formats/vyk/v6/VykNativeReader6CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vyk6_geometry_test {

using vyk6_test::CraftedFile6;

// The registry's VYK 6 entries: binary, ASCII, encrypted binary.
constexpr int kVyk6Formats[] = {3, 4, 5};
// The text form of VYK 6. Tests compare with this number to choose a tolerance, since doubles pass
// through decimal text here, and one of them exports in it so that the written record can be
// searched as plain text.
constexpr int kVyk6Ascii = 4;

// Finds an object by its class among those connected to the scene's root property, so it also
// reaches objects that hang on no node, such as a weighted map. The class criteria is what makes
// the downcast valid. A null result passes through the cast unchanged, and callers test for it.
template <typename T>
T* FirstOf(VykScene* scene, int index = 0)
{
    return static_cast<T*>(
        scene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(T::ClassId), index));
}

// Scans the scene's nodes in index order and gives the first whose name matches exactly, or null
// when there is none. Crafted records are named "Model::Thing", but the node read from one is
// looked up as "Thing", without the prefix.
VykNode* NodeNamed(VykScene* scene, const char* name)
{
    // The name is wrapped in a std::string so that the characters are compared; two plain char
    // pointers would be compared as addresses.
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        if (std::string(scene->GetNode(i)->GetName()) == name)
            return scene->GetNode(i);
    }
    return nullptr;
}

// The tolerance is relative to a once a is larger than 1 in size, and absolute below that. With
// 1e-14, a value of 50 may differ by 5e-13 and a value of 0.2 by 1e-14. A tolerance of 0 demands
// equality, and a NaN on either side fails because the comparison is then false.
bool Near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(a));
}

// The values of a typed element array as doubles, components each.
template <typename T>
std::vector<double> ValuesOf(VykLayerElementArrayTemplate<T>& array, int components)
{
    std::vector<double> values;
    for (int i = 0; i < array.GetCount(); ++i) {
        // Taken by value, so the item stays usable whatever GetAt returns.
        const T item = array.GetAt(i);
        // Arithmetic items (int, bool, double) give one number and ignore the components argument.
        // The branch is chosen at compile time because item[c] would not compile for them.
        if constexpr (std::is_arithmetic_v<T>) {
            values.push_back(static_cast<double>(item));
        } else {
            // Reading just the leading components is how a caller leaves part of an item out of
            // the comparison: a VykVector4 read with 3 gives x, y and z and skips w.
            for (int c = 0; c < components; ++c)
                values.push_back(item[c]);
        }
    }
    return values;
}

// Compares two flattened arrays. The ASSERT on the sizes keeps the loop inside both vectors, but
// it returns from this helper alone; the calling test carries on after the failure is recorded.
void ExpectSameValues(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Near(expected[i], actual[i], tolerance)) << i << ": " << expected[i] << " vs " << actual[i];
}

// Compares one layer element with its counterpart: presence, name, both modes, then the direct and
// index arrays. T has to be the item type the element really holds, because the casts below are
// static and check nothing. The getter used at the call site fixes which T is right.
template <typename T>
void ExpectSameElement(VykLayerElement* expected, VykLayerElement* actual, int components, double tolerance)
{
    // Both must be present or both absent. After this check, testing one of the two for null is
    // enough.
    ASSERT_EQ(actual == nullptr, expected == nullptr);
    if (!expected)
        return;
    auto* a = static_cast<VykLayerElementTemplate<T>*>(expected);
    auto* b = static_cast<VykLayerElementTemplate<T>*>(actual);
    EXPECT_STREQ(b->GetName(), a->GetName());
    EXPECT_EQ(b->GetMappingMode(), a->GetMappingMode());
    EXPECT_EQ(b->GetReferenceMode(), a->GetReferenceMode());
    ExpectSameValues(ValuesOf(a->GetDirectArray(), components), ValuesOf(b->GetDirectArray(), components),
                     tolerance);
    // Indices are compared without tolerance, whatever the caller passed for the direct values.
    // Both arrays are compared for each reference mode, so an index array appearing on a direct
    // element is a failure too.
    ExpectSameValues(ValuesOf(a->GetIndexArray(), 1), ValuesOf(b->GetIndexArray(), 1), 0.0);
}

// Points, polygons, edges, smoothness and every element of every layer.
void ExpectSameMesh(VykMesh* expected, VykMesh* actual, double tolerance)
{
    // Callers pass the result of a static cast on a node attribute, which may be null when a
    // record was dropped. This stops the helper before the pointer is used.
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(actual->GetControlPointsCount(), expected->GetControlPointsCount());
    for (int i = 0; i < expected->GetControlPointsCount(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(Near(expected->GetControlPointAt(i)[c], actual->GetControlPointAt(i)[c], tolerance));
    // Each count is asserted before the loop that walks it, so a shorter mesh ends the comparison
    // here instead of reading past its arrays. The polygon size gets the same treatment inside the
    // loop, before its corners are read.
    ASSERT_EQ(actual->GetPolygonCount(), expected->GetPolygonCount());
    for (int p = 0; p < expected->GetPolygonCount(); ++p) {
        ASSERT_EQ(actual->GetPolygonSize(p), expected->GetPolygonSize(p));
        for (int k = 0; k < expected->GetPolygonSize(p); ++k)
            EXPECT_EQ(actual->GetPolygonVertex(p, k), expected->GetPolygonVertex(p, k));
    }
    // Edge entries are compared as raw numbers in stored order, so an edge list holding the same
    // edges in another order would fail.
    ASSERT_EQ(actual->GetMeshEdgeCount(), expected->GetMeshEdgeCount());
    for (int e = 0; e < expected->GetMeshEdgeCount(); ++e)
        EXPECT_EQ(actual->GetEdges()[e], expected->GetEdges()[e]);
    EXPECT_EQ(actual->GetSmoothness(), expected->GetSmoothness());
    EXPECT_EQ(actual->GetPreviewDivisionLevels(), expected->GetPreviewDivisionLevels());
    EXPECT_EQ(actual->GetRenderDivisionLevels(), expected->GetRenderDivisionLevels());
    EXPECT_EQ(actual->GetDisplaySubdivisions(), expected->GetDisplaySubdivisions());
    EXPECT_EQ(actual->GetBoundaryRule(), expected->GetBoundaryRule());
    EXPECT_EQ(actual->GetPreserveBorders(), expected->GetPreserveBorders());
    EXPECT_EQ(actual->GetPreserveHardEdges(), expected->GetPreserveHardEdges());
    EXPECT_EQ(actual->GetPropagateEdgeHardness(), expected->GetPropagateEdgeHardness());
    ASSERT_EQ(actual->GetLayerCount(), expected->GetLayerCount());
    for (int l = 0; l < expected->GetLayerCount(); ++l) {
        // Element failures below are reported from shared helpers, where the source position says
        // nothing about the layer; the trace adds its number to each message.
        SCOPED_TRACE("layer " + std::to_string(l));
        VykLayer* a = expected->GetLayer(l);
        VykLayer* b = actual->GetLayer(l);
        // Normals, binormals and tangents lose w: the layout has none.
        ExpectSameElement<VykVector4>(a->GetNormals(), b->GetNormals(), 3, tolerance);
        ExpectSameElement<VykVector4>(a->GetBinormals(), b->GetBinormals(), 3, tolerance);
        ExpectSameElement<VykVector4>(a->GetTangents(), b->GetTangents(), 3, tolerance);
        ExpectSameElement<int>(a->GetPolygonGroups(), b->GetPolygonGroups(), 1, 0.0);
        ExpectSameElement<VykColor>(a->GetVertexColors(), b->GetVertexColors(), 4, tolerance);
        ExpectSameElement<int>(a->GetSmoothing(), b->GetSmoothing(), 1, 0.0);
        ExpectSameElement<bool>(a->GetVisibility(), b->GetVisibility(), 1, 0.0);
        ExpectSameElement<double>(a->GetEdgeCrease(), b->GetEdgeCrease(), 1, tolerance);
        ExpectSameElement<double>(a->GetVertexCrease(), b->GetVertexCrease(), 1, tolerance);
        ExpectSameElement<bool>(a->GetHole(), b->GetHole(), 1, 0.0);
        // Both ends of the channel range are included. Channels that are empty on both sides pass
        // through the null check of ExpectSameElement, as on the second layer of RichMesh, where
        // just the first channel is set.
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel)
            ExpectSameElement<VykVector2>(a->GetUVs(channel), b->GetUVs(channel), 2, tolerance);
        auto* user = static_cast<VykLayerElementUserData*>(a->GetUserData());
        auto* userRead = static_cast<VykLayerElementUserData*>(b->GetUserData());
        // User data is the last thing compared for a layer, which is why a layer without it can
        // simply go on to the next. A check placed after this block would be skipped for such
        // layers.
        ASSERT_EQ(userRead == nullptr, user == nullptr);
        if (!user)
            continue;
        EXPECT_EQ(userRead->GetId(), user->GetId());
        EXPECT_EQ(userRead->GetMappingMode(), user->GetMappingMode());
        ASSERT_EQ(userRead->GetDataCount(), user->GetDataCount());
        for (int k = 0; k < user->GetDataCount(); ++k) {
            EXPECT_STREQ(userRead->GetDataName(k), user->GetDataName(k));
            EXPECT_EQ(userRead->GetDataType(k).GetType(), user->GetDataType(k).GetType());
            VykLayerElementArray* x = user->GetDataArray(k);
            VykLayerElementArray* y = userRead->GetDataArray(k);
            // The byte comparison below takes its length from the expected array, so the counts
            // have to agree first or memcmp would read beyond the shorter one.
            ASSERT_EQ(y->GetCount(), x->GetCount());
            // The type code is read from the expected array and used to lock both. That is sound
            // because the data types of the two were compared just above.
            const int base = x->GetDataType();
            void* p = x->GetLocked(eVykArrayAccessRead, base);
            void* q = y->GetLocked(eVykArrayAccessRead, base);
            // Size of one item by type code: 9 is bool, 12 is double, and the remaining codes that
            // RichMesh produces, 10 and 11, are a 32-bit integer and a float of 4 bytes. Five
            // doubles are compared as 40 bytes. A new user data type of another width has to be
            // added here.
            const size_t width = base == 9 ? sizeof(bool) : base == 12 ? sizeof(double) : 4;
            // This is a bitwise comparison with no tolerance, in the text format as well. It can
            // hold there because the values RichMesh stores, multiples of 0.5 and 1.25, have short
            // exact decimal forms.
            EXPECT_EQ(std::memcmp(p, q, width * static_cast<size_t>(x->GetCount())), 0) << k;
            // Each lock is paired with a release of the same pointer and the same type code.
            x->Release(&p, base);
            y->Release(&q, base);
        }
    }
}

// Fixture for the VYK 6 tests, built on the VYK 7 one. It offers two ways to get a file: RoundTrip
// exports a scene built in memory and imports it again, while CraftedModel writes records by hand
// for content that the writer itself would not produce.
class Native6Geometry : public vyk7_test::NativeVyk7
{
protected:
    // Puts a new node directly under the scene root. The attribute may be null, which is how the
    // bone and associate nodes of the skin test are made.
    VykNode* AddNode(VykScene* scene, const char* name, VykNodeAttribute* attribute)
    {
        VykNode* node = VykNode::Create(scene, name);
        node->SetNodeAttribute(attribute);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Writes and reads back; the read scene.
    VykScene* RoundTrip(VykScene* scene, int format, const char* version = nullptr)
    {
        // The counter is raised before use, giving trip1.vyk, trip2.vyk and so on, so a test
        // looping over three formats does not overwrite its earlier files.
        const std::string path = PathOf("trip" + std::to_string(++mFiles) + ".vyk");
        // EXPECT is used because the ASSERT macros can only return from a void function. A failed
        // export or import is therefore recorded but the scene is still returned, possibly without
        // the nodes a test looks for, so callers check what they find. A null version leaves the
        // target to the exporter.
        EXPECT_TRUE(Export(scene, path, format, version));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    // A crafted file of one "Model" record of the subtype whose block the
    // body writes after "Version" 232, under the root.
    std::string CraftedModel(const char* subtype, const std::function<void(VykFieldIO&)>& body,
                             const std::string& name = "crafted.vyk")
    {
        CraftedFile6 file;
        // Names the record types that the objects callback writes. The crafted files here keep the
        // two in step: the NURBS test, which writes a geometry record as well, lists both.
        file.types = {"Model"};
        // The callback captures the parameters and is held by a local object that does not outlive
        // this function, so capturing by reference is valid. The body runs with the record's block
        // open and must close the blocks it opens itself, or the closing call below would end the
        // wrong one.
        file.objects = [&](VykFieldIO& io) {
            CraftedFile6::BeginRecord(io, "Model", "Model::Thing", subtype);
            io.WriteIntField("Version", 232);
            body(io);
            io.EndWriteBlockAndField();
        };
        file.connections = [](VykFieldIO& io) { CraftedFile6::Connect(io, {"OO", "Model::Thing", "Model::Scene"}); };
        const std::string path = PathOf(name);
        file.Write(path);
        return path;
    }

    // Number of files RoundTrip has written. Each test gets a fresh fixture, so the count starts
    // at zero every time.
    int mFiles = 0;
};

// Writes one named field holding an integer list. The count goes to the list writer together with
// the data, so the values need no end marker.
void IntArrayField(VykFieldIO& io, const char* name, const std::vector<int32_t>& values)
{
    io.BeginWriteField(name);
    VykWriteIntList(io, static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
}

// The count is the number of doubles, not of points or vectors: the four points of SquarePoints
// are passed as twelve values.
void DoubleArrayField(VykFieldIO& io, const char* name, const std::vector<double>& values)
{
    io.BeginWriteField(name);
    VykWriteDoubleList(io, static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
}

// Four points of a square, z lifted by lift.
void SquarePoints(VykFieldIO& io, double lift = 0.0)
{
    // The points run around the square: (0,0), (1,0), (1,1), (0,1). Three values make a point,
    // with no w. The tests rely on this order, for instance on points 1 and 2 having x = 1.
    DoubleArrayField(io, "Vertices", {0, 0, lift, 1, 0, lift, 1, 1, lift, 0, 1, lift});
}

// The square's points and the one quad over them.
void SquareFace(VykFieldIO& io)
{
    SquarePoints(io);
    // The last corner of a polygon is stored as its negative minus one, which marks the end
    // without a separate size. Here -4 stands for point 3, so the quad is 0, 1, 2, 3. Point 0 can
    // be last as well, being written as -1.
    IntArrayField(io, "PolygonVertexIndex", {0, 1, 2, -4});
}

// Makes an element with its two modes set but no values; the caller adds those. The element
// belongs to no layer until it is handed to one of the layer's setters, and the modes decide how
// many entries the caller has to add and to which array.
template <typename Element>
Element* Filled(VykMesh* mesh, const char* name, VykMappingMode mapping, VykReferenceMode reference)
{
    Element* element = Element::Create(mesh, name);
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    return element;
}

// A triangle and a quad on five points with every element kind: layer 0
// holds one of each, the 17 UV channels and the user data of the four base
// types; layer 1 a second normal, UV, smoothing and visibility element.
VykMesh* RichMesh(VykScene* scene)
{
    // Many sizes below follow from this shape: 5 points for by-control-point elements, 2 polygons,
    // and 3 + 4 = 7 corners for by-polygon-vertex elements. Changing the points or polygons means
    // changing those literal counts too.
    VykMesh* mesh = VykMesh::Create(scene, "rich");
    mesh->InitControlPoints(5);
    for (int i = 0; i < 5; ++i)
        mesh->SetControlPointAt(VykVector4(i * 0.5, i % 2, -i * 0.25, 0.0), i);
    for (const auto& polygon : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 3, 4}}) {
        mesh->BeginPolygon();
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    // Edges have to exist before the edge count is taken, because the by-edge elements are sized
    // from it. The triangle 0-1-2 and the quad 2-1-3-4 share the edge between 1 and 2, so there
    // are 3 + 4 - 1 = 6 distinct edges.
    mesh->BuildEdges();
    // Smoothness and the two division levels get three different values, so a reader that mixes
    // the fields up is caught by ExpectSameMesh.
    mesh->SetSmoothness(3);
    mesh->SetPreviewDivisionLevels(2);
    mesh->SetRenderDivisionLevels(4);
    mesh->SetDisplaySubdivisions(true);
    mesh->SetBoundaryRule(1);
    mesh->SetPreserveBorders(true);
    mesh->SetPropagateEdgeHardness(true);
    const int edges = mesh->GetMeshEdgeCount();
    // A layer the mesh already has is reused. Creating one regardless could leave an extra layer
    // in front, and the tests expect exactly two layers in the end.
    VykLayer* layer0 = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
    auto* normals = Filled<VykLayerElementNormal>(mesh, "n0", eVykByControlPoint, eVykDirect);
    for (int i = 0; i < 5; ++i)
        normals->GetDirectArray().Add(VykVector4(0, i * 0.1, 1, 0));
    layer0->SetNormals(normals);
    // Seven indices, one for each corner, pick between two direct values. The final -1 refers to
    // no direct value and is expected to come back as it is, since index arrays are compared
    // exactly.
    auto* binormals = Filled<VykLayerElementBinormal>(mesh, "b0", eVykByPolygonVertex, eVykIndexToDirect);
    binormals->GetDirectArray().Add(VykVector4(1, 0, 0, 0));
    binormals->GetDirectArray().Add(VykVector4(0, 1, 0, 0));
    for (int index : {0, 1, 0, 1, 0, 1, -1})
        binormals->GetIndexArray().Add(index);
    layer0->SetBinormals(binormals);
    auto* tangents = Filled<VykLayerElementTangent>(mesh, "t0", eVykAllSame, eVykDirect);
    tangents->GetDirectArray().Add(VykVector4(0.5, 0.5, 0, 0));
    layer0->SetTangents(tangents);
    // Polygon groups use the index array on its own: the group numbers 3 and 8 are stored there
    // directly and no direct values are added.
    auto* groups = Filled<VykLayerElementPolygonGroup>(mesh, "g0", eVykByPolygon, eVykIndex);
    groups->GetIndexArray().Add(3);
    groups->GetIndexArray().Add(8);
    layer0->SetPolygonGroups(groups);
    // The indices 1, 0 are in reverse order, so the triangle gets the second colour and the quad
    // the first. A reader that dropped the indices would give the wrong assignment.
    auto* colors = Filled<VykLayerElementVertexColor>(mesh, "c0", eVykByPolygon, eVykIndexToDirect);
    colors->GetDirectArray().Add(VykColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(VykColor(0, 0.5, 1, 0.25));
    colors->GetIndexArray().Add(1);
    colors->GetIndexArray().Add(0);
    layer0->SetVertexColors(colors);
    for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
        // Just the first channel is indexed by corner; the others are direct, one value per point,
        // so both layouts are covered.
        const bool indexed = channel == VykLayer::kFirstTextureChannel;
        auto* uvs = Filled<VykLayerElementUV>(mesh, ("uv" + std::to_string(channel)).c_str(),
                                              indexed ? eVykByPolygonVertex : eVykByControlPoint,
                                              indexed ? eVykIndexToDirect : eVykDirect);
        // Adding the channel number to u gives each channel values of its own. For point 2 the
        // pair is (0.5 + channel, 0.75), so channels stored under the wrong number are noticed.
        for (int i = 0; i < 5; ++i)
            uvs->GetDirectArray().Add(VykVector2(i * 0.25 + channel, 1 - i * 0.125));
        // The condition on indexed makes this loop do nothing for direct channels. For the first
        // one the seven indices are 0, 3, 1, 4, 2, 0, 3, which stay within the five direct values.
        for (int k = 0; indexed && k < 7; ++k)
            uvs->GetIndexArray().Add((k * 3) % 5);
        layer0->SetUVs(uvs, channel);
    }
    auto* smoothing = Filled<VykLayerElementSmoothing>(mesh, "s0", eVykByEdge, eVykDirect);
    for (int e = 0; e < edges; ++e)
        smoothing->GetDirectArray().Add(e % 2);
    layer0->SetSmoothing(smoothing);
    // The remainder test makes edges 0 and 3 false and the others true, a pattern that is not the
    // same as the alternating smoothing values.
    auto* visibility = Filled<VykLayerElementVisibility>(mesh, "v0", eVykByEdge, eVykDirect);
    for (int e = 0; e < edges; ++e)
        visibility->GetDirectArray().Add(e % 3 != 0);
    layer0->SetVisibility(visibility);
    auto* edgeCrease = Filled<VykLayerElementCrease>(mesh, "ec", eVykByEdge, eVykDirect);
    for (int e = 0; e < edges; ++e)
        edgeCrease->GetDirectArray().Add(e * 0.125);
    layer0->SetEdgeCrease(edgeCrease);
    // Steps of 0.2 have no exact binary form, unlike the edge creases in steps of 0.125. In the
    // text format these values depend on enough digits being written to come back within the
    // tolerance.
    auto* vertexCrease = Filled<VykLayerElementCrease>(mesh, "vc", eVykByControlPoint, eVykDirect);
    for (int i = 0; i < 5; ++i)
        vertexCrease->GetDirectArray().Add(1.0 - i * 0.2);
    layer0->SetVertexCrease(vertexCrease);
    auto* holes = Filled<VykLayerElementHole>(mesh, "h0", eVykByPolygon, eVykDirect);
    holes->GetDirectArray().Add(false);
    holes->GetDirectArray().Add(true);
    layer0->SetHole(holes);
    // The two arrays run in parallel: entry k of each describes user data array k. The four types
    // are the ones whose codes, 9 to 12, the filling loop below and ExpectSameMesh know how to
    // handle.
    VykArray<VykDataType> types;
    VykArray<const char*> names;
    for (const auto& [type, name] : {std::pair{VykStandardDataType::Bool, "flag"},
                                     std::pair{VykStandardDataType::Integer, "count"},
                                     std::pair{VykStandardDataType::Float, "light"},
                                     std::pair{VykStandardDataType::Number, "weight"}}) {
        types.Add(VykGetStandardDataType(type));
        names.Add(name);
    }
    // The 7 is the element's id, which ExpectSameMesh reads back through GetId.
    VykLayerElementUserData* user = VykLayerElementUserData::Create(mesh, 7, types, names, "extra");
    user->SetMappingMode(eVykByControlPoint);
    for (int k = 0; k < user->GetDataCount(); ++k) {
        VykLayerElementArray* array = user->GetDataArray(k);
        // The arrays need their size before being locked, as the loop writes through a raw
        // pointer. Five entries match the by-control-point mapping set above.
        array->Resize(5);
        // The type code decides the cast used for writing. A wrong cast would step through the
        // memory at the wrong width; the last branch takes what is left, which is double for the
        // four types listed above.
        const int base = array->GetDataType();
        void* raw = array->GetLocked(eVykArrayAccessReadWrite, base);
        for (int i = 0; i < 5; ++i) {
            if (base == 9)
                static_cast<bool*>(raw)[i] = i % 2 == 1;
            else if (base == 10)
                static_cast<int32_t*>(raw)[i] = i * 100 - 7;
            else if (base == 11)
                static_cast<float*>(raw)[i] = i * 0.5f;
            else
                static_cast<double*>(raw)[i] = i * 1.25;
        }
        array->Release(&raw, base);
    }
    layer0->SetUserData(user);

    // The second layer is created after the first is filled. It repeats just four kinds, with
    // other names, modes and values, so an element attached to the wrong layer shows up in the
    // comparison.
    VykLayer* layer1 = mesh->GetLayer(mesh->CreateLayer());
    auto* normals1 = Filled<VykLayerElementNormal>(mesh, "n1", eVykByPolygonVertex, eVykDirect);
    // One normal for each of the seven corners, with z alternating from -1, so two corners on the
    // same point can differ, unlike the by-point normals of the first layer.
    for (int k = 0; k < 7; ++k)
        normals1->GetDirectArray().Add(VykVector4(0, 0, k % 2 ? 1 : -1, 0));
    layer1->SetNormals(normals1);
    auto* uvs1 = Filled<VykLayerElementUV>(mesh, "uvB", eVykByControlPoint, eVykDirect);
    for (int i = 0; i < 5; ++i)
        uvs1->GetDirectArray().Add(VykVector2(-i, i));
    layer1->SetUVs(uvs1, VykLayer::kFirstTextureChannel);
    auto* smoothing1 = Filled<VykLayerElementSmoothing>(mesh, "s1", eVykByPolygon, eVykDirect);
    smoothing1->GetDirectArray().Add(1);
    smoothing1->GetDirectArray().Add(4);
    layer1->SetSmoothing(smoothing1);
    auto* visibility1 = Filled<VykLayerElementVisibility>(mesh, "v1", eVykByEdge, eVykDirect);
    for (int e = 0; e < edges; ++e)
        visibility1->GetDirectArray().Add(true);
    layer1->SetVisibility(visibility1);
    return mesh;
}

TEST_F(Native6Geometry, AMeshWithEveryElementKindOnTwoLayersSurvivesEveryFileType)
{
    for (const int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykMesh* mesh = RichMesh(scene);
        AddNode(scene, "Body", mesh);
        // A mesh whose node holds a subdivision gets a record of its own.
        VykSubDiv* subdiv = VykSubDiv::Create(scene, "subdiv");
        // Two levels are created and level 1 is made current; both numbers are checked after
        // reading.
        subdiv->InitSubdivLevel(2, 0, 3);
        subdiv->SetCurrentLevel(1);
        subdiv->SetSmoothness(2);
        // The order of attributes matters: the subdivision comes first and is what
        // GetNodeAttribute is expected to return after reading, while the mesh added second is
        // fetched by index 1.
        VykNode* smooth = AddNode(scene, "Smooth", subdiv);
        VykMesh* level = RichMesh(scene);
        smooth->AddNodeAttribute(level);
        ASSERT_EQ(mesh->GetLayerCount(), 2);
        VykScene* read = RoundTrip(scene, format);
        // The write leaves the caller's meshes as they were.
        EXPECT_EQ(mesh->GetLayerCount(), 2);
        EXPECT_EQ(level->GetLayerCount(), 2);
        // Binary files store the doubles themselves and must match exactly. The text format is
        // allowed a difference of 1e-14, which Near scales up for values above 1.
        const double tolerance = format == kVyk6Ascii ? 1e-14 : 0.0;
        VykNode* body = NodeNamed(read, "Body");
        ASSERT_NE(body, nullptr);
        ExpectSameMesh(mesh, static_cast<VykMesh*>(body->GetNodeAttribute()), tolerance);
        VykNode* smoothRead = NodeNamed(read, "Smooth");
        ASSERT_NE(smoothRead, nullptr);
        auto* subdivRead = static_cast<VykSubDiv*>(smoothRead->GetNodeAttribute());
        // The class is checked before the subdivision's own getters are called, since the static
        // cast would accept another attribute without complaint. The null test comes first so that
        // GetClassId is not called on nothing.
        ASSERT_TRUE(subdivRead && subdivRead->GetClassId().Is(VykSubDiv::ClassId));
        EXPECT_EQ(subdivRead->GetLevelCount(), 2);
        EXPECT_EQ(subdivRead->GetCurrentLevel(), 1);
        EXPECT_EQ(subdivRead->GetSmoothness(), 2);
        ASSERT_EQ(smoothRead->GetNodeAttributeCount(), 2);
        ExpectSameMesh(level, static_cast<VykMesh*>(smoothRead->GetNodeAttributeByIndex(1)), tolerance);
    }
}

TEST_F(Native6Geometry, SmoothingIsWrittenByEdgeAsBoolsForTheOlderTargetsAndTheCallersMeshKeepsItsOwn)
{
    struct Case {
        const char* version;
        const char* versionText;
        VykMappingMode readMapping;
    };
    // Two targets, two layouts: for the first the smoothing goes out by edge in a record of
    // version 101, for the second it stays by polygon in version 102.
    for (const Case& c : {Case{"VYK200611", "Version: 101", eVykByEdge}, Case{"VYK201000", "Version: 102", eVykByPolygon}}) {
        SCOPED_TRACE(c.version);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykMesh* mesh = VykMesh::Create(scene, "quads");
        // The positions are not set, because this test is about topology alone. The two quads,
        // 0-1-4-3 and 1-2-5-4, meet at the edge between points 1 and 4.
        mesh->InitControlPoints(6);
        for (const auto& polygon : {std::vector<int>{0, 1, 4, 3}, std::vector<int>{1, 2, 5, 4}}) {
            mesh->BeginPolygon();
            for (int corner : polygon)
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        VykLayer* layer = mesh->GetLayer(mesh->CreateLayer());
        auto* smoothing = Filled<VykLayerElementSmoothing>(mesh, "", eVykByPolygon, eVykDirect);
        // The first quad is in smoothing groups and the second, with 0, is in none. The conversion
        // to edges has to combine the two along the shared edge.
        smoothing->GetDirectArray().Add(3);
        smoothing->GetDirectArray().Add(0);
        layer->SetSmoothing(smoothing);
        AddNode(scene, "Quads", mesh);
        const std::string path = PathOf(std::string("smooth") + c.version + ".vyk");
        ASSERT_TRUE(Export(scene, path, kVyk6Ascii, c.version));
        // The caller's element is as it was.
        EXPECT_EQ(layer->GetSmoothing(), smoothing);
        // The mode and value are checked as well as the pointer, because an exporter converting
        // the element in place would keep the pointer the same.
        EXPECT_EQ(smoothing->GetMappingMode(), eVykByPolygon);
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(0), 3);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const size_t at = text.str().find("LayerElementSmoothing: 0");
        ASSERT_NE(at, std::string::npos);
        // The text is cut at the start of the smoothing record, so that version lines of earlier
        // records are out of reach.
        const std::string record = text.str().substr(at);
        ASSERT_NE(record.find(c.versionText), std::string::npos);
        // The expected version has to be the first one after the record's start. Without this, a
        // later record with the same version number would satisfy the search.
        EXPECT_EQ(record.find(c.versionText), record.find("Version: "));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        auto* readMesh = static_cast<VykMesh*>(NodeNamed(read, "Quads")->GetNodeAttribute());
        VykLayerElementSmoothing* readSmoothing = readMesh->GetLayer(0)->GetSmoothing();
        ASSERT_NE(readSmoothing, nullptr);
        EXPECT_EQ(readSmoothing->GetMappingMode(), c.readMapping);
        if (c.readMapping == eVykByPolygon) {
            EXPECT_EQ(ValuesOf(readSmoothing->GetDirectArray(), 1), (std::vector<double>{3, 0}));
        } else {
            // Seven edges; only those around the smooth polygon alone are 1.
            ASSERT_EQ(readSmoothing->GetDirectArray().GetCount(), readMesh->GetMeshEdgeCount());
            // Four edges surround the first quad. The one between 1 and 4 also borders the quad
            // without a group and so counts as 0, which leaves three.
            int ones = 0;
            for (int e = 0; e < readSmoothing->GetDirectArray().GetCount(); ++e)
                ones += readSmoothing->GetDirectArray().GetAt(e);
            EXPECT_EQ(ones, 3);
        }
    }
}

TEST_F(Native6Geometry, PolygonVertexIndexAndEdgesAreDecodedAndChecked)
{
    struct Case {
        std::vector<int32_t> indices;
        std::vector<int32_t> edges;
        bool relaxed;
        int code;
        std::vector<std::vector<int>> polygons; // empty: the mesh is dropped
        const char* message;
    };
    // With four points in the file, -3 decodes to point 2 and -4 to point 3, so the first row
    // gives a triangle and a quad. The second row has no end marker, and its polygon closes where
    // the list ends. In the third, -5 decodes to 4, one past the last point. In the last, edge
    // entry 3 lies beyond the three corners, which are numbered 0 to 2.
    const Case cases[] = {
        {{0, 1, -3, 2, 1, 3, -4}, {}, false, 0, {{0, 1, 2}, {2, 1, 3, 3}}, ""},
        {{0, 1, 2}, {}, false, 0, {{0, 1, 2}}, ""},
        // An index equal to the point count: dropped when strict, kept relaxed.
        {{0, 1, -5}, {}, false, 4, {}, "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access"},
        {{0, 1, -5}, {}, true, 0, {{0, 1, 4}}, ""},
        // An edge starting past the corners stays 0; the mesh stays.
        {{0, 1, -3}, {0, 3, 1}, false, 4, {{0, 1, 2}}, "[Mesh] Bad value in array (Edges) would cause an out of bounds access"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Each case gets its own file name through the counter, which is raised here after the
        // trace above has used its value.
        const std::string path = CraftedModel("Mesh", [&c](VykFieldIO& io) {
            SquarePoints(io);
            IntArrayField(io, "PolygonVertexIndex", c.indices);
            if (!c.edges.empty())
                IntArrayField(io, "Edges", c.edges);
        }, "pvi" + std::to_string(n++) + ".vyk");
        VykScene* read = VykScene::Create(mManager, "read");
        std::string message;
        EXPECT_EQ(ImportWith(read, path, c.relaxed, &message), c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        VykNode* node = NodeNamed(read, "Thing");
        ASSERT_NE(node, nullptr);
        auto* mesh = static_cast<VykMesh*>(node->GetNodeAttribute());
        // An empty polygon list in the table means the mesh is expected to be dropped. The node
        // itself must still be there, just without an attribute.
        if (c.polygons.empty()) {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(c.polygons.size()));
        for (size_t p = 0; p < c.polygons.size(); ++p) {
            std::vector<int> corners;
            for (int k = 0; k < mesh->GetPolygonSize(static_cast<int>(p)); ++k)
                corners.push_back(mesh->GetPolygonVertex(static_cast<int>(p), k));
            EXPECT_EQ(corners, c.polygons[p]);
        }
        if (!c.edges.empty()) {
            // Suited to the one row that has edges, 0, 3, 1: the bad middle entry reads as 0,
            // while the 1 after it is still read, so a bad entry does not end the list.
            ASSERT_EQ(mesh->GetMeshEdgeCount(), 3);
            EXPECT_EQ(mesh->GetEdges()[1], 0);
            EXPECT_EQ(mesh->GetEdges()[2], 1);
        }
    }
}

// A base mesh with normals and a blend shape "Head" of two channels whose
// targets are named Head.Smile and Head.Frown.
VykMesh* MeshWithShapes(VykScene* scene)
{
    VykMesh* mesh = VykMesh::Create(scene, "face");
    mesh->InitControlPoints(4);
    // Point i lies at (i, 2i, 0). With z at zero throughout, the offset a target adds in z can be
    // read directly off its point.
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(VykVector4(i, i * 2, 0, 0), i);
    mesh->BeginPolygon();
    for (int corner : {0, 1, 2, 3})
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
    VykLayer* layer = mesh->GetLayer(mesh->CreateLayer());
    auto* normals = Filled<VykLayerElementNormal>(mesh, "", eVykByControlPoint, eVykDirect);
    for (int i = 0; i < 4; ++i)
        normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
    layer->SetNormals(normals);
    VykBlendShape* blendShape = VykBlendShape::Create(scene, "Head");
    mesh->AddDeformer(blendShape);
    for (const char* name : {"Smile", "Frown"}) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, name);
        blendShape->AddBlendShapeChannel(channel);
        VykShape* shape = VykShape::Create(scene, (std::string("Head.") + name).c_str());
        // Only the moved point's normal travels: the file holds deltas
        // of the listed points alone.
        const int moved = name[0] == 'S' ? 1 : 3;
        // In memory a target holds complete positions for all four points, not offsets. The writer
        // has to work out the deltas against the base mesh, and the reader has to add them back.
        shape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) {
            // Starts from the base point and shifts one of them in z: point 1 by 0.5 for Smile,
            // point 3 by -0.75 for Frown. The other points stay equal to the base.
            VykVector4 point = mesh->GetControlPointAt(i);
            if (i == moved)
                point[2] += name[0] == 'S' ? 0.5 : -0.75;
            shape->SetControlPointAt(point, i);
        }
        VykLayer* shapeLayer = shape->GetLayer(shape->CreateLayer());
        auto* shapeNormals = VykLayerElementNormal::Create(shape, "");
        shapeNormals->SetMappingMode(eVykByControlPoint);
        // The moved point's normal is (0, 0.5, 1) while the base has (0, 0, 1), so there is a
        // normal delta for the same point as the position delta.
        for (int i = 0; i < 4; ++i)
            shapeNormals->GetDirectArray().Add(VykVector4(0, i == moved ? 0.5 : 0, 1, 0));
        shapeLayer->SetNormals(shapeNormals);
        channel->AddTargetShape(shape, 100.0);
    }
    return mesh;
}

TEST_F(Native6Geometry, BlendShapeTargetsComeBackAsChannelsNamedAfterTheirShapes)
{
    for (const int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykMesh* mesh = MeshWithShapes(scene);
        AddNode(scene, "Face", mesh);
        VykScene* read = RoundTrip(scene, format);
        auto* face = static_cast<VykMesh*>(NodeNamed(read, "Face")->GetNodeAttribute());
        ASSERT_NE(face, nullptr);
        // The argument selects the kind of deformer: 2 gives blend shapes here and 1 gives skins
        // in the tests below, as the casts on the results show.
        ASSERT_EQ(face->GetDeformerCount(2), 1);
        auto* blendShape = static_cast<VykBlendShape*>(face->GetDeformer(0, 2));
        EXPECT_STREQ(blendShape->GetName(), "Head");
        ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
        auto* source = static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2));
        for (int c = 0; c < 2; ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            VykShape* expected = source->GetBlendShapeChannel(c)->GetTargetShape(0);
            EXPECT_STREQ(channel->GetName(), source->GetBlendShapeChannel(c)->GetName());
            // The count is asserted before the first target and its weight are read. Each channel
            // was built with one target, whose full weight is 100.
            ASSERT_EQ(channel->GetTargetShapeCount(), 1);
            EXPECT_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
            VykShape* shape = channel->GetTargetShape(0);
            EXPECT_STREQ(shape->GetName(), expected->GetName());
            ASSERT_EQ(shape->GetControlPointsCount(), 4);
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 3; ++k)
                    EXPECT_DOUBLE_EQ(shape->GetControlPointAt(i)[k], expected->GetControlPointAt(i)[k]);
            VykLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
            ASSERT_NE(normals, nullptr);
            // All four normals must be present even though the file lists deltas for the moved
            // point alone; the others come from the base mesh. Only y is compared, the component
            // in which the moved normal differs.
            ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_DOUBLE_EQ(normals->GetDirectArray().GetAt(i)[1],
                                 expected->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i)[1]);
        }
    }
}

TEST_F(Native6Geometry, ShapeRecordsOfDamagedFilesAreKeptInsideTheirBase)
{
    struct Case {
        const char* name;
        std::vector<int32_t> indexes;
        std::vector<double> normals;
        int code;
        const char* blendShapeName;
        VykVector4 moved; // point 0 after the deltas
    };
    // In the first row both indices are replaced by 0, so both deltas of 0.5 are added to point 0
    // and it ends at (1, 1, 1). In the second, indices 0 and 3 are valid points, so point 0 moves
    // once, but the base has a single normal and the normal delta for index 3 has nowhere to go.
    const Case cases[] = {
        // Bad indices become 0 and move point 0.
        {"Head.Smile", {2147483647, -1}, {}, 4, "Head", VykVector4(1, 1, 1, 0)},
        // Normal deltas past the base's normals are dropped.
        {"Frown", {0, 3}, {0, 0, 1, 0, 0, 1}, 0, "", VykVector4(0.5, 0.5, 0.5, 0)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = CraftedModel("Mesh", [&c](VykFieldIO& io) {
            SquareFace(io);
            // The base normals are by polygon, and with one quad that means one normal for four
            // points. This mismatch between the number of points and the number of normals is what
            // the second case depends on.
            io.BeginWriteField("LayerElementNormal");
            io.WriteInt(0);
            io.BeginWriteBlock();
            io.WriteIntField("Version", 101);
            io.WriteStringField("MappingInformationType", "ByPolygon");
            io.WriteStringField("ReferenceInformationType", "Direct");
            DoubleArrayField(io, "Normals", {0, 0, 1});
            io.EndWriteBlockAndField();
            io.BeginWriteField("Layer");
            io.WriteInt(0);
            io.BeginWriteBlock();
            // The layer record ties the element to the mesh by type and index. The shape's normals
            // are built on those the base has on this layer.
            vyk_crafted_fields::LayerEntry(io, "LayerElementNormal", 0);
            io.EndWriteBlockAndField();
            io.BeginWriteField("Shape");
            io.WriteString(c.name);
            io.BeginWriteBlock();
            IntArrayField(io, "Indexes", c.indexes);
            // Within a shape record the vertices are offsets, three values for each entry of the
            // index list, hence six values for two indices.
            DoubleArrayField(io, "Vertices", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
            if (!c.normals.empty())
                DoubleArrayField(io, "Normals", c.normals);
            io.EndWriteBlockAndField();
        }, "shape" + std::to_string(n++) + ".vyk");
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(ImportWith(read, path, false), c.code);
        auto* mesh = static_cast<VykMesh*>(NodeNamed(read, "Thing")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetDeformerCount(2), 1);
        auto* blendShape = static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2));
        EXPECT_STREQ(blendShape->GetName(), c.blendShapeName);
        VykShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(shape->GetControlPointAt(0)[k], c.moved[k]);
        VykLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
        // The shape's normals are as many as the base's, not as many as the points or the deltas
        // in the record.
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 1);
        if (!c.normals.empty()) {
            // The base normal's z of 1 plus the delta's 1 gives 2, which shows that the delta for
            // index 0 was applied although the one for index 3 was dropped.
            EXPECT_DOUBLE_EQ(normals->GetDirectArray().GetAt(0)[2], 2.0);
        }
    }
}

// Builds a matrix that differs for each seed, so that a cluster's four matrices cannot be
// exchanged without the test failing. Seed 2 gives translation (2, -2, 4), rotation (20, 20, -60)
// and scale (3, 1, 2).
VykAffineMatrix TestMatrix(double seed)
{
    VykAffineMatrix matrix;
    matrix.SetTRS(VykVector4(seed, -seed, 2 * seed, 0), VykVector4(10 * seed, 20, -30 * seed, 0),
                  VykVector4(1 + seed, 1, 2, 0));
    return matrix;
}

// Compares all sixteen entries with one absolute limit of 1e-9, used for the binary formats as
// well as for text, unlike the mesh comparison with its tolerance per format.
bool NearlyEqual(const VykAffineMatrix& a, const VykAffineMatrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(a[r][c] - b[r][c]) > 1e-9)
                return false;
    return true;
}

TEST_F(Native6Geometry, SkinsClustersVertexCacheDeformersAndWeightedMapsSurviveEveryFileType)
{
    for (const int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykMesh* mesh = RichMesh(scene);
        AddNode(scene, "Body", mesh);
        VykNode* bone = AddNode(scene, "Bone", nullptr);
        VykNode* associate = AddNode(scene, "Associate", nullptr);
        VykSkin* skin = VykSkin::Create(scene, "skin");
        skin->SetDeformAccuracy(12.5);
        mesh->AddDeformer(skin);
        VykCluster* cluster = VykCluster::Create(scene, "cluster");
        // The cluster refers to two nodes of the scene, so the file has to carry these links and
        // the reader has to resolve them to the new scene's own nodes. They are checked by pointer
        // further down.
        cluster->SetLink(bone);
        cluster->SetAssociateModel(associate);
        cluster->SetLinkMode(2);
        cluster->SetUserData("id7", "some text");
        // The indices 1 and 4 lie within the five points of RichMesh.
        cluster->AddControlPointIndex(1, 0.25);
        cluster->AddControlPointIndex(4, 0.75);
        cluster->SetTransformMatrix(TestMatrix(1));
        cluster->SetTransformLinkMatrix(TestMatrix(2));
        cluster->SetTransformAssociateModelMatrix(TestMatrix(3));
        cluster->SetTransformParentMatrix(TestMatrix(4));
        skin->AddCluster(cluster);
        VykVertexCacheDeformer* cacheDeformer = VykVertexCacheDeformer::Create(scene, "cache");
        mesh->AddDeformer(cacheDeformer);
        // The mapping has 3 source and 2 destination elements, and Add takes source, destination
        // and weight. Source 1 is left without a relation, so an empty entry between filled ones
        // has to survive.
        VykWeightedMapping mapping(3, 2);
        mapping.Add(0, 1, 0.5);
        mapping.Add(2, 0, 0.25);
        mapping.Add(2, 1, 0.75);
        VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(scene, "map");
        // The map is attached to no geometry; it is in the scene by creation alone, and is found
        // again by its class. The mapping is local to the loop body and so still exists when the
        // scene is written.
        map->SetValues(&mapping);

        VykScene* read = RoundTrip(scene, format);
        auto* body = static_cast<VykMesh*>(NodeNamed(read, "Body")->GetNodeAttribute());
        ASSERT_EQ(body->GetDeformerCount(1), 1);
        auto* skinRead = static_cast<VykSkin*>(body->GetDeformer(0, 1));
        EXPECT_EQ(skinRead->GetDeformAccuracy(), 12.5);
        ASSERT_EQ(skinRead->GetClusterCount(), 1);
        VykCluster* clusterRead = skinRead->GetCluster(0);
        EXPECT_EQ(clusterRead->GetLink(), NodeNamed(read, "Bone"));
        EXPECT_EQ(clusterRead->GetAssociateModel(), NodeNamed(read, "Associate"));
        EXPECT_EQ(clusterRead->GetLinkMode(), 2);
        EXPECT_STREQ(clusterRead->GetUserDataID(), "id7");
        EXPECT_STREQ(clusterRead->GetUserData(), "some text");
        ASSERT_EQ(clusterRead->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(clusterRead->GetControlPointIndices()[1], 4);
        EXPECT_EQ(clusterRead->GetControlPointWeights()[1], 0.75);
        EXPECT_TRUE(NearlyEqual(clusterRead->GetTransformMatrix(), TestMatrix(1)));
        EXPECT_TRUE(NearlyEqual(clusterRead->GetTransformLinkMatrix(), TestMatrix(2)));
        EXPECT_TRUE(NearlyEqual(clusterRead->GetTransformAssociateModelMatrix(), TestMatrix(3)));
        EXPECT_TRUE(NearlyEqual(clusterRead->GetTransformParentMatrix(), TestMatrix(4)));
        // Counted without a kind, the deformers are the skin and the vertex cache.
        EXPECT_EQ(body->GetDeformerCount(), 2);
        ASSERT_NE(FirstOf<VykVertexCacheDeformer>(read), nullptr);
        auto* mapRead = FirstOf<VykGeometryWeightedMap>(read);
        ASSERT_NE(mapRead, nullptr);
        const VykWeightedMapping* values = mapRead->GetValues();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->GetElementCount(0), 3);
        EXPECT_EQ(values->GetElementCount(1), 2);
        EXPECT_EQ(values->GetRelationCount(0, 1), 0);
        // Relations are read by their position in the order they were added: for source 2,
        // position 0 is destination 0 and position 1 is destination 1 with weight 0.75.
        ASSERT_EQ(values->GetRelationCount(0, 2), 2);
        EXPECT_EQ(values->GetRelation(0, 2, 1).index, 1);
        EXPECT_EQ(values->GetRelation(0, 2, 1).weight, 0.75);
    }
}


// Fills the points and knots of a surface whose order and control points are already set, since it
// loops over the counts the surface reports. The fourth component runs 1, 1.25, 1.5 and so on, so
// weights that are lost or swapped are noticed. The V knots start at knotBase to set them apart
// from the U knots.
template <typename Grid>
void FillGrid(Grid* grid, double knotBase)
{
    for (int i = 0; i < grid->GetControlPointsCount(); ++i)
        grid->SetControlPointAt(VykVector4(i, 10 + i, -i * 0.5, 1 + i * 0.25), i);
    for (int k = 0; k < grid->GetUKnotCount(); ++k)
        grid->GetUKnotVector()[k] = k;
    for (int k = 0; k < grid->GetVKnotCount(); ++k)
        grid->GetVKnotVector()[k] = knotBase + k;
}

// Compares two surfaces of the same class, either the older kind or the newer one. Null and the
// point count are asserted before the loops, and the fourth component is included because it holds
// the point's weight.
template <typename Grid>
void ExpectSameGrid(Grid* expected, Grid* actual, double tolerance)
{
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->GetUCount(), expected->GetUCount());
    EXPECT_EQ(actual->GetVCount(), expected->GetVCount());
    EXPECT_EQ(actual->GetUOrder(), expected->GetUOrder());
    EXPECT_EQ(actual->GetVOrder(), expected->GetVOrder());
    EXPECT_EQ(actual->GetNurbsUType(), expected->GetNurbsUType());
    EXPECT_EQ(actual->GetNurbsVType(), expected->GetNurbsVType());
    EXPECT_EQ(actual->GetUStep(), expected->GetUStep());
    EXPECT_EQ(actual->GetSurfaceMode(), expected->GetSurfaceMode());
    ASSERT_EQ(actual->GetControlPointsCount(), expected->GetControlPointsCount());
    for (int i = 0; i < expected->GetControlPointsCount(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(Near(actual->GetControlPointAt(i)[c], expected->GetControlPointAt(i)[c], tolerance));
    ASSERT_EQ(actual->GetUKnotCount(), expected->GetUKnotCount());
    ASSERT_EQ(actual->GetVKnotCount(), expected->GetVKnotCount());
    for (int k = 0; k < expected->GetVKnotCount(); ++k)
        EXPECT_TRUE(Near(actual->GetVKnotVector()[k], expected->GetVKnotVector()[k], tolerance));
}

TEST_F(Native6Geometry, EveryNurbsFamilyKindSurvivesEveryFileType)
{
    for (const int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        const double tolerance = format == kVyk6Ascii ? 1e-14 : 0.0;
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNurbs* nurbs = VykNurbs::Create(scene, "nurbs");
        // The order is set before InitControlPoints and the knots are written after it, here and
        // for the other surfaces and curves of this document. The number of knots follows from the
        // order as well as the point count, so knots written earlier could have the wrong length.
        nurbs->SetOrder(3, 2);
        ASSERT_TRUE(nurbs->InitControlPoints(4, eVykNurbsOpen, 3, eVykNurbsClosed));
        FillGrid(nurbs, 50);
        // One entry of the multiplicities is changed so that the file has something to carry; it
        // is checked separately because ExpectSameGrid does not look at multiplicities.
        nurbs->GetUMultiplicityVector()[1] = 2;
        nurbs->SetStep(5, 7);
        AddNode(scene, "NurbsNode", nurbs);
        VykNurbsSurface* surface = VykNurbsSurface::Create(scene, "surface");
        surface->SetOrder(2, 2);
        ASSERT_TRUE(surface->InitControlPoints(2, eVykNurbsPeriodic, 3, eVykNurbsOpen));
        FillGrid(surface, 20);
        surface->SetFlipNormals(true);
        AddNode(scene, "SurfaceNode", surface);
        VykPatch* patch = VykPatch::Create(scene, "patch");
        // The two directions get different types and counts, so exchanging U and V is visible. The
        // six points below are 2 times 3.
        patch->InitControlPoints(2, eVykPatchBSpline, 3, eVykPatchBezierQuadric);
        for (int i = 0; i < 6; ++i)
            patch->SetControlPointAt(VykVector4(i, 1, -i, 1), i);
        patch->SetClosed(true, false);
        // The first argument is the bottom cap and the second the top, as the checks after reading
        // show: U comes back with its top capped and its bottom open.
        patch->SetUCapped(false, true);
        patch->SetVCapped(true, true);
        AddNode(scene, "PatchNode", patch);
        VykNurbsCurve* curve = VykNurbsCurve::Create(scene, "curve");
        curve->SetOrder(3);
        curve->InitControlPoints(5, eVykCurveClosed);
        for (int i = 0; i < 5; ++i)
            curve->SetControlPointAt(VykVector4(i, i * i, 0, 1 + i), i);
        for (int k = 0; k < curve->GetKnotCount(); ++k)
            curve->GetKnotVector()[k] = k * 0.5;
        AddNode(scene, "CurveNode", curve);
        VykTrimNurbsSurface* trimmed = VykTrimNurbsSurface::Create(scene, "trimmed");
        // This surface gets no node of its own. It reaches the file through the trimmed surface
        // that refers to it, as the edge curve does through its boundary.
        VykNurbsSurface* base = VykNurbsSurface::Create(scene, "trimBase");
        base->SetOrder(2, 2);
        ASSERT_TRUE(base->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen));
        FillGrid(base, 0);
        trimmed->SetNurbsSurface(base);
        VykBoundary* boundary = VykBoundary::Create(scene, "boundary");
        VykNurbsCurve* edge = VykNurbsCurve::Create(scene, "edge");
        edge->SetOrder(2);
        edge->InitControlPoints(2, eVykCurveOpen);
        for (int i = 0; i < 2; ++i)
            edge->SetControlPointAt(VykVector4(i, 0, 0, 1), i);
        for (int k = 0; k < edge->GetKnotCount(); ++k)
            edge->GetKnotVector()[k] = k;
        boundary->AddCurve(edge);
        trimmed->AddBoundary(boundary);
        trimmed->SetFlipNormals(true);
        AddNode(scene, "TrimNode", trimmed);

        VykScene* read = RoundTrip(scene, format);
        ExpectSameGrid(nurbs, static_cast<VykNurbs*>(NodeNamed(read, "NurbsNode")->GetNodeAttribute()), tolerance);
        auto* nurbsRead = static_cast<VykNurbs*>(NodeNamed(read, "NurbsNode")->GetNodeAttribute());
        EXPECT_EQ(nurbsRead->GetUMultiplicityVector()[1], 2);
        // ExpectSameGrid looks at the U step alone; the V step of 7 is checked here.
        EXPECT_EQ(nurbsRead->GetVStep(), 7);
        auto* surfaceRead = static_cast<VykNurbsSurface*>(NodeNamed(read, "SurfaceNode")->GetNodeAttribute());
        ExpectSameGrid(surface, surfaceRead, tolerance);
        EXPECT_TRUE(surfaceRead->GetFlipNormals());
        auto* patchRead = static_cast<VykPatch*>(NodeNamed(read, "PatchNode")->GetNodeAttribute());
        ASSERT_NE(patchRead, nullptr);
        EXPECT_EQ(patchRead->GetPatchUType(), eVykPatchBSpline);
        EXPECT_EQ(patchRead->GetPatchVType(), eVykPatchBezierQuadric);
        EXPECT_EQ(patchRead->GetUCount(), 2);
        EXPECT_EQ(patchRead->GetVCount(), 3);
        EXPECT_TRUE(patchRead->GetUClosed());
        EXPECT_FALSE(patchRead->GetVClosed());
        EXPECT_TRUE(patchRead->GetUCappedTop());
        EXPECT_FALSE(patchRead->GetUCappedBottom());
        EXPECT_TRUE(patchRead->GetVCappedBottom());
        EXPECT_EQ(patchRead->GetControlPointAt(5)[2], -5.0);
        auto* curveRead = static_cast<VykNurbsCurve*>(NodeNamed(read, "CurveNode")->GetNodeAttribute());
        ASSERT_NE(curveRead, nullptr);
        EXPECT_EQ(curveRead->GetOrder(), 3);
        EXPECT_EQ(curveRead->GetType(), eVykCurveClosed);
        EXPECT_TRUE(curveRead->GetRational());
        ASSERT_EQ(curveRead->GetKnotCount(), curve->GetKnotCount());
        // Knot k was set to k * 0.5, so knot 3 is 1.5, a value that the text format also holds
        // exactly.
        EXPECT_EQ(curveRead->GetKnotVector()[3], 1.5);
        EXPECT_TRUE(Near(curveRead->GetControlPointAt(4)[3], 5.0, tolerance));
        auto* trimmedRead = static_cast<VykTrimNurbsSurface*>(NodeNamed(read, "TrimNode")->GetNodeAttribute());
        ASSERT_NE(trimmedRead, nullptr);
        EXPECT_TRUE(trimmedRead->GetFlipNormals());
        ASSERT_NE(trimmedRead->GetNurbsSurface(), nullptr);
        ExpectSameGrid(base, trimmedRead->GetNurbsSurface(), tolerance);
        // The count for region 0 is asserted before the first boundary is fetched and its curve
        // used.
        ASSERT_GT(trimmedRead->GetBoundaryCount(0), 0);
        ASSERT_EQ(trimmedRead->GetBoundary(0, 0)->GetCurveCount(), 1);
        EXPECT_EQ(trimmedRead->GetBoundary(0, 0)->GetCurve(0)->GetControlPointsCount(), 2);
    }
}

TEST_F(Native6Geometry, GridsAskingForASwapAndPatchTypesOutsideTheTableAreWrittenSoTheyReadBack)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNurbs* nurbs = VykNurbs::Create(scene, "nurbs");
    nurbs->SetOrder(2, 3);
    // Count, order and type all differ between U and V, so the exchange can be seen in each of
    // them.
    ASSERT_TRUE(nurbs->InitControlPoints(4, eVykNurbsOpen, 6, eVykNurbsPeriodic));
    FillGrid(nurbs, 100);
    // Asks the writer to exchange the two directions in the file. The source surface must not
    // change, which is checked at the end by its U count still being 4.
    nurbs->SetSwapUV(true);
    AddNode(scene, "Swapped", nurbs);
    VykPatch* patch = VykPatch::Create(scene, "patch");
    // The cast makes a type value that the writer has no name for.
    patch->InitControlPoints(2, static_cast<VykPatchType>(5), 2, eVykPatchCardinal);
    AddNode(scene, "OddPatch", patch);
    VykScene* read = RoundTrip(scene, 3);
    auto* swapped = static_cast<VykNurbs*>(NodeNamed(read, "Swapped")->GetNodeAttribute());
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->GetUCount(), 6);
    EXPECT_EQ(swapped->GetVCount(), 4);
    EXPECT_EQ(swapped->GetUOrder(), 3);
    EXPECT_EQ(swapped->GetUKnotCount(), nurbs->GetVKnotCount());
    EXPECT_EQ(swapped->GetVKnotCount(), nurbs->GetUKnotCount());
    // The read U knots are the source's V knots, which FillGrid started at 100, so knot 1 is 101.
    // Without the exchange it would be 1.
    EXPECT_EQ(swapped->GetUKnotVector()[1], 101.0);
    EXPECT_EQ(nurbs->GetUCount(), 4);
    // The unknown U type is written "Linear": V keeps its own name.
    auto* patchRead = static_cast<VykPatch*>(NodeNamed(read, "OddPatch")->GetNodeAttribute());
    ASSERT_NE(patchRead, nullptr);
    EXPECT_EQ(patchRead->GetPatchUType(), eVykPatchLinear);
    EXPECT_EQ(patchRead->GetPatchVType(), eVykPatchCardinal);
}

TEST_F(Native6Geometry, NurbsRecordsCheckKnotsWeightsFormsAndDimensions)
{
    struct Case {
        const char* subtype;
        int32_t uCount;
        int32_t vCount;
        int knots;          // per direction
        double weight;      // of every point
        const char* form;   // null: no "Form"
        int extraPoints;    // values past the grid
        const char* message; // empty: the surface is kept
    };
    // The order is 4 both ways and the file holds 16 points, whatever the dimensions say. An open
    // direction needs 4 + 4 = 8 knots: with 9, "Nurb" is kept and "NurbsSurface" refused. A weight
    // of 0.00001 is refused while 0.0000101 passes. One extra value makes 65 instead of 64.
    // Dimensions of 100000 by 100000 ask for ten thousand million points, more than a 32-bit
    // integer can count.
    const Case cases[] = {
        {"Nurb", 4, 4, 9, 1.0, "Open", 0, ""},
        // Both directions report; the status keeps the last message.
        {"NurbsSurface", 4, 4, 9, 1.0, "Open", 0, "[NurbsSurface] Bad number of elements in array (V Knot)"},
        {"NurbsSurface", 4, 4, 8, 1.0, "Open", 0, ""},
        {"Nurb", 4, 4, 11, 1.0, nullptr, 0, ""},
        {"Nurb", 4, 4, 8, 0.00001, "Open", 0, "[Nurbs] Invalid ControlPoint Weight component value"},
        {"Nurb", 4, 4, 8, 0.0000101, "Open", 0, ""},
        {"Nurb", 4, 4, 8, 1.0, "Open", 1, "[Nurbs] Unknown ControlPoints Type"},
        {"Nurb", 4, 4, 11, 1.0, "Sideways", 0, "[Nurbs] Unknown V Type"},
        {"Nurb", 100000, 100000, 8, 1.0, "Open", 0, "[Nurbs] Unknown ControlPoints Type"},
        {"NurbsSurface", -4, 4, 8, 1.0, "Open", 0, "[NurbsSurface] Bad number of elements in array (ControlPoints)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The two subtypes differ in the name of their order field, so the crafted record has to
        // pick the right one.
        const bool old = std::string(c.subtype) == "Nurb";
        CraftedFile6 file;
        file.types = {"Model", "Geometry"};
        file.objects = [&c, old](VykFieldIO& io) {
            CraftedFile6::BeginRecord(io, "Model", "Model::Thing", "Null");
            io.WriteIntField("Version", 232);
            io.EndWriteBlockAndField();
            CraftedFile6::BeginRecord(io, "Geometry", "Geometry::grid", c.subtype);
            io.BeginWriteField(old ? "NurbOrder" : "NurbsSurfaceOrder");
            io.WriteInt(4);
            io.WriteInt(4);
            io.EndWriteField();
            io.BeginWriteField("Dimensions");
            io.WriteInt(c.uCount);
            io.WriteInt(c.vCount);
            io.EndWriteField();
            if (c.form) {
                io.BeginWriteField("Form");
                io.WriteString(c.form);
                io.WriteString(c.form);
                io.EndWriteField();
            }
            // The list is built from the fixed 4 by 4 grid and the extra values, not from the
            // case's dimensions. That is how a record with wrong dimensions comes to disagree with
            // its own data.
            std::vector<double> points;
            for (int i = 0; i < 16; ++i)
                points.insert(points.end(), {double(i), 0.0, 1.0, c.weight});
            for (int e = 0; e < c.extraPoints; ++e)
                points.push_back(0.0);
            DoubleArrayField(io, "Points", points);
            std::vector<double> knots;
            for (int k = 0; k < c.knots; ++k)
                knots.push_back(k);
            DoubleArrayField(io, "KnotVectorU", knots);
            DoubleArrayField(io, "KnotVectorV", knots);
            io.EndWriteBlockAndField();
        };
        // The geometry is a record of its own here, so it needs a second connection to the node,
        // besides the one that puts the node under the root.
        file.connections = [](VykFieldIO& io) {
            CraftedFile6::Connect(io, {"OO", "Model::Thing", "Model::Scene"});
            CraftedFile6::Connect(io, {"OO", "Geometry::grid", "Model::Thing"});
        };
        const std::string path = PathOf("grid" + std::to_string(n++) + ".vyk");
        file.Write(path);
        VykScene* read = VykScene::Create(mManager, "read");
        std::string message;
        // The returned code is not compared; a case is judged by whether the surface exists and by
        // the message.
        ImportWith(read, path, false, &message);
        const bool kept = *c.message == '\0';
        // Either class counts, so one check serves both subtypes.
        EXPECT_EQ(FirstOf<VykNurbs>(read) != nullptr || FirstOf<VykNurbsSurface>(read) != nullptr, kept) << message;
        if (!kept) {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}


// Begins a layer-element record with its head.
void ElementHead(VykFieldIO& io, const char* record, int version, const char* mapping, const char* reference)
{
    // The record is left open on purpose: the caller adds the fields of its element kind and then
    // ends the block and field. The number written is 0 for each record, even when a file holds
    // several of the same kind.
    io.BeginWriteField(record);
    io.WriteInt(0);
    io.BeginWriteBlock();
    io.WriteIntField("Version", version);
    io.WriteStringField("Name", "");
    io.WriteStringField("MappingInformationType", mapping);
    io.WriteStringField("ReferenceInformationType", reference);
}

// Writes a layer that refers to elements written before it, each entry naming an element type and
// its index. The layer number is passed through unchecked, so a test can write a negative one.
void LayerRecord(VykFieldIO& io, int32_t number, const std::vector<std::pair<const char*, int>>& entries)
{
    io.BeginWriteField("Layer");
    io.WriteInt(number);
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    for (const auto& [type, typed] : entries)
        vyk_crafted_fields::LayerEntry(io, type, typed);
    io.EndWriteBlockAndField();
}

TEST_F(Native6Geometry, TextureElementsReadTheirBlendModesAlphasAndIndices)
{
    struct Case {
        const char* blendMode;
        double alpha;
        int mode;
        double alphaRead;
    };
    // A trailing tab is part of the name: "Screen" reads as mode 5, like "Translucent", but
    // "Screen" with a tab reads as 12. The alpha is limited to the range from 0 to 1, so 1.5
    // becomes 1 and -1 becomes 0.
    const Case cases[] = {{"Translucent", 0.5, 5, 0.5}, {"Screen", 1.5, 5, 1.0},   {"Screen\t", -1.0, 12, 0.0},
                          {"Hardlight\t", 0.25, 17, 0.25}, {"Darken", 1.0, 7, 1.0}, {"MaxBlend", 1.0, 31, 1.0}};
    const std::string path = CraftedModel("Mesh", [&cases](VykFieldIO& io) {
        SquareFace(io);
        // Six records of the same kind, each with the number 0 in its head. The layers below refer
        // to them by 0 to 5, so it is their order in the file that tells them apart.
        for (const Case& c : cases) {
            ElementHead(io, "LayerElementBumpTextures", 101, "AllSame", "IndexToDirect");
            io.WriteStringField("BlendMode", c.blendMode);
            io.WriteDoubleField("TextureAlpha", c.alpha);
            IntArrayField(io, "TextureId", {0});
            io.EndWriteBlockAndField();
        }
        // A direct texture element is not kept: its entry gets a fresh one.
        ElementHead(io, "LayerElementTexture", 101, "AllSame", "Direct");
        io.EndWriteBlockAndField();
        // Layer l takes bump element l, so the case and the layer share one index in the checks.
        // All six layers name the same texture entry 0.
        for (int l = 0; l < 6; ++l)
            LayerRecord(io, l, {{"LayerElementBumpTextures", l}, {"LayerElementTexture", 0}});
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(ImportWith(read, path, false), 0);
    auto* mesh = static_cast<VykMesh*>(NodeNamed(read, "Thing")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLayerCount(), 6);
    for (int l = 0; l < 6; ++l) {
        SCOPED_TRACE(l);
        // Textures are fetched by channel number: 24 is where the bump element ends up and 14 is
        // the one for the plain texture record.
        VykLayerElementTexture* bump = mesh->GetLayer(l)->GetTextures(24);
        ASSERT_NE(bump, nullptr);
        EXPECT_EQ(bump->GetBlendMode(), cases[l].mode);
        EXPECT_EQ(bump->GetAlpha(), cases[l].alphaRead);
        VykLayerElementTexture* diffuse = mesh->GetLayer(l)->GetTextures(14);
        ASSERT_NE(diffuse, nullptr);
        EXPECT_EQ(diffuse->GetMappingMode(), eVykAllSame);
    }
}

TEST_F(Native6Geometry, DamagedLayersUserDataAndSubdivisionsGiveTheirCodesAndKeepTheRest)
{
    struct Case {
        const char* name;
        std::function<void(VykFieldIO&)> records;
        int code;
        std::function<void(VykMesh*)> check;
    };
    // Each row writes its own records after the square's face, expects an import code and inspects
    // the mesh. The mesh survives in all three. A layer numbered -5 is passed over and layer 0
    // still gets the hole. String user data is left out, but the visibility beside it stays. A
    // group of -7 gives code 4 and leaves the element with no indices.
    const Case cases[] = {
        {"negative layer number",
         [](VykFieldIO& io) {
             ElementHead(io, "LayerElementHole", 100, "ByPolygon", "Direct");
             IntArrayField(io, "Hole", {1});
             io.EndWriteBlockAndField();
             LayerRecord(io, -5, {{"LayerElementHole", 0}});
             LayerRecord(io, 0, {{"LayerElementHole", 0}});
         },
         0,
         [](VykMesh* mesh) {
             ASSERT_EQ(mesh->GetLayerCount(), 1);
             ASSERT_NE(mesh->GetLayer(0)->GetHole(), nullptr);
             EXPECT_TRUE(mesh->GetLayer(0)->GetHole()->GetDirectArray().GetAt(0));
         }},
        {"string user data",
         [](VykFieldIO& io) {
             ElementHead(io, "LayerElementUserData", 101, "ByPolygon", "Direct");
             io.WriteIntField("UserDataId", 3);
             io.BeginWriteField("UserDataArray");
             io.BeginWriteBlock();
             io.WriteStringField("UserDataType", "KString");
             io.WriteStringField("UserDataName", "text");
             io.WriteStringField("UserData", "abc");
             io.EndWriteBlockAndField();
             io.EndWriteBlockAndField();
             ElementHead(io, "LayerElementVisibility", 101, "ByPolygon", "Direct");
             IntArrayField(io, "Visibility", {1});
             io.EndWriteBlockAndField();
             LayerRecord(io, 0, {{"LayerElementUserData", 0}, {"LayerElementVisibility", 0}});
         },
         0,
         [](VykMesh* mesh) {
             ASSERT_EQ(mesh->GetLayerCount(), 1);
             EXPECT_EQ(mesh->GetLayer(0)->GetUserData(), nullptr);
             EXPECT_NE(mesh->GetLayer(0)->GetVisibility(), nullptr);
         }},
        {"polygon group strict",
         [](VykFieldIO& io) {
             ElementHead(io, "LayerElementPolygonGroup", 101, "ByPolygon", "Index");
             IntArrayField(io, "PolygonGroup", {-7});
             io.EndWriteBlockAndField();
             LayerRecord(io, 0, {{"LayerElementPolygonGroup", 0}});
         },
         4,
         [](VykMesh* mesh) {
             ASSERT_NE(mesh->GetLayer(0)->GetPolygonGroups(), nullptr);
             EXPECT_EQ(mesh->GetLayer(0)->GetPolygonGroups()->GetIndexArray().GetCount(), 0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = CraftedModel("Mesh", [&c](VykFieldIO& io) {
            SquareFace(io);
            c.records(io);
        }, "damaged" + std::to_string(n++) + ".vyk");
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(ImportWith(read, path, false), c.code);
        auto* mesh = static_cast<VykMesh*>(NodeNamed(read, "Thing")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        // An ASSERT that fails inside the check returns from that lambda alone, so the remaining
        // rows still run.
        c.check(mesh);
    }

    // A subdivision without levels is kept without them.
    CraftedFile6 file;
    // This file has a geometry record but no node and no connections, so the subdivision can be
    // found by its class alone.
    file.types = {"Geometry"};
    file.objects = [](VykFieldIO& io) {
        CraftedFile6::BeginRecord(io, "Geometry", "Geometry::sub", "Subdiv");
        io.WriteIntField("GeometryVersion", 100);
        // A negative count is read as no levels, without an error. The current level is kept as
        // written, 3, although no level of that number exists.
        io.WriteIntField("LevelCount", -1);
        io.WriteIntField("CurrentLevel", 3);
        io.EndWriteBlockAndField();
    };
    const std::string subdivPath = PathOf("subdiv.vyk");
    file.Write(subdivPath);
    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_EQ(ImportWith(read, subdivPath, false), 0);
    auto* subdiv = FirstOf<VykSubDiv>(read);
    ASSERT_NE(subdiv, nullptr);
    EXPECT_EQ(subdiv->GetLevelCount(), 0);
    EXPECT_EQ(subdiv->GetCurrentLevel(), 3);
}

TEST_F(Native6Geometry, AFileCutInsideAMeshIsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    AddNode(scene, "Body", RichMesh(scene));
    const std::string path = PathOf("whole.vyk");
    ASSERT_TRUE(Export(scene, path, 3));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The field name is searched as plain bytes, which works because the file was exported in the
    // unencrypted binary format.
    const size_t at = bytes.find("PolygonVertexIndex");
    ASSERT_NE(at, std::string::npos);
    const std::string cutPath = PathOf("cut.vyk");
    // The name is 18 bytes long, so the cut falls two bytes after it, inside the field's data. The
    // temporary stream closes at the end of the statement, so the shortened file is complete on
    // disk before it is imported.
    std::ofstream(cutPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(at + 20));
    VykScene* read = VykScene::Create(mManager, "read");
    EXPECT_EQ(ImportWith(read, cutPath, false), 7);
}


TEST_F(Native6Geometry, AVyk7SceneWrittenAsVyk6ReadsBackEqualButForTheWValues)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykMesh* mesh = RichMesh(scene);
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    // Gives one normal a w other than zero. RichMesh leaves w at zero, so without this the loss in
    // the VYK 6 file could not be seen.
    normals->GetDirectArray().SetAt(2, VykVector4(0, 0.2, 1, 0.5));
    AddNode(scene, "Body", mesh);
    AddNode(scene, "Face", MeshWithShapes(scene));
    const std::string path7 = PathOf("first.vyk");
    // Format 0 writes VYK 7. The scene read from it, not the one built in memory, is the reference
    // for the VYK 6 trip that follows.
    ASSERT_TRUE(Export(scene, path7, 0));
    VykScene* middle = VykScene::Create(mManager, "middle");
    ASSERT_EQ(Import(middle, path7), 0);
    VykScene* read = RoundTrip(middle, 3);
    auto* before = static_cast<VykMesh*>(NodeNamed(middle, "Body")->GetNodeAttribute());
    auto* after = static_cast<VykMesh*>(NodeNamed(read, "Body")->GetNodeAttribute());
    // This passes in spite of the lost w, because normals are compared by three components. The
    // two checks below look at w itself: 0.5 before the VYK 6 file and 0 after it.
    ExpectSameMesh(before, after, 0.0);
    EXPECT_EQ(before->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(2)[3], 0.5);
    EXPECT_EQ(after->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(2)[3], 0.0);
    auto* face = static_cast<VykMesh*>(NodeNamed(read, "Face")->GetNodeAttribute());
    ASSERT_EQ(face->GetDeformerCount(2), 1);
    auto* blendShape = static_cast<VykBlendShape*>(face->GetDeformer(0, 2));
    EXPECT_STREQ(blendShape->GetName(), "Head");
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
    // Channel 1 is Frown, whose moved point is 3. The base has z = 0 there, so the value read is
    // the offset of -0.75 itself.
    EXPECT_DOUBLE_EQ(blendShape->GetBlendShapeChannel(1)->GetTargetShape(0)->GetControlPointAt(3)[2], -0.75);
}

} // namespace vyk6_geometry_test

namespace vyk6_geometry_test {

// A "Link" keeps the names it gives for its link node and associate model;
// control-point indices outside the geometry are kept as read but never
// move a point: the strict check reports a negative one, and skinning
// skips those past the points.
TEST_F(Native6Geometry, LinksKeepTheirNamesAndIndicesOutsideTheGeometryMoveNoPoint)
{
    struct Case {
        const char* name;
        std::vector<int32_t> indexes;
        bool relaxed;
        int code;
        int skins;
    };
    // The doubtful index stands between two valid ones, 1 and 3, so the rows also show that the
    // entries around it are still used. Under the strict check a negative index costs the mesh its
    // whole skin, while the mesh itself stays.
    const Case cases[] = {
        {"past the points", {1, 2147483647, 3}, false, 0, 1},
        {"negative, strict", {1, -1, 3}, false, VykStatus::MalformedScene, 0},
        {"negative, relaxed", {1, -1, 3}, true, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = CraftedModel("Mesh", [&c](VykFieldIO& io) {
            SquareFace(io);
            io.BeginWriteField("Link");
            io.WriteString("Model::Bone");
            io.BeginWriteBlock();
            io.BeginWriteField("Indexes");
            for (const int32_t index : c.indexes)
                io.WriteInt(index);
            io.EndWriteField();
            io.BeginWriteField("Weights");
            // One weight for each index, all 1.0, so a point that follows the bone moves by the
            // bone's full distance.
            for (size_t i = 0; i < c.indexes.size(); ++i)
                io.WriteDouble(1.0);
            io.EndWriteField();
            io.BeginWriteField("AssociateModel");
            io.WriteString("Model::Hip");
            io.BeginWriteBlock();
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
        }, "links" + std::to_string(n++) + ".vyk");
        VykScene* read = VykScene::Create(mManager, "read");
        std::string message;
        EXPECT_EQ(ImportWith(read, path, c.relaxed, &message), c.code) << message;
        auto* mesh = static_cast<VykMesh*>(NodeNamed(read, "Thing")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetDeformerCount(1), c.skins);
        // Without a skin there is no cluster to inspect or deform with.
        if (c.skins == 0)
            continue;
        auto* skin = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
        ASSERT_EQ(skin->GetClusterCount(), 1);
        VykCluster* cluster = skin->GetCluster(0);
        // The file has no record for the bone or the hip, so the cluster has names but no nodes to
        // point at. The names are kept with their "Model::" prefix.
        EXPECT_STREQ(cluster->GetLinkName(), "Model::Bone");
        EXPECT_STREQ(cluster->GetAssociateModelName(), "Model::Hip");
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), 3);
        EXPECT_EQ(cluster->GetControlPointIndices()[1], c.indexes[1]);
        // A bone one unit along x moves points 1 and 3 only.
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(read), "take");
        VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
        VykNode* bone = VykNode::Create(static_cast<VykObject*>(read), "Bone");
        bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 0.0, 0.0));
        // The link is set by hand to the node made above, since the file could not supply one. The
        // cluster's indices are still those read from the file, including the one outside the
        // geometry.
        cluster->SetLink(bone);
        VykDeformedGeometryEvaluator evaluator;
        ASSERT_TRUE(evaluator.Prepare(NodeNamed(read, "Thing"), mesh));
        // The points are deformed in place, so the evaluator gets a copy and the mesh keeps the
        // rest positions that the loop below compares with.
        std::vector<VykVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + 4);
        ASSERT_TRUE(evaluator.DeformBySkins(points.data(), VykTime(0)));
        // The square's x values are 0, 1, 1, 0. Points 1 and 3 gain 1, so the expected result is
        // 0, 2, 1, 1. It is the same for both rows that keep their skin, whether the bad index is
        // -1 or the largest 32-bit value.
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(points[static_cast<size_t>(i)][0], mesh->GetControlPointAt(i)[0] + (i % 2 ? 1.0 : 0.0)) << i;
    }
}

} // namespace vyk6_geometry_test
