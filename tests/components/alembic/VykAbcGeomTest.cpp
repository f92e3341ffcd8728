/*
 * Checks the typed Alembic readers for transforms, meshes, curves, patches, subdivision surfaces,
 * materials and instances. Two tests read files from the fixture folder. Most others fill a tree
 * of Writer::Object values, have the writer turn it into bytes, open these through Top and compare
 * what the schemas return with values worked out by hand. SchemaObject, Mesh and Instance build
 * the objects, and tests then add or replace properties by position, so the order in which those
 * helpers add properties matters. Sample objects are often reused between reads to show that a
 * refused read leaves no old data behind.
 */
#include "tests/support/alembic/VykAbcTestWriter.h"

#include "tests/support/VykAbcReadEverything.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_abc_geom_test {

using namespace vykabc;
using Writer = VykAbcTestWriter;

const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";

// The archive goes out through a parameter so that the caller holds it for as long as it uses the
// returned object. The data is passed as pointer and size, so zero bytes inside it don't end it
// early. Callers also keep the string itself as a local until the test ends.
IObject Top(const std::string& bytes, IArchive& archive)
{
    IFactory factory;
    IFactory::CoreType coreType;
    archive = factory.getArchive(bytes.data(), bytes.size(), coreType);
    return archive.getTop();
}

// T is named at the call and has to agree with the VykAbcPod given beside it, such as double with
// Float64. Boolean samples are passed as uint8_t, since std::vector<bool> doesn't store its
// elements as a plain array.
template <typename T>
std::string Bytes(std::initializer_list<T> values)
{
    return Writer::Pack(std::vector<T>(values));
}

// Builds an object whose metadata satisfies a strict schema match. With "AbcGeom_Xform_v3" and
// ".xform" it reads "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform". The compound
// is the first property added, so callers reach it as properties.children[0] and must add further
// properties after it.
Writer::Object SchemaObject(const std::string& name, const std::string& title, const std::string& compound)
{
    Writer::Object object{name, "schema=" + title + ";schemaObjTitle=" + title + ":" + compound, {}, {}};
    object.properties.Add(Writer::Compound(compound, "schema=" + title));
    return object;
}

// Compares element by element with a small tolerance, because rotations go through sine and cosine
// and seldom match to the last bit. The row and column in the message show which element differs.
void ExpectMatrix(const Imath::M44d& actual, const Imath::M44d& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-12) << "[" << r << "][" << c << "]";
}

TEST(VykAbcGeom, ReadsSuzannesMeshAndTransform)
{
    IFactory factory;
    IArchive archive = factory.getArchive(kFixtures + "suzanne.abc");
    IXform suzanne(archive.getTop().getChild("Suzanne"));
    ASSERT_TRUE(suzanne.valid());
    EXPECT_TRUE(suzanne.getSchema().isConstant());
    EXPECT_EQ(suzanne.getSchema().getNumSamples(), 1u);
    XformSample transform;
    ASSERT_TRUE(suzanne.getSchema().get(transform));
    // A default M44d is the identity, so this expects a transform that moves nothing.
    ExpectMatrix(transform.getMatrix(), Imath::M44d());
    EXPECT_TRUE(transform.getInheritsXforms());
    // The same object opened with the wrong reader has to come out invalid, not as a mesh without
    // data.
    EXPECT_FALSE(IPolyMesh(archive.getTop().getChild("Suzanne")).valid());

    IPolyMesh mesh(suzanne.getChild("SuzanneShape"));
    ASSERT_TRUE(mesh.valid());
    const IPolyMeshSchema& schema = mesh.getSchema();
    EXPECT_EQ(schema.getTopologyVariance(), kConstantTopology);
    IPolyMeshSchema::Sample sample;
    ASSERT_TRUE(schema.get(sample, ISampleSelector(0.0)));
    EXPECT_EQ(sample.getNumPositions(), 507u);
    ASSERT_EQ(sample.getNumFaces(), 500u);
    // The three face totals support one another: 468 quads and 32 triangles make 500 faces, and
    // 468 * 4 + 32 * 3 = 1968 corners.
    EXPECT_EQ(sample.getNumFaceIndices(), 1968u);
    int quads = 0, triangles = 0;
    for (size_t i = 0; i < sample.getNumFaces(); ++i) {
        quads += sample.getFaceCounts()[i] == 4;
        triangles += sample.getFaceCounts()[i] == 3;
    }
    EXPECT_EQ(quads, 468);
    EXPECT_EQ(triangles, 32);
    const int32_t* corners = sample.getFaceIndices();
    EXPECT_EQ(std::vector<int32_t>(corners, corners + 4), (std::vector<int32_t>{44, 2, 0, 46}));
    EXPECT_EQ(sample.getPositions()[0], Imath::V3f(0.4375f, 0.1640625f, 0.765625f));
    // A default box is empty, so the first extendBy sets both corners. Widening float to double is
    // exact, and the limits below are binary fractions (1.3671875 is 175/128), so the boxes can be
    // compared without a tolerance.
    Imath::Box3d bounds;
    for (size_t i = 0; i < sample.getNumPositions(); ++i)
        bounds.extendBy(Imath::V3d(sample.getPositions()[i]));
    EXPECT_EQ(bounds, sample.getSelfBounds());
    EXPECT_EQ(sample.getSelfBounds().min, Imath::V3d(-1.3671875, -0.984375, -0.8515625));
    EXPECT_EQ(sample.getSelfBounds().max, Imath::V3d(1.3671875, 0.984375, 0.8515625));

    IN3fGeomParam normals = schema.getNormalsParam();
    ASSERT_TRUE(normals.valid());
    EXPECT_FALSE(normals.isIndexed());
    EXPECT_EQ(normals.getScope(), kVertexScope);
    IN3fGeomParam::Sample normalSample;
    // Vertex scope means one normal for each point. As the parameter has no indices, expanding it
    // leaves the count at 507, the number of positions.
    ASSERT_TRUE(normals.getExpanded(normalSample));
    EXPECT_EQ(normalSample.getVals().size(), 507u);
    EXPECT_FALSE(schema.getUVsParam().valid());
}

