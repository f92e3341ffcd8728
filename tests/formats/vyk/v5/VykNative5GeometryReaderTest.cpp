// The VYK 5 reader's geometry sections on crafted files of the old layout:
// polygon decoding, groups, colours, NURBS forms, weights and point counts,
// layered texture ids and UV ids, shape indices, the new layout's layer
// elements, and damaged files that must give their codes without sizing
// anything from a count they claim.
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"
#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vyk5_geometry_reader_test {

using namespace vyk5_geometry_test;
using vyk5_test::Model;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;
using vyk_crafted_fields::BareDefinitions;
using vyk_crafted_fields::LayerEntry;
using vyk_crafted_fields::ObjectConnections;

// Takes a braced list, so values known only at run time cannot go through it; tests that pick
// their integers per case open the field and loop over WriteInt themselves.
void Ints(VykFieldIO& io, const char* field, std::initializer_list<int32_t> values)
{
    io.BeginWriteField(field);
    for (int32_t value : values)
        io.WriteInt(value);
    io.EndWriteField();
}

// Writes the values flat, as one field. Points, colours, UVs, weights and matrices all go through
// here, so a caller can leave a tuple incomplete on purpose, such as 23 values where 24 are needed
// or 7 values for UV pairs.
void Doubles(VykFieldIO& io, const char* field, const std::vector<double>& values)
{
    io.BeginWriteField(field);
    for (double value : values)
        io.WriteDouble(value);
    io.EndWriteField();
}

// Points 0..n-1 at (i, 0, 0).
void Vertices(VykFieldIO& io, int n)
{
    // Three values go in per point, so n = 4 gives 12 doubles. The x of a point equals its index,
    // which lets a test tell from a coordinate which point it is looking at.
    std::vector<double> values;
    for (int i = 0; i < n; ++i)
        values.insert(values.end(), {static_cast<double>(i), 0.0, 0.0});
    Doubles(io, "Vertices", values);
}

// "Texture" records named t0, t1, ..., each on its own clip.
void Textures(VykFieldIO& io, int n)
{
    // The number in the name is the position in the file, counted from 0. Tests rely on this when
    // they expect id 2 to give "t2". With n = 0 nothing is written.
    for (int i = 0; i < n; ++i) {
        io.BeginWriteField("Texture");
        io.WriteString(("Texture::t" + std::to_string(i)).c_str());
        io.BeginWriteBlock();
        io.WriteStringField("Type", "TextureVideoClip");
        io.WriteStringField("Media", ("Video::t" + std::to_string(i)).c_str());
        io.EndWriteBlockAndField();
    }
}

// Opens the new layout's mesh record "Model::G"; the caller closes its block.
void BeginNewLayoutMesh(VykFieldIO& io)
{
    // The block stays open on return so that the caller can add vertices, polygons and layer
    // elements to the same record. Each call needs one later EndWriteBlockAndField, or the fields
    // that follow land inside the mesh.
    io.BeginWriteField("Model");
    io.WriteString("Model::G");
    io.WriteString("Mesh");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 232);
}

// Crafts a file, imports it and hands back what the reader made of it. Read does the import for
// any path; ReadOne builds a one-model file around a body of fields, calls Read and picks out the
// geometry. Settings live in mSettings, so a test that needs the relaxed check has to call Relax
// before either of them.
class Native5GeometryReader : public Native5
{
protected:
    // The scene validator of strict reads reports a geometry that a reader
    // refused on its own terms: the reader's code shows in relaxed reads.
    void Relax() { mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", true); }

    // Reads the file into a new scene; the status code and message.
    VykScene* Read(const std::string& path, int& code, std::string& message)
    {
        VykScene* scene = VykScene::Create(mManager, "read");
        VykImporter* importer = VykImporter::Create(mManager, "");
        // Stays -1 when Initialize refuses the file, so a file that was never opened cannot pass
        // for a successful read with code 0. The message is left as the caller had it in that
        // case.
        code = -1;
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            importer->Import(scene, false);
            code = importer->GetStatus().GetCode();
            // Code and message are copied out here because the status belongs to the importer,
            // which is destroyed before the return.
            message = importer->GetStatus().GetErrorString();
        }
        importer->Destroy();
        // The scene is returned whatever the status says, because several tests look at what is
        // left in it after a reported error.
        return scene;
    }

