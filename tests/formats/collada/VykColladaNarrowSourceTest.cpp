// Sources with fewer or more components than their layer element takes: the
// missing ones get the element's default, the surplus ones are dropped, and
// nothing of a larger source read just before (whose rows the reader reuses
// without clearing them) shows through.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"

namespace vyk_collada_narrow_source_test {

using namespace vyk_collada_test;

// Sixteen rows of three values 0.375: read right before the source under
// test, it leaves that value in every place the test source's rows take.
// (A stale value must survive the colour's clamping to [0, 1] to show.)
std::string Filler()
{
    std::string values = "0.375";
    for (int i = 1; i < 48; ++i)
        values += " 0.375";
    return "<source id='f'><float_array id='fa' count='48'>" + values +
           "</float_array><technique_common><accessor source='#fa' count='16' stride='3'/></technique_common></source>";
}

std::string Source(int stride, const char* values)
{
    const int count = 4;
    return "<source id='s'><float_array id='sa' count='" + std::to_string(count * stride) + "'>" + values +
           "</float_array><technique_common><accessor source='#sa' count='" + std::to_string(count) + "' stride='" +
           std::to_string(stride) + "'/></technique_common></source>";
}

enum class Element { Points, Normals, Colors, UVs };

// The element's values, component after component.
std::vector<double> Values(VykMesh* mesh, Element element)
{
    std::vector<double> values;
    VykLayer* layer = mesh->GetLayer(0);
    switch (element) {
    case Element::Points:
        for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
            for (int c = 0; c < 4; ++c)
                values.push_back(mesh->GetControlPoints()[i][c]);
        }
        break;
    case Element::Normals:
        for (int i = 0; layer->GetNormals() && i < layer->GetNormals()->GetDirectArray().GetCount(); ++i) {
            for (int c = 0; c < 4; ++c)
                values.push_back(layer->GetNormals()->GetDirectArray().GetAt(i)[c]);
        }
        break;
    case Element::Colors:
        for (int i = 0; layer->GetVertexColors() && i < layer->GetVertexColors()->GetDirectArray().GetCount(); ++i) {
            for (int c = 0; c < 4; ++c)
                values.push_back(layer->GetVertexColors()->GetDirectArray().GetAt(i)[c]);
        }
        break;
    case Element::UVs:
        if (VykLayerElementUV* uvs = layer->GetUVs(kVykTextureChannelFirst)) {
            for (int i = 0; i < uvs->GetDirectArray().GetCount(); ++i) {
                values.push_back(uvs->GetDirectArray().GetAt(i).X());
                values.push_back(uvs->GetDirectArray().GetAt(i).Y());
            }
        }
        break;
    }
    return values;
}

// Vertex sources pad what they lack with 0, colours of three components get
// alpha 1; polygon inputs pad with 1, so colours of four components keep
// their alpha and those of three get alpha 1.
TEST_F(ColladaTest, NarrowSourcesGetDefaultsNotStaleRows)
{
    struct Case
    {
        const char* what;
        std::string source;
        // The <vertices> inputs, the filler's read right before the source's.
        const char* vertices;
        // The polygon input reading the source at offset 1, if any.
        const char* input;
        Element element;
        std::vector<double> expected;
    };
    const char* const kPointsFirst = "<input semantic='POSITION' source='#f'/>";
    const Case cases[] = {
        {"points of two components", Source(2, "0 0 1 0 1 1 0 1"),
         "<input semantic='NORMAL' source='#f'/><input semantic='POSITION' source='#s'/>", nullptr, Element::Points,
         {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1}},
        {"vertex normals of two components", Source(2, "0.5 0 0 0.5 -0.5 0 0 -0.5"),
         "<input semantic='POSITION' source='#f'/><input semantic='NORMAL' source='#s'/>", nullptr, Element::Normals,
         {0.5, 0, 0, 1, 0, 0.5, 0, 1, -0.5, 0, 0, 1, 0, -0.5, 0, 1}},
        {"vertex UVs of one component", Source(1, "0.5 0.25 0.75 1"),
         "<input semantic='POSITION' source='#f'/><input semantic='TEXCOORD' source='#s'/>", nullptr, Element::UVs,
         {0.5, 0, 0.25, 0, 0.75, 0, 1, 0}},
        {"vertex UVs of three components", Source(3, "0.5 0.25 0.125 0 1 0.625 1 0 0.25 0.75 0.5 0"),
         "<input semantic='POSITION' source='#f'/><input semantic='TEXCOORD' source='#s'/>", nullptr, Element::UVs,
         {0.5, 0.25, 0, 1, 1, 0, 0.75, 0.5}},
        {"vertex colours without alpha", Source(3, "0.5 0.25 0 0 1 0 0 0 1 0.125 0.125 0.125"),
         "<input semantic='POSITION' source='#f'/><input semantic='COLOR' source='#s'/>", nullptr, Element::Colors,
         {0.5, 0.25, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0.125, 0.125, 0.125, 1}},
        {"vertex colours with alpha", Source(4, "0.5 0.25 0 0.5 0 1 0 0 0 0 1 0.25 1 1 1 1"),
         "<input semantic='POSITION' source='#f'/><input semantic='COLOR' source='#s'/>", nullptr, Element::Colors,
         {0.5, 0.25, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0.25, 1, 1, 1, 1}},
        {"polygon colours without alpha", Source(3, "0.5 0.25 0 0 1 0 0 0 1 0.125 0.125 0.125"), kPointsFirst,
         "<input semantic='COLOR' source='#s' offset='1'/>", Element::Colors,
         {0.5, 0.25, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0.125, 0.125, 0.125, 1}},
        {"polygon colours with alpha", Source(4, "0.5 0.25 0 0.5 0 1 0 0 0 0 1 0.25 1 1 1 1"), kPointsFirst,
         "<input semantic='COLOR' source='#s' offset='1'/>", Element::Colors,
         {0.5, 0.25, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0.25, 1, 1, 1, 1}},
        {"polygon UVs of one component", Source(1, "0.5 0.25 0.75 0"), kPointsFirst,
         "<input semantic='TEXCOORD' source='#s' offset='1'/>", Element::UVs, {0.5, 1, 0.25, 1, 0.75, 1, 0, 1}},
        {"polygon normals of two components", Source(2, "0.5 0 0 0.5 -0.5 0 0 -0.5"), kPointsFirst,
         "<input semantic='NORMAL' source='#s' offset='1'/>", Element::Normals,
         {0.5, 0, 1, 1, 0, 0.5, 1, 1, -0.5, 0, 1, 1, 0, -0.5, 1, 1}},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        const std::string input = c.input ? c.input : "";
        const std::string corners = c.input ? "0 0 1 1 2 2 0 0 2 2 3 3" : "0 1 2 0 2 3";
        const std::string geometry = "<library_geometries><geometry id='g'><mesh>" + Filler() + c.source +
                                     "<vertices id='v'>" + c.vertices +
                                     "</vertices><triangles count='2'><input semantic='VERTEX' source='#v' offset='0'/>" +
                                     input + "<p>" + corners + "</p></triangles></mesh></geometry></library_geometries>";
        ASSERT_TRUE(ImportText(Document(geometry, "<node id='n' name='N'><instance_geometry url='#g'/></node>")))
            << c.what;
        VykMesh* mesh = Node("N") ? Node("N")->GetMesh() : nullptr;
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(Values(mesh, c.element), c.expected) << c.what;
    }
}

} // namespace vyk_collada_narrow_source_test