TEST(VykAbcGeom, ReadsAMatrixOperationShortOfValuesWithItsDefaults)
{
    IFactory factory;
    IArchive archive = factory.getArchive(kFixtures + "malformed_xform.abc");
    ASSERT_TRUE(archive.valid());
    // Its metadata holds the bare schema title, which a strict match refuses;
    // the transform compound itself reads.
    IObject object = archive.getTop().getChild("xform");
    EXPECT_FALSE(IXform(object).valid());
    // Building the schema straight from the compound goes round the match on the object's
    // metadata, which is what refuses the object above.
    const IXformSchema schema(ICompoundProperty(object.getProperties(), ".xform"));
    ASSERT_EQ(schema.getNumSamples(), 2u);
    EXPECT_NEAR(schema.getTimeSampling()->getTimePerCycle(), 1.0 / 24.0, 1e-15);
    XformSample sample;
    ASSERT_TRUE(schema.get(sample));
    ASSERT_EQ(sample.getNumOps(), 1u);
    EXPECT_EQ(sample[0].getType(), kMatrixOperation);
    // The matrix starts as the identity. The test fills in the first row and leaves the other
    // three as they are, so these are the defaults expected where the file holds no values.
    Imath::M44d expected;
    expected[0][0] = 1;
    expected[0][1] = 2;
    expected[0][2] = 3;
    expected[0][3] = 0;
    ExpectMatrix(sample.getMatrix(), expected);
}