    // The geometry of the node named "G" of a one-model file (null when it
    // has none), with the read's status code and message.
    struct OneGeometry
    {
        // The order of these members matters: the tests unpack the struct with structured bindings
        // as geometry, code, message. A member added or moved here changes what those names are
        // bound to.
        VykGeometry* geometry = nullptr;
        int code = 0;
        std::string message;
    };
    // The body writes just the fields inside the model record; the record itself and the file
    // around it come from Model and WriteCrafted. The geometry returned belongs to the scene made
    // by Read, not to the caller.
    OneGeometry ReadOne(const std::function<void(VykFieldIO&)>& body)
    {
        // A fresh name per call keeps the cases of one test apart: the first is one0.vyk, the next
        // one1.vyk.
        const std::string path = PathOf("one" + std::to_string(mFileNumber++) + ".vyk");
        WriteCrafted(path, 5800, [&](VykFieldIO& io) { Model(io, "Model::G", body); });
        OneGeometry read;
        VykScene* scene = Read(path, read.code, read.message);
        VykNode* node = scene->FindNodeByName("G");
        VykNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        // The class check comes before the cast because a node's attribute need not be a geometry.
        // Another kind of attribute gives null here, just as a missing node or attribute does, and
        // the code and message are still filled in.
        if (attribute && attribute->GetClassId().Is(VykGeometry::ClassId))
            read.geometry = static_cast<VykGeometry*>(attribute);
        return read;
    }

    // gtest builds a new fixture object for each test, so the count starts from 0 in every test
    // and grows with each ReadOne call within it.
    int mFileNumber = 0;
};

// A negative value ends a polygon and holds its last corner as the bitwise complement: -3 stands
// for point 2 and -1 for point 0. The decoded index is what must lie within the points, so both a
// plain value and a complement can be refused.
TEST_F(Native5GeometryReader, PolygonVertexIndexDecodesComplementsAndRefusesIndicesOutsideThePoints)
{
    struct Case
    {
        std::vector<int32_t> values;
        bool attached;
        std::vector<int> sizes;
    };
    // With four points, 0..3 are valid. The first list decodes to triangles 0 1 2 and 2 3 0. The
    // second ends without a negative value, and its open polygon is kept with two corners. In the
    // third, 4 is one past the last point. In the fourth, the complement of INT32_MIN is
    // 2147483647, far outside.
    const Case cases[] = {
        {{0, 1, -3, 2, 3, -1}, true, {3, 3}},
        {{0, 1, -3, 2, 3}, true, {3, 2}},
        {{0, 1, 4}, false, {}},
        {{0, 1, INT32_MIN}, false, {}},
    };
    for (const Case& c : cases) {
        // The last value differs from case to case (-1, 3, 4, INT32_MIN), so it is enough to name
        // the case in a failure.
        SCOPED_TRACE(c.values.back());
        const auto [geometry, code, message] = ReadOne(
            [&](VykFieldIO& io) {
                Vertices(io, 4);
                io.BeginWriteField("PolygonVertexIndex");
                for (int32_t v : c.values)
                    io.WriteInt(v);
                io.EndWriteField();
            });
        // A refused index list leaves the node with no geometry at all, not with a mesh cut down
        // to its good polygons.
        ASSERT_EQ(geometry != nullptr, c.attached);
        if (!c.attached) {
            EXPECT_EQ(code, VykStatus::IndexOutOfRange);
            EXPECT_NE(message.find("Bad value in array (PolygonVertexIndex) would cause an out of bounds access"),
                      std::string::npos);
            // The geometry is null from here on for a refused case, so the mesh checks below must
            // be skipped.
            continue;
        }
        auto* mesh = static_cast<VykMesh*>(geometry);
        ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(c.sizes.size()));
        for (size_t p = 0; p < c.sizes.size(); ++p)
            EXPECT_EQ(mesh->GetPolygonSize(static_cast<int>(p)), c.sizes[p]);
        // The remainder keeps the position inside the list for both sizes. With six corners it is
        // 5, the closing -1 decoded to point 0; with five corners it wraps to 0, the first corner,
        // which is point 0 as well.
        EXPECT_EQ(mesh->GetPolygonVertices()[5 % mesh->GetPolygonVertexCount()], c.values.size() == 6 ? 0 : 0);
    }
}

// Groups are checked against the number of polygons and colours against the number of polygon
// corners. Each check stands alone: a mismatch drops that one list, while the mesh and the other
// list stay.
TEST_F(Native5GeometryReader, GroupsAndColoursMustMatchTheirCounts)
{
    struct Case
    {
        const char* name;
        int groupValues;
        int corners;
        bool groupsKept;
        bool coloursKept;
    };
    // Two quads (8 corners) or a quad and a pentagon (9 corners); 8
    // colours by polygon vertex without "ColorIndex".
    const Case cases[] = {
        {"groups and colours fit", 2, 8, true, true},
        {"one group short", 1, 8, false, true},
        {"nine corners", 2, 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [geometry, code, message] = ReadOne(
            [&](VykFieldIO& io) {
                Vertices(io, 6);
                if (c.corners == 8)
                    Ints(io, "PolygonVertexIndex", {0, 1, 2, -4, 2, 3, 4, -6});
                else
                    Ints(io, "PolygonVertexIndex", {0, 1, 2, -4, 1, 2, 3, 4, -6});
                if (c.groupValues == 2)
                    Ints(io, "PolygonGroup", {4, 9});
                else
                    Ints(io, "PolygonGroup", {4});
                io.BeginWriteField("VertexColorInfo");
                io.BeginWriteBlock();
                io.WriteIntField("Version", 100);
                io.WriteStringField("MappingInformationType", "ByPolygonVertex");
                std::vector<double> colours;
                // Four values per colour and eight colours give 32 doubles. The first component
                // grows by 0.1 per colour, while the other three stay the same.
                for (int i = 0; i < 8; ++i)
                    colours.insert(colours.end(), {0.1 * i, 0.2, 0.3, 1.0});
                Doubles(io, "Colors", colours);
                io.EndWriteBlockAndField();
            });
        ASSERT_NE(geometry, nullptr);
        auto* mesh = static_cast<VykMesh*>(geometry);
        VykLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetPolygonGroups() != nullptr, c.groupsKept);
        // Polygon 1 has group 9 in the list {4, 9}. Once the list is dropped, the mesh answers 0
        // for it, not the 4 of a list that is one value short.
        EXPECT_EQ(mesh->GetPolygonGroup(1), c.groupsKept ? 9 : 0);
        // The colour element exists even when its colours do not fit the corners; what goes is its
        // content, so the direct array counts 0 instead of the pointer being null.
        ASSERT_NE(layer->GetVertexColors(), nullptr);
        EXPECT_EQ(layer->GetVertexColors()->GetDirectArray().GetCount(), c.coloursKept ? 8 : 0);
        if (c.coloursKept) {
            EXPECT_EQ(layer->GetVertexColors()->GetReferenceMode(), eVykDirect);
        }
        // Without "Texture" records the texture and UV fields are not read.
        EXPECT_EQ(layer->GetUVs(14), nullptr);
    }
}