// Writes all cases into one archive and reads them back by name. The case names become object
// names, so a new case needs a name that differs from the rest and holds no '/'.
TEST(VykAbcGeom, BuildsTransformMatricesFromEveryOperation)
{
    const double kPi = 3.14159265358979323846;
    // Rodrigues' rotation formula, laid out for Imath's row vectors, where a point is multiplied
    // from the left. The axis is brought to length 1 first, so (1, 2, 3) is a valid axis. About Z
    // by 90 degrees, c = 0, s = 1 and k = 1, which makes the first row (0, 1, 0): the X axis turns
    // onto the Y axis.
    const auto rotation = [&](double x, double y, double z, double degrees) {
        const double len = std::sqrt(x * x + y * y + z * z);
        x /= len, y /= len, z /= len;
        const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a), k = 1 - c;
        return Imath::M44d(x * x * k + c, x * y * k + z * s, x * z * k - y * s, 0, //
                           x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0, //
                           x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0, //
                           0, 0, 0, 1);
    };
    Imath::M44d scale(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    // With row vectors the offset sits in the last row, here (5, 6, 7), and not in the last
    // column.
    Imath::M44d translate(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    Imath::M44d matrix(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
    // ops holds one byte for an operation, and vals is one flat list from which the operations
    // take their numbers in turn.
    struct Case {
        const char* name;
        std::vector<uint8_t> ops;
        std::vector<double> vals;
        Imath::M44d expected;
    };
    // The values of a matrix operation are stored row by row, 16 in all.
    std::vector<double> matrixVals;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrixVals.push_back(matrix[r][c]);
    // Translate takes 5, 6, 7; rotate takes the axis 0, 0, 1 and the angle 30; scale takes 2, 3,
    // 4. The point (1, 0, 0) is scaled to (2, 0, 0), turned to about (1.732, 1, 0) and moved to
    // about (6.732, 7, 7).
    std::vector<double> mixedVals = {5, 6, 7, 0, 0, 1, 30, 2, 3, 4};
    // The high four bits of an operation byte choose the operation: 0 scale, 1 translate, 2 rotate
    // about an axis, 3 matrix, 4 to 6 rotate about X, Y and Z. The low four bits are a hint that
    // must not change the matrix, so 0x13 translates just as 0x10 does. Angles are in degrees.
    const Case cases[] = {
        {"scale", {0x00}, {2, 3, 4}, scale},
        {"translate with a pivot hint", {0x13}, {5, 6, 7}, translate},
        {"rotate about an axis", {0x20}, {1, 2, 3, 40}, rotation(1, 2, 3, 40)},
        {"matrix", {0x30}, matrixVals, matrix},
        {"rotate about X", {0x40}, {30}, rotation(1, 0, 0, 30)},
        {"rotate about Y", {0x50}, {45}, rotation(0, 1, 0, 45)},
        {"rotate about Z", {0x61}, {60}, rotation(0, 0, 1, 60)},
        // translate, rotate, scale: a point is scaled, rotated, then moved
        {"translate, rotate, scale", {0x10, 0x20, 0x00}, mixedVals, scale * rotation(0, 0, 1, 30) * translate},
        {"no operation", {}, {}, Imath::M44d()},
    };
    Writer::Object top;
    for (const Case& c : cases) {
        Writer::Object& object = top.Add(SchemaObject(c.name, "AbcGeom_Xform_v3", ".xform"));
        Writer::Property& xform = object.properties.children[0];
        xform.Add(Writer::Scalar(".inherits", VykAbcPod::Boolean, 1, {Bytes<uint8_t>({1})}));
        // The case without operations leaves out both properties, so the reader has to treat their
        // absence as the identity and not as an error.
        if (!c.ops.empty()) {
            // One sample holds the whole list, so the list's length is the extent of the scalar.
            // The extent is a uint8_t; the longest list here, the matrix, needs 16.
            xform.Add(Writer::Scalar(".ops", VykAbcPod::Uint8, static_cast<uint8_t>(c.ops.size()),
                                     {Writer::Pack(c.ops)}));
            xform.Add(Writer::Scalar(".vals", VykAbcPod::Float64, static_cast<uint8_t>(c.vals.size()),
                                     {Writer::Pack(c.vals)}));
        }
    }
    const std::string bytes = Writer().Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IXform xform(root.getChild(c.name));
        ASSERT_TRUE(xform.valid());
        XformSample sample;
        ASSERT_TRUE(xform.getSchema().get(sample));
        ExpectMatrix(sample.getMatrix(), c.expected);
    }
    XformSample mixed = IXform(root.getChild("translate, rotate, scale")).getSchema().getValue();
    // The parts have to come back from the composed transform as they went in, with the angle in
    // degrees.
    EXPECT_NEAR(mixed.getTranslation().x, 5, 1e-12);
    EXPECT_NEAR(mixed.getScale().y, 3, 1e-12);
    EXPECT_NEAR(mixed.getZRotation(), 30, 1e-9);
}

TEST(VykAbcGeom, ReadsAnimatedTransformsAndRefusesUnknownOperations)
{
    Writer writer;
    // Sample i lies at i / 24 seconds. The returned index ties a property to this sampling.
    const uint32_t frames = writer.AddSampling(1.0 / 24.0, {0.0});
    Writer::Object top;
    Writer::Property& moving = top.Add(SchemaObject("moving", "AbcGeom_Xform_v3", ".xform")).properties.children[0];
    // The flag changes in the last sample, so reading it there shows that it is taken from the
    // chosen sample and not from the first.
    moving.Add(Writer::Scalar(".inherits", VykAbcPod::Boolean, 1, {Bytes<uint8_t>({1}), Bytes<uint8_t>({1}),
                                                                   Bytes<uint8_t>({0})}, "", frames));
    moving.Add(Writer::Scalar(".ops", VykAbcPod::Uint8, 1, {Bytes<uint8_t>({0x10}), Bytes<uint8_t>({0x10}),
                                                            Bytes<uint8_t>({0x10})}));
    moving.Add(Writer::Scalar(".vals", VykAbcPod::Float64, 3, {Bytes<double>({0, 0, 0}), Bytes<double>({1, 0, 0}),
                                                               Bytes<double>({2, 0, 0})}, "", frames));
    Writer::Property& unknown = top.Add(SchemaObject("unknown", "AbcGeom_Xform_v3", ".xform")).properties.children[0];
    // The high four bits are 7, one past the last known operation.
    unknown.Add(Writer::Scalar(".ops", VykAbcPod::Uint8, 1, {Bytes<uint8_t>({0x70})}));
    const std::string bytes = writer.Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);
    const IXformSchema schema = IXform(root.getChild("moving")).getSchema();
    EXPECT_FALSE(schema.isConstant());
    ASSERT_EQ(schema.getNumSamples(), 3u);
    XformSample sample;
    // This time lies between sample 1 at 1/24 and sample 2 at 2/24, and much closer to sample 1,
    // which has x = 1.
    ASSERT_TRUE(schema.get(sample, ISampleSelector(1.1 / 24.0)));
    EXPECT_EQ(sample.getTranslation(), Imath::V3d(1, 0, 0));
    // Ten seconds is far past the last sample at 2/24, so the selector has to stop at sample 2.
    ASSERT_TRUE(schema.get(sample, ISampleSelector(10.0)));
    EXPECT_EQ(sample.getTranslation(), Imath::V3d(2, 0, 0));
    EXPECT_FALSE(sample.getInheritsXforms());
    EXPECT_FALSE(IXform(root.getChild("unknown")).getSchema().get(sample));
    // The sample still held one translate operation from the read above. A refused read has to
    // empty it, or a caller could take the old transform for the new one.
    EXPECT_EQ(sample.getNumOps(), 0u);
}