// The same "closed" form means periodic for NurbVersion 100 and closed for 101. The other cases
// hold version 101 and vary one thing each: the first point's weight or the number of point
// values.
TEST_F(Native5GeometryReader, NurbsFormsWeightsAndPointCountsFollowTheVersion)
{
    Relax();
    struct Case
    {
        const char* name;
        int version;
        double weight;
        int pointValues;
        int uType;
        // Null means the read must end with code 0; otherwise this is the whole expected message,
        // compared for equality.
        const char* message;
    };
    // The two small weights sit on either side of the limit: 0.00001 itself is already refused,
    // and 0.000011 passes. The grid is 3 by 2 with four values per point, so 24 values are needed
    // and 23 leave the last point without its weight.
    const Case cases[] = {
        {"closed at 100 is periodic", 100, 1.0, 24, eVykNurbsPeriodic, nullptr},
        {"closed at 101", 101, 1.0, 24, eVykNurbsClosed, nullptr},
        {"weight 0.00001", 101, 0.00001, 24, eVykNurbsClosed, "Weight must be greater than 0 (invalid data)"},
        {"weight 0.000011", 101, 0.000011, 24, eVykNurbsClosed, nullptr},
        {"23 of 24 point values", 101, 1.0, 23, eVykNurbsClosed, "Control point definition error (wrong number of data)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [geometry, code, message] = ReadOne(
            [&](VykFieldIO& io) {
                io.WriteStringField("Type", "Nurb");
                io.WriteIntField("NurbVersion", c.version);
                Ints(io, "NurbOrder", {2, 2});
                io.BeginWriteField("Form");
                // One form is written in small letters and the other in capitals, so the checks on
                // the U and V types below also show that both spellings are understood.
                io.WriteString("closed");
                io.WriteString("OPEN");
                io.EndWriteField();
                Ints(io, "Dimensions", {3, 2});
                std::vector<double> points;
                for (int i = 0; i < c.pointValues; ++i)
                    points.push_back(i % 4 == 3 ? (i == 3 ? c.weight : 1.0) : i);
                Doubles(io, "Points", points);
            });
        ASSERT_NE(geometry, nullptr);
        ASSERT_TRUE(geometry->GetClassId().Is(VykNurbs::ClassId));
        auto* nurbs = static_cast<VykNurbs*>(geometry);
        // A grid refused for its point count is never made.
        if (c.pointValues == 24) {
            // This also runs for the refused weight: the error is reported, but the surface keeps
            // its types and its six control points.
            EXPECT_EQ(nurbs->GetNurbsUType(), c.uType);
            EXPECT_EQ(nurbs->GetNurbsVType(), eVykNurbsOpen);
        }
        if (c.message) {
            EXPECT_EQ(code, VykStatus::UnknownError);
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_EQ(code, 0) << message;
        }
        // One value short empties the whole grid; the five complete points are not kept.
        EXPECT_EQ(nurbs->GetControlPointsCount(), c.pointValues == 24 ? 6 : 0);
        // An old-layout surface gets one more layer after its includes.
        EXPECT_EQ(nurbs->GetLayerCount(), 1);
    }
}

// Texture ids count from 0 in the order of the "Texture" records and are given here per polygon.
// Out-of-range ids are treated differently in the two lists: a texture id leaves its polygon
// without a texture in that layer, while a UV id falls back to 0.
TEST_F(Native5GeometryReader, LayerTextureInfoTakesIdsAndUVIdsWithinTheirLists)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> ids;
        std::vector<std::string> textures; // by polygon and layer, after reading
    };
    // In the expected strings the part before the plus is layer 0, and the part after it is the
    // texture the id picks. Ids 2, 0, 2 therefore give t2, t0, t2 as second parts on polygons 0, 1
    // and 2.
    const Case cases[] = {
        // Layer 0 takes the first texture from the mesh's own fields.
        {"ids 2, 0, 2", {2, 0, 2}, {"t0+t2", "t0+t0", "t0+t2"}},
        // An id outside the three textures names nothing: that polygon goes
        // without texture in that layer.
        {"id 9 of 3", {1, 9, 1}, {"t0+t1", "t0", "t0+t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [geometry, code, message] = ReadOne(
            [&](VykFieldIO& io) {
                Textures(io, 3);
                Vertices(io, 3);
                // Three triangles over the same three points: 0 1 2, 1 2 0 and 2 0 1. Three
                // polygons match the three texture ids of each case.
                Ints(io, "PolygonVertexIndex", {0, 1, -3, 1, 2, -1, 2, 0, -2});
                io.BeginWriteField("GeometryLayer");
                io.BeginWriteBlock();
                io.WriteIntField("LayerIndex", 0);
                io.BeginWriteField("LayerTextureInfo");
                io.BeginWriteBlock();
                io.WriteIntField("TextureMode", 6);
                io.BeginWriteField("TextureId");
                for (int32_t id : c.ids)
                    io.WriteInt(id);
                io.EndWriteField();
                io.WriteIntField("UVMode", 4);
                io.WriteIntField("UVCount", 4);
                Doubles(io, "UV", {0, 0, 1, 0, 1, 1, 0, 1});
                Ints(io, "UVId", {0, 5, 1});
                io.EndWriteBlockAndField();
                io.EndWriteBlockAndField();
            });
        ASSERT_NE(geometry, nullptr);
        auto* mesh = static_cast<VykMesh*>(geometry);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(PolygonTextures(geometry->GetNode(0), mesh, p), c.textures[static_cast<size_t>(p)]) << p;
        // The file calls this layer 0, but it is found at 1, because layer 0 of the geometry is
        // taken by the mesh's own texture fields.
        VykLayer* layer = geometry->GetLayer(1);
        ASSERT_NE(layer, nullptr);
        // "UVId" 0, 5, 1 on three control points: 5 is past the four UVs.
        VykLayerElementUV* uvs = layer->GetUVs(14);
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(uvs->GetMappingMode(), eVykByControlPoint);
        EXPECT_EQ(uvs->GetReferenceMode(), eVykIndexToDirect);
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4);
        ASSERT_EQ(uvs->GetIndexArray().GetCount(), 3);
        // The stored id 5 has been replaced by 0. The entry is kept, so the index array still has
        // one entry per control point and the id after it stays in its place.
        EXPECT_EQ(uvs->GetIndexArray().GetAt(1), 0);
        EXPECT_EQ(uvs->GetIndexArray().GetAt(2), 1);
    }
}