TEST(VykAbcGeom, MatchesSchemasStrictly)
{
    struct Case {
        const char* metadata;
        bool matches;
    };
    // The title has to carry the compound's name after a colon. Either key is enough if it does,
    // but the bare title "AbcGeom_Xform_v3" isn't, and neither is another schema's title or empty
    // metadata.
    const Case cases[] = {
        {"schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform", true},
        {"schemaObjTitle=AbcGeom_Xform_v3:.xform", true},
        {"schema=AbcGeom_Xform_v3:.xform", true},
        {"schema=AbcGeom_Xform_v3", false},
        {"schema=AbcGeom_PolyMesh_v1;schemaObjTitle=AbcGeom_PolyMesh_v1:.geom", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metadata);
        EXPECT_EQ(IXform::matches(VykAbcMetadata::Parse(c.metadata)), c.matches);
    }
}

// A mesh of two faces over four points, with the given counts and indices.
Writer::Object Mesh(const std::string& name, std::initializer_list<int32_t> counts,
                    std::initializer_list<int32_t> indices)
{
    // Tests replace these arrays by position, so the order has to stay: children[0] is P,
    // children[1] the face indices, children[2] the face counts. Counts and indices go in
    // unchecked, which lets a test build a mesh that the reader must refuse.
    Writer::Object object = SchemaObject(name, "AbcGeom_PolyMesh_v1", ".geom");
    Writer::Property& geom = object.properties.children[0];
    geom.Add(Writer::Array("P", VykAbcPod::Float32, 3, {Bytes<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})},
                           "geoScope=vtx;interpretation=point"));
    geom.Add(Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Bytes<int32_t>(indices)}));
    geom.Add(Writer::Array(".faceCounts", VykAbcPod::Int32, 1, {Bytes<int32_t>(counts)}));
    return object;
}

TEST(VykAbcGeom, ChecksMeshFacesAndExpandsParameters)
{
    Writer::Object top;
    // References returned by Add are finished with before the next Add to the same parent, so
    // nothing depends on the children keeping their address.
    Writer::Object& good = top.Add(Mesh("good", {3, 3}, {0, 1, 2, 0, 2, 3}));
    Writer::Property& geom = good.properties.children[0];
    // Uniform scope means one value per face: two normals for two faces.
    geom.Add(Writer::Array("N", VykAbcPod::Float32, 3, {Bytes<float>({0, 0, 1, 0, 0, -1})},
                           "geoScope=uni;interpretation=normal;isGeomParam=true"));
    // Three texture coordinates serve six face corners through the indices. The indexed form is a
    // compound with .vals and .indices, while N above is a plain array.
    Writer::Property& uv = geom.Add(Writer::Compound("uv", "geoScope=fvr;isGeomParam=true"));
    uv.Add(Writer::Array(".vals", VykAbcPod::Float32, 2, {Bytes<float>({0, 0, 1, 0, 1, 1})}, "geoScope=fvr"));
    uv.Add(Writer::Array(".indices", VykAbcPod::Uint32, 1, {Bytes<uint32_t>({0, 1, 2, 0, 2, 1})}));
    Writer::Object& badIndex = top.Add(Mesh("bad uv index", {3, 3}, {0, 1, 2, 0, 2, 3}));
    Writer::Property& badUv = badIndex.properties.children[0].Add(Writer::Compound("uv", "geoScope=fvr"));
    // There are two coordinates here, so the index 2 below points one past the last. The faces
    // themselves are fine, which leaves the parameter as the one thing to refuse.
    badUv.Add(Writer::Array(".vals", VykAbcPod::Float32, 2, {Bytes<float>({0, 0, 1, 0})}, "geoScope=fvr"));
    badUv.Add(Writer::Array(".indices", VykAbcPod::Uint32, 1, {Bytes<uint32_t>({0, 1, 2, 0, 1, 1})}));
    // Four points allow the indices 0 to 3, so 4 is the first one out of range.
    top.Add(Mesh("index past the points", {3, 3}, {0, 1, 2, 0, 2, 4}));
    top.Add(Mesh("negative index", {3, 3}, {0, 1, 2, 0, 2, -1}));
    // 7 + -1 = 6 matches the number of indices, so comparing the sum alone would let this mesh
    // through; the sign of a count has to be checked too.
    top.Add(Mesh("negative count", {7, -1}, {0, 1, 2, 0, 2, 3}));
    top.Add(Mesh("counts short of the indices", {3, 2}, {0, 1, 2, 0, 2, 3}));
    top.Add(Mesh("counts past the indices", {3, 4}, {0, 1, 2, 0, 2, 3}));
    // The counts add up to 6442450944, more than 32 bits can hold, while there are three indices.
    top.Add(Mesh("counts summing past 32 bits", {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 3}, {0, 1, 2}));
    const std::string bytes = Writer().Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);

    const IPolyMeshSchema schema = IPolyMesh(root.getChild("good")).getSchema();
    IPolyMeshSchema::Sample sample;
    ASSERT_TRUE(schema.get(sample));
    EXPECT_EQ(sample.getNumFaces(), 2u);
    IN3fGeomParam normals = schema.getNormalsParam();
    EXPECT_EQ(normals.getScope(), kUniformScope);
    IN3fGeomParam::Sample normalSample;
    // N is stored without indices, so the reader supplies them by counting up: 0, 1.
    ASSERT_TRUE(normals.getIndexed(normalSample));
    EXPECT_EQ(normalSample.getIndices(), (std::vector<uint32_t>{0, 1}));
    IV2fGeomParam uvs = schema.getUVsParam();
    ASSERT_TRUE(uvs.isIndexed());
    EXPECT_EQ(uvs.getScope(), kFacevaryingScope);
    IV2fGeomParam::Sample uvSample;
    ASSERT_TRUE(uvs.getIndexed(uvSample));
    EXPECT_EQ(uvSample.getVals().size(), 3u);
    EXPECT_EQ(uvSample.getIndices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 1}));
    // Expanding gives one value per face corner in place of the indexed values. The last two
    // indices, 2 and 1, become (1, 1) and (1, 0).
    ASSERT_TRUE(uvs.getExpanded(uvSample));
    const std::vector<Imath::V2f> expanded = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    EXPECT_EQ(uvSample.getVals(), expanded);

    EXPECT_FALSE(IPolyMesh(root.getChild("bad uv index")).getSchema().getUVsParam().getExpanded(uvSample));
    // The six values expanded from the good mesh must be gone after the refusal.
    EXPECT_TRUE(uvSample.getVals().empty());
    for (const char* name : {"index past the points", "negative index", "negative count",
                             "counts short of the indices", "counts past the indices", "counts summing past 32 bits"}) {
        SCOPED_TRACE(name);
        IPolyMesh mesh(root.getChild(name));
        // The object is valid because its metadata matches. Its faces are checked when a sample is
        // read, so the refusal comes from get.
        ASSERT_TRUE(mesh.valid());
        EXPECT_FALSE(mesh.getSchema().get(sample));
        EXPECT_EQ(sample.getNumPositions(), 0u);
    }
}