// A shape stores offsets for the points it lists, and the finished shape has as many points as the
// base. An index outside the base is reported, yet the shape is still built, with that offset
// applied to point 0.
TEST_F(Native5GeometryReader, ShapeIndicesOutsideTheBaseBecomeZero)
{
    const auto [geometry, code, message] = ReadOne(
        [&](VykFieldIO& io) {
            Vertices(io, 5);
            Ints(io, "PolygonVertexIndex", {0, 1, 2, 3, -5});
            io.BeginWriteField("Shape");
            io.WriteString("Wide");
            io.BeginWriteBlock();
            // The base has points 0..4, so 7 is outside and turns into 0. Both offsets, (1, 0, 0)
            // and (0, 1, 0), then fall on point 0.
            Ints(io, "Indexes", {0, 7});
            Doubles(io, "Vertices", {1, 0, 0, 0, 1, 0});
            io.EndWriteBlockAndField();
        });
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(code, VykStatus::InvalidParameter);
    EXPECT_EQ(message, "Invalid parameter while reading shape indices");
    ASSERT_EQ(geometry->GetDeformerCount(2), 1);
    auto* blendShape = static_cast<VykBlendShape*>(geometry->GetDeformer(0, 2));
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
    VykShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 5);
    // Point 0 starts at (0, 0, 0) and ends at (1, 1, 0), so the second offset is added to the
    // first and does not replace it. Point 4 is not listed and keeps its base x of 4.
    EXPECT_EQ(shape->GetControlPointAt(0)[0], 1.0);
    EXPECT_EQ(shape->GetControlPointAt(0)[1], 1.0);
    EXPECT_EQ(shape->GetControlPointAt(4)[0], 4.0);
}