TEST(VykAbcGeom, RereadsFacesIntoASampleOnlyWhenTheyChange)
{
    Writer::Object top;
    Writer::Object& mesh = top.Add(Mesh("mesh", {3}, {0, 1, 2}));
    Writer::Property& geom = mesh.properties.children[0];
    // Samples 0 and 1 have four points and sample 2 has one. The face indices change from sample 0
    // to sample 1 and then stay the same.
    geom.children[0] = Writer::Array("P", VykAbcPod::Float32, 3,
                                     {Bytes<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                                      Bytes<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), Bytes<float>({0, 0, 0})});
    geom.children[1] =
        Writer::Array(".faceIndices", VykAbcPod::Int32, 1,
                      {Bytes<int32_t>({0, 1, 2}), Bytes<int32_t>({1, 2, 3}), Bytes<int32_t>({1, 2, 3})});
    geom.children[2] = Writer::Array(".faceCounts", VykAbcPod::Int32, 1,
                                     {Bytes<int32_t>({3}), Bytes<int32_t>({3}), Bytes<int32_t>({3})});
    const std::string bytes = Writer().Write(top);
    IArchive archive;
    const IPolyMeshSchema schema = IPolyMesh(Top(bytes, archive).getChild("mesh")).getSchema();
    IPolyMeshSchema::Sample sample;
    // The cast to index_t chooses a sample by number; a floating-point argument, as used in the
    // tests above, chooses it by time.
    ASSERT_TRUE(schema.get(sample, ISampleSelector(index_t(0))));
    EXPECT_EQ(sample.getFaceIndices()[0], 0);
    ASSERT_TRUE(schema.get(sample, ISampleSelector(index_t(1))));
    // The same sample object is read into again, so this fails if the reader keeps the faces of
    // sample 0.
    EXPECT_EQ(sample.getFaceIndices()[0], 1);
    // Same faces, fewer points: checked again and refused.
    EXPECT_FALSE(schema.get(sample, ISampleSelector(index_t(2))));
    // The faces kept from sample 1 have to go as well, since their indices 1, 2 and 3 don't fit a
    // single point.
    EXPECT_EQ(sample.getNumFaces(), 0u);
}

TEST(VykAbcGeom, ReadsTopologyVarianceAndTiming)
{
    Writer writer;
    // The sampling starts at 1/24 and not at 0, so that a reader that ignores the start time gives
    // wrong times below.
    const uint32_t frames = writer.AddSampling(1.0 / 24.0, {1.0 / 24.0});
    const auto points = [](float x) { return Bytes<float>({x, 0, 0}); };
    Writer::Object top;
    Writer::Object& moving = top.Add(Mesh("moving points", {1}, {0}));
    // Two samples of P with a single sample of the faces: points move while topology stays, which
    // is homogeneous.
    moving.properties.children[0].children[0] = Writer::Array("P", VykAbcPod::Float32, 3,
                                                              {points(0), points(1)}, "", frames);
    Writer::Object& changing = top.Add(Mesh("changing faces", {1}, {0}));
    // Here the face indices have two samples, and that alone makes the topology heterogeneous,
    // although P is constant.
    changing.properties.children[0].children[1] =
        Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Bytes<int32_t>({0}), Bytes<int32_t>({1})});
    Writer::Object& subd = top.Add(SchemaObject("subd", "AbcGeom_SubD_v1", ".geom"));
    subd.properties.children[0].Add(Writer::Array("P", VykAbcPod::Float32, 3, {points(0), points(1), points(2)},
                                                  "", frames));
    Writer::Object& curves = top.Add(SchemaObject("curves", "AbcGeom_Curve_v2", ".geom"));
    curves.properties.children[0].Add(Writer::Array("P", VykAbcPod::Float32, 3, {points(0)}));
    // For curves the number of vertices per curve decides the topology, so two samples of it make
    // it heterogeneous.
    curves.properties.children[0].Add(Writer::Array("nVertices", VykAbcPod::Int32, 1,
                                                    {Bytes<int32_t>({1}), Bytes<int32_t>({2})}));
    Writer::Object& patch = top.Add(SchemaObject("patch", "AbcGeom_NuPatch_v2", ".geom"));
    patch.properties.children[0].Add(Writer::Array("P", VykAbcPod::Float32, 3, {points(0)}));
    const std::string bytes = writer.Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);
    EXPECT_EQ(IPolyMesh(root.getChild("moving points")).getSchema().getTopologyVariance(), kHomogeneousTopology);
    EXPECT_EQ(IPolyMesh(root.getChild("changing faces")).getSchema().getTopologyVariance(), kHeterogeneousTopology);
    ISubD subdObject(root.getChild("subd"));
    ASSERT_TRUE(subdObject.valid());
    EXPECT_EQ(subdObject.getSchema().getTopologyVariance(), kHomogeneousTopology);
    EXPECT_EQ(subdObject.getSchema().getNumSamples(), 3u);
    // 1/24 for the start plus 2 * 1/24 gives 3/24.
    EXPECT_NEAR(subdObject.getSchema().getTimeSampling()->getSampleTime(2), 3.0 / 24.0, 1e-15);
    EXPECT_EQ(ICurves(root.getChild("curves")).getSchema().getTopologyVariance(), kHeterogeneousTopology);
    EXPECT_EQ(INuPatch(root.getChild("patch")).getSchema().getTopologyVariance(), kConstantTopology);
    // Curves and patches both keep their data in a compound named ".geom", so it takes the schema
    // title to tell them apart.
    EXPECT_FALSE(ICurves(root.getChild("patch")).valid());
}

TEST(VykAbcGeom, ReadsMaterialNetworksAndAssignments)
{
    Writer::Object top;
    Writer::Object& material = top.Add(SchemaObject("shader", "AbcMaterial_Material_v1", ".material"));
    Writer::Property& nodes = material.properties.children[0].Add(Writer::Compound(".nodes"));
    Writer::Property& file = nodes.Add(Writer::Compound("tex"));
    file.Add(Writer::Scalar("target", VykAbcPod::String, 1, {Writer::Strings({"arnold"})}));
    file.Add(Writer::Scalar("type", VykAbcPod::String, 1, {Writer::Strings({"file"})}));
    file.Add(Writer::Compound("params"))
        .Add(Writer::Scalar("fileTextureName", VykAbcPod::String, 1, {Writer::Strings({"wood.png"})}));
    Writer::Property& lambert = nodes.Add(Writer::Compound("surface"));
    lambert.Add(Writer::Scalar("type", VykAbcPod::String, 1, {Writer::Strings({"lambert"})}));
    lambert.Add(Writer::Compound("params"))
        .Add(Writer::Scalar("diffuse", VykAbcPod::Float32, 1, {Bytes<float>({0.8f})}));
    // The list is read in pairs of an input and its source. Five entries make two pairs, and the
    // last one, "odd", has no partner and must not count as a connection.
    lambert.Add(Writer::Array(".connections", VykAbcPod::String, 1,
                              {Writer::Strings({"color", "tex.outColor", "bump", "tex", "odd"})}));
    // A plain number among the node compounds. It counts towards the number of nodes, three in
    // all, but must give an invalid node when fetched.
    nodes.Add(Writer::Scalar("stray", VykAbcPod::Int32, 1, {Bytes<int32_t>({1})}));
    Writer::Object& mesh = top.Add(Mesh("mesh", {1}, {0}));
    mesh.properties.Add(Writer::Scalar(".material.assign", VykAbcPod::String, 1, {Writer::Strings({"/shader"})}));
    const std::string bytes = Writer().Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);

    IMaterial object(root.getChild("shader"));
    ASSERT_TRUE(object.valid());
    const IMaterialSchema& schema = object.getSchema();
    ASSERT_EQ(schema.getNumNetworkNodes(), 3u);
    IMaterialSchema::NetworkNode tex = schema.getNetworkNode(0);
    std::string text;
    EXPECT_EQ(tex.getName(), "tex");
    EXPECT_TRUE(tex.getNodeType(text));
    EXPECT_EQ(text, "file");
    EXPECT_TRUE(tex.getTarget(text));
    EXPECT_EQ(text, "arnold");
    EXPECT_EQ(IStringProperty(tex.getParameters(), "fileTextureName").getValue(), "wood.png");
    EXPECT_EQ(tex.getNumConnections(), 0u);
    IMaterialSchema::NetworkNode surface = schema.getNetworkNode("surface");
    EXPECT_FALSE(surface.getTarget(text));
    EXPECT_EQ(IFloatProperty(surface.getParameters(), "diffuse").getValue(), 0.8f);
    ASSERT_EQ(surface.getNumConnections(), 2u);
    std::string input, node, output;
    ASSERT_TRUE(surface.getConnection(0, input, node, output));
    // The source is split at the dot: "tex.outColor" gives the node "tex" and the output
    // "outColor".
    EXPECT_EQ(std::vector<std::string>({input, node, output}), (std::vector<std::string>{"color", "tex", "outColor"}));
    ASSERT_TRUE(surface.getConnection(1, input, node, output));
    // Without a dot the whole text is the node. The output must be emptied, since the variable
    // still holds "outColor" from the connection before.
    EXPECT_EQ(std::vector<std::string>({input, node, output}), (std::vector<std::string>{"bump", "tex", ""}));
    EXPECT_FALSE(surface.getConnection(2, input, node, output));
    EXPECT_FALSE(schema.getNetworkNode(2).valid());
    // Asking an invalid node for its parameters has to give an invalid compound, so callers may
    // chain these calls.
    EXPECT_FALSE(schema.getNetworkNode(2).getParameters().valid());

    EXPECT_TRUE(getMaterialAssignmentPath(root.getChild("mesh"), text));
    EXPECT_EQ(text, "/shader");
    EXPECT_FALSE(getMaterialAssignmentPath(root.getChild("shader"), text));
}