// In the new layout the elements are written apart from the layers, and a "Layer" record picks
// them by type and number. An element that ends up on no layer must not stay in the mesh.
TEST_F(Native5GeometryReader, NewLayoutElementsArePlacedByLayerAndTheRestDestroyed)
{
    const std::string path = PathOf("layers.vyk");
    // 5.8 with "Definitions": the new layout.
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        BareDefinitions(io, {"Model"}, 100);
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        BeginNewLayoutMesh(io);
        Vertices(io, 3);
        Ints(io, "PolygonVertexIndex", {0, 1, -3});
        // Writes the same UV element under a given number, so the two calls differ in number and
        // reference mode alone. The lone 9 at the end of "UV" is half a pair and must be dropped.
        const auto uvElement = [&](int index, const char* reference) {
            io.BeginWriteField("LayerElementUV");
            io.WriteInt(index);
            io.BeginWriteBlock();
            io.WriteIntField("Version", 101);
            io.WriteStringField("Name", "UVSet::main");
            io.WriteStringField("MappingInformationType", "ByVertice");
            io.WriteStringField("ReferenceInformationType", reference);
            Doubles(io, "UV", {0, 0, 1, 0, 1, 1, 9});
            Ints(io, "UVIndex", {2, 1, 0});
            io.EndWriteBlockAndField();
        };
        uvElement(0, "Index");
        uvElement(1, "IndexToDirect");
        io.BeginWriteField("LayerElementTexture");
        io.WriteInt(0);
        io.BeginWriteBlock();
        io.WriteStringField("MappingInformationType", "ByEdge");
        io.WriteStringField("ReferenceInformationType", "Direct");
        io.WriteDoubleField("TextureAlpha", 1.5);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Layer");
        io.WriteInt(0);
        io.BeginWriteBlock();
        // Layer 0 asks for UV element 1, not 0, so a reader that matched elements to layers by
        // position would pick the wrong one.
        LayerEntry(io, "LayerElementUV", 1);
        LayerEntry(io, "LayerElementTexture", 0);
        io.EndWriteBlockAndField();
        // Layer 2 on a geometry of one layer: one layer more, nothing placed.
        io.BeginWriteField("Layer");
        io.WriteInt(2);
        io.BeginWriteBlock();
        LayerEntry(io, "LayerElementUV", 0);
        io.EndWriteBlockAndField();
        // Two closes in a row: the first ends the mesh record left open by BeginNewLayoutMesh, the
        // second the "Objects" block.
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    });
    int code = 0;
    std::string message;
    VykScene* scene = Read(path, code, message);
    VykNode* node = scene->FindNodeByName("G");
    ASSERT_NE(node, nullptr);
    auto* mesh = VykMesh::AsMesh(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // One layer comes from record 0 and one from record 2. The layer number is not used as a size,
    // or there would be three.
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    VykLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(14);
    ASSERT_NE(uvs, nullptr);
    // The "UVSet::" prefix of the stored name is cut off on reading.
    EXPECT_STREQ(uvs->GetName(), "main");
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3) << "7 values hold 3 pairs";
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), 3);
    // The Direct texture element never joined its list: a fresh all-same one.
    VykLayerElementTexture* texture = mesh->GetLayer(0)->GetTextures(14);
    ASSERT_NE(texture, nullptr);
    // The stored element said "ByEdge", so an all-same mapping shows that this is not the one from
    // the file.
    EXPECT_EQ(texture->GetMappingMode(), eVykAllSame);
    EXPECT_EQ(mesh->GetLayer(1)->GetUVs(14), nullptr);
    // Every element left is on a layer (the unplaced first UV element went).
    EXPECT_EQ(mesh->GetElementUVCount(14), 1);
}