// An instance has no children or schema of its own, just the path of its source. The path isn't
// checked here, which lets a test point it at a missing object or back at itself.
Writer::Object Instance(const std::string& name, const std::string& source)
{
    Writer::Object object{name, "isInstance=1", {}, {}};
    object.properties.Add(Writer::Scalar(".instanceSource", VykAbcPod::String, 1, {Writer::Strings({source})}));
    return object;
}

TEST(VykAbcGeom, FollowsInstancesAndRefusesInstanceCycles)
{
    Writer::Object top;
    Writer::Object& group = top.Add({"group", "", {}, {}});
    Writer::Object& shape = group.Add(Mesh("shape", {1}, {0}));
    shape.Add({"leaf", "", {}, {}});
    group.Add(Instance("copy", "/group/shape"));
    // The source is the instance's own parent. Following it would give /group/toParent/toParent
    // and so on without end.
    group.Add(Instance("toParent", "/group"));
    // This path has no leading '/', and its target is itself an instance, so finding the shape
    // takes two steps.
    top.Add(Instance("copyOfCopy", "group/copy"));
    // The path runs through an instance: copyOfCopy has to be followed to /group/shape before leaf
    // can be found below it.
    top.Add(Instance("throughInstance", "/copyOfCopy/leaf"));
    top.Add(Instance("toItself", "/toItself"));
    top.Add(Instance("pingA", "/pingB"));
    top.Add(Instance("pingB", "/pingA"));
    top.Add(Instance("missing", "/group/none"));
    top.Add(Instance("toTop", "/"));
    const std::string bytes = Writer().Write(top);
    IArchive archive;
    IObject root = Top(bytes, archive);

    IObject copy = root.getChild("group").getChild("copy");
    ASSERT_TRUE(copy.valid());
    EXPECT_TRUE(copy.isInstanceRoot());
    // The name and full name belong to the place where the instance stands, while the header and
    // the data come from the source.
    EXPECT_EQ(copy.getName(), "copy");
    EXPECT_EQ(copy.getFullName(), "/group/copy");
    EXPECT_EQ(copy.getInstanceFullName(), "/group/copy");
    EXPECT_EQ(copy.instanceSourcePath(), "/group/shape");
    EXPECT_EQ(copy.getHeader().fullName, "/group/shape");
    EXPECT_TRUE(IPolyMesh(copy).valid());
    // The instance shares the source's reader; both paths lead to the same pointer.
    EXPECT_EQ(copy.getPtr(), root.getChild("group").getChild("shape").getPtr());
    IObject leaf = copy.getChild("leaf");
    // Children reached through an instance keep its path, and getParent leads back to the instance
    // and not to /group/shape.
    EXPECT_EQ(leaf.getFullName(), "/group/copy/leaf");
    EXPECT_TRUE(leaf.isInstanceDescendant());
    EXPECT_EQ(leaf.getParent().getFullName(), "/group/copy");

    // The reported source is the end of the chain and not the path as stored, which was
    // "group/copy".
    EXPECT_EQ(root.getChild("copyOfCopy").instanceSourcePath(), "/group/shape");
    EXPECT_EQ(root.getChild("throughInstance").instanceSourcePath(), "/group/shape/leaf");
    // A cycle of one, a cycle of two, a missing target and the top object, which contains the
    // instance, each give an invalid object.
    for (const char* name : {"toItself", "pingA", "pingB", "missing", "toTop"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(root.getChild(name).valid());
    }
    EXPECT_FALSE(root.getChild("group").getChild("toParent").valid());
}

} // namespace vyk_abc_geom_test