// Each case claims a size or index far beyond the data that follows. The reader has to work from
// the values present, so the checks look at small counts as well as at the code.
TEST_F(Native5GeometryReader, DamagedGeometryGivesItsCodeAndSizesNothingFromClaims)
{
    Relax();
    struct Case
    {
        const char* name;
        std::function<void(VykFieldIO&)> body;
        int code;
        // Called after the geometry is known not to be null. An ASSERT that fails inside it leaves
        // just this function, and the loop goes on with the next case.
        std::function<void(VykGeometry*)> check;
    };
    const Case cases[] = {
        {"Dimensions 100000 by 100000",
         [](VykFieldIO& io) {
             io.WriteStringField("Type", "Nurb");
             io.WriteIntField("NurbVersion", 100);
             Ints(io, "NurbOrder", {4, 4});
             // The product is 10,000,000,000, more than a 32-bit integer holds, while "Points"
             // below carries the four values of a single point. No control point may be made.
             Ints(io, "Dimensions", {100000, 100000});
             Doubles(io, "Points", {0, 0, 0, 1});
             Doubles(io, "KnotVectorU", {0, 1});
         },
         VykStatus::UnknownError,
         [](VykGeometry* g) { EXPECT_EQ(g->GetControlPointsCount(), 0); }},
        {"UVCount 2147483647",
         [](VykFieldIO& io) {
             io.WriteStringField("Type", "Patch");
             Ints(io, "Dimensions", {1, 2});
             Doubles(io, "Points", {0, 0, 0, 1, 1, 1});
             Textures(io, 1);
             io.BeginWriteField("GeometryLayer");
             io.BeginWriteBlock();
             io.BeginWriteField("LayerTextureInfo");
             io.BeginWriteBlock();
             io.WriteIntField("UVMode", 3);
             // Twice this count would not fit in a 32-bit integer. Four UV values follow, which
             // make two pairs, and two is the count expected, with code 0: the false claim is not
             // an error.
             io.WriteIntField("UVCount", INT32_MAX);
             Doubles(io, "UV", {0, 0, 1, 1});
             io.EndWriteBlockAndField();
             io.EndWriteBlockAndField();
         },
         0,
         [](VykGeometry* g) {
             ASSERT_NE(g->GetLayer(0), nullptr);
             ASSERT_NE(g->GetLayer(0)->GetUVs(14), nullptr);
             EXPECT_EQ(g->GetLayer(0)->GetUVs(14)->GetDirectArray().GetCount(), 2);
         }},
        {"fix-up index 2147483647",
         [](VykFieldIO& io) {
             Textures(io, 3);
             io.WriteIntField("GeometryVersion", 123);
             Vertices(io, 3);
             Ints(io, "PolygonVertexIndex", {0, 1, -3});
             Ints(io, "TextureId", {INT32_MAX});
             io.BeginWriteField("GeometryLayer");
             io.BeginWriteBlock();
             io.BeginWriteField("LayerTextureInfo");
             io.BeginWriteBlock();
             io.WriteIntField("TextureMode", 2);
             io.WriteIntField("TextureId", 1);
             io.EndWriteBlockAndField();
             io.EndWriteBlockAndField();
         },
         0,
         [](VykGeometry* g) {
             // The texture list's three textures at most reach the node.
             EXPECT_LE(g->GetNode(0)->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykTexture::ClassId)), 3);
         }},
        {"shape normals past the indices",
         [](VykFieldIO& io) {
             Vertices(io, 3);
             Ints(io, "PolygonVertexIndex", {0, 1, -3});
             Doubles(io, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1});
             io.BeginWriteField("Shape");
             io.WriteString("Bent");
             io.BeginWriteBlock();
             // One index is given against three offsets and 300 normal values. Offset (0, 0, 1)
             // belongs to point 2, whose z becomes 1; if the two surplus offsets were added there
             // too, z would be 12.
             Ints(io, "Indexes", {2});
             Doubles(io, "Vertices", {0, 0, 1, 5, 5, 5, 6, 6, 6});
             std::vector<double> normals(300, 1.0);
             Doubles(io, "Normals", normals);
             io.EndWriteBlockAndField();
         },
         VykStatus::InvalidParameter,
         [](VykGeometry* g) {
             auto* blendShape = static_cast<VykBlendShape*>(g->GetDeformer(0, 2));
             ASSERT_NE(blendShape, nullptr);
             ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
             VykShape* shape = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
             EXPECT_EQ(shape->GetControlPointAt(2)[2], 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [geometry, code, message] = ReadOne(c.body);
        EXPECT_EQ(code, c.code) << message;
        // Every damaged file here still leaves a geometry on the node; the damage shows in its
        // contents and, for some cases, in the code.
        ASSERT_NE(geometry, nullptr);
        c.check(geometry);
    }
}

TEST_F(Native5GeometryReader, AFileCutInsideAMeshIsCorrupt)
{
    VykScene* scene = VykScene::Create(mManager, "cut");
    VykMesh* mesh = MakeMesh(scene, 400, {});
    // The last start is p = 396, which gives 133 triangles and 399 corners; point 399 is left over
    // because a triangle from there would run past the end.
    for (int p = 0; p + 2 < 400; p += 3) {
        mesh->BeginPolygon();
        for (int c = 0; c < 3; ++c)
            mesh->AddPolygon(p + c);
        mesh->EndPolygon();
    }
    AddNode(scene, "Cut", mesh);
    const std::string whole = PathOf("whole.vyk");
    ASSERT_TRUE(WriteFile(scene, whole, 1));
    std::string bytes = ReadAll(whole);
    const size_t at = bytes.find("PolygonVertexIndex");
    ASSERT_NE(at, std::string::npos);
    // The 200 bytes count from the start of the field's name, which takes 18 of them. All records
    // before that field stay whole, and everything after the cut is gone.
    const std::string cut = MakeFile("cut.vyk", bytes.substr(0, at + 200));
    int code = 0;
    std::string message;
    // The returned scene is of no interest here; the status code alone tells how the cut file was
    // taken.
    Read(cut, code, message);
    EXPECT_EQ(code, VykStatus::InvalidFile) << message;
}

} // namespace vyk5_geometry_reader_test

namespace vyk5_geometry_reader_test {

// New-layout skins and clusters are objects of their own, joined to the
// model's geometry, to each other and to the link node by connections.
TEST_F(Native5GeometryReader, NewLayoutSkinsAndClustersAreObjectsJoinedByConnections)
{
    const std::string path = PathOf("deformers.vyk");
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        // Both record types used under "Objects" are listed. The skin and the cluster are both
        // "Deformer" records, told apart by the string after the name.
        BareDefinitions(io, {"Model", "Deformer"}, 100);
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        BeginNewLayoutMesh(io);
        Vertices(io, 4);
        Ints(io, "PolygonVertexIndex", {0, 1, 2, -4});
        io.EndWriteBlockAndField();
        io.BeginWriteField("Model");
        io.WriteString("Model::Bone");
        io.WriteString("Limb");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 232);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Deformer");
        io.WriteString("Deformer::Skin G");
        io.WriteString("Skin");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        io.WriteIntField("MultiLayer", 1);
        io.WriteDoubleField("Link_DeformAcuracy", 25.0);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Deformer");
        io.WriteString("SubDeformer::Cluster Bone");
        io.WriteString("Cluster");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        io.WriteStringField("Mode", "total1");
        // Indices and weights are parallel lists: point 1 has weight 0.25 and point 3, the last of
        // the four, has 0.75. The checks below read the second entry of both.
        Ints(io, "Indexes", {1, 3});
        Doubles(io, "Weights", {0.25, 0.75});
        std::vector<double> link(16, 0.0);
        // Steps of 5 in a flat 4 by 4 matrix hit the diagonal: 0, 5, 10 and 15. Element 12 is row
        // 3, column 0, so the link is an identity moved by 5 along x.
        for (int i = 0; i < 4; ++i)
            link[static_cast<size_t>(i * 5)] = 1.0;
        link[12] = 5.0;
        Doubles(io, "TransformLink", link);
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        // Each pair names the child first and its parent second, with the full names used in the
        // records. The bone appears twice: under the scene as a node, and under the cluster as the
        // link that moves the points.
        ObjectConnections(io, {{"Model::G", "Model::Scene"},
                               {"Model::Bone", "Model::Scene"},
                               {"Deformer::Skin G", "Model::G"},
                               {"SubDeformer::Cluster Bone", "Deformer::Skin G"},
                               {"Model::Bone", "SubDeformer::Cluster Bone"}});
    });
    int code = 0;
    std::string message;
    VykScene* scene = Read(path, code, message);
    EXPECT_EQ(code, 0) << message;
    VykNode* node = scene->FindNodeByName("G");
    ASSERT_NE(node, nullptr);
    auto* mesh = VykMesh::AsMesh(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetDeformerCount(1), 1);
    auto* skin = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
    EXPECT_EQ(skin->GetDeformAccuracy(), 25.0);
    EXPECT_TRUE(skin->GetMultiLayer());
    // Asserted before GetCluster(0) so that the checks below do not run on a skin without its
    // cluster.
    ASSERT_TRUE(HoldsOneBoneCluster(skin));
    VykCluster* cluster = skin->GetCluster(0);
    EXPECT_EQ(cluster->GetControlPointIndices()[1], 3);
    EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.75);
    EXPECT_EQ(cluster->GetTransformLinkMatrix()[3][0], 5.0);
    // The cluster's transform is the link times the stored identity.
    EXPECT_EQ(cluster->GetTransformMatrix()[3][0], 5.0);
}

} // namespace vyk5_geometry_reader_test
