// What a VYK 6 file holds comes back: a node's materials that no polygon
// uses, blend-shape and channel names, animation layer names; what the
// layout cannot hold is told once per kind in the issue log at export.
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace vyk6_keeps_content_test {

// Builds small scenes, exports them with the writer entries 3 and 4, imports the file into a
// second scene and compares a text summary of it with a literal. Quad, AddNode and AddKeys fill
// the scene; MaterialsText, BlendShapesText and LayersText flatten what came back, so one string
// comparison covers names, order and count together. The blend-shape and layer tests also create
// an issue log on the manager before the export, filter it with Warnings and pass the result to
// ExpectToldOnce. Log and scenes are destroyed at the end of each case, so the next case starts
// from an empty log.
constexpr int kVyk6Formats[] = {3, 4};

// Four points on the unit square, by integer division: index 0 is (0,0), 1 is (1,0), 2 is (0,1)
// and 3 is (1,1).
VykMesh* Quad(VykScene* scene, const char* name)
{
    VykMesh* mesh = VykMesh::Create(scene, name);
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(VykVector4(i % 2, i / 2, 0.0, 1.0), i);
    mesh->BeginPolygon(-1, -1, -1, false);
    // Goes round the outline of the square; in the order 0, 1, 2, 3 the edges would cross, since
    // points 1 and 2 are opposite corners.
    for (int i : {0, 1, 3, 2})
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    return mesh;
}

// The attribute may be null: the animation test adds plain nodes that way. The node hangs directly
// below the root.
VykNode* AddNode(VykScene* scene, const char* name, VykNodeAttribute* attribute)
{
    VykNode* node = VykNode::Create(scene, name);
    node->SetNodeAttribute(attribute);
    scene->GetRootNode()->AddChild(node);
    return node;
}

// Returns the first node with exactly this name, or null. MaterialsText and LayersText accept that
// null, so a node lost on import shows as a text mismatch instead of a crash.
VykNode* FindNode(VykScene* scene, const char* name)
{
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        if (std::string(scene->GetNode(i)->GetName()) == name)
            return scene->GetNode(i);
    }
    return nullptr;
}

// The node's materials: name, and the texture on the diffuse channel.
std::string MaterialsText(VykNode* node)
{
    std::ostringstream out;
    // The node is tested in the loop condition, so a null node gives an empty string.
    for (int m = 0; node && m < node->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = node->GetMaterial(m);
        // Looks at the first connected object only; a material without one prints "-". Each entry
        // ends in a blank, which the expected text has to repeat.
        VykObject* texture = material->FindProperty("DiffuseColor").GetSrcObject(0);
        out << material->GetName() << "=" << (texture ? texture->GetName() : "-") << " ";
    }
    return out.str();
}

// The blend shapes of the geometry: name, then each channel with its targets.
std::string BlendShapesText(VykGeometry* geometry)
{
    std::ostringstream out;
    for (int d = 0; geometry && d < geometry->GetDeformerCount(); ++d) {
        VykDeformer* deformer = geometry->GetDeformer(d);
        // Other deformers are passed over; this check is also what makes the cast below valid.
        if (!deformer->GetClassId().Is(VykBlendShape::ClassId))
            continue;
        auto* blendShape = static_cast<VykBlendShape*>(deformer);
        out << blendShape->GetName() << ":";
        // Channels are led by a blank and targets are parted by commas, so a shape "A" with
        // channel "B" and targets "x" and "y" reads "A: B[x,y];".
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            out << " " << channel->GetName() << "[";
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
                out << (t ? "," : "") << channel->GetTargetShape(t)->GetName();
            out << "]";
        }
        out << ";";
    }
    return out.str();
}

// Puts two keys on component 0 of the translation in the given layer, the first at time zero and
// the second one second later. The flag true asks for the layer's curve node to be made, as a new
// object has none yet.
void AddKeys(VykObject* object, VykAnimLayer* layer, float first, float second)
{
    VykAnimCurveNode* curveNode = object->FindProperty("Lcl Translation").GetCurveNodeOfLayer(layer, true);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    // The first pair spells out its type because a braced list needs one element type to be
    // deduced; the second pair then converts to it.
    for (const auto& [time, value] : {std::pair<int64_t, float>{0, first}, {VykTime::kTicksPerSecond, second}}) {
        KFCurveKeyRecord key;
        key.SetValue(value);
        key.SetFlags(0x4);
        curve->GetKFCurve()->AddKey(VykTime(time), key);
    }
}

// The stack's layers: name, and the keys on channel 0 of the node's
// translation in each.
std::string LayersText(VykScene* scene, const char* take, const char* node)
{
    std::ostringstream out;
    VykAnimStack* stack = scene->FindAnimStack(take);
    VykNode* animated = FindNode(scene, node);
    // A missing stack gives an empty string, while a layer without a curve still prints its name
    // with empty braces, such as "Base{} ". That keeps a lost layer apart from a layer that lost
    // its keys.
    for (int l = 0; stack && l < stack->GetLayerCount(); ++l) {
        VykAnimLayer* layer = stack->GetLayer(l);
        out << layer->GetName() << "{";
        // The flag false only looks the curve node up, so reading the summary does not add one to
        // the scene under test.
        VykAnimCurveNode* curveNode =
            animated ? animated->FindProperty("Lcl Translation").GetCurveNodeOfLayer(layer, false) : nullptr;
        VykAnimCurve* curve = curveNode ? curveNode->GetCurve(0, 0) : nullptr;
        for (int k = 0; curve && k < curve->GetKeyCount(); ++k)
            out << (k ? " " : "") << curve->GetKeyValue(k);
        out << "} ";
    }
    return out.str();
}

// The warnings of the conversion-limit entry that hold the text.
std::vector<std::string> Warnings(VykIssueLog* log, const char* text)
{
    std::vector<std::string> found;
    // The entry is null when no such warning was raised, and the list then stays empty. The text
    // is matched as a case-sensitive substring, so warnings on other subjects do not disturb the
    // count.
    VykIssueEntry* entry = log->GetEntry(VykIssueLog::eConversionLimit);
    for (int i = 0; entry && i < entry->GetDetailCount(); ++i) {
        const std::string detail = entry->GetDetail(i)->Buffer();
        if (detail.find(text) != std::string::npos)
            found.push_back(detail);
    }
    return found;
}

// Adds to the base fixture a write-and-read step for the tests that need no target version, and a
// counter for file names.
class Native6KeepsContent : public vyk7_test::NativeVyk7
{
protected:
    // Writes the scene in the format and reads it back into a new scene.
    VykScene* RoundTrip(VykScene* scene, int format)
    {
        // The counter gives each call its own file, "keeps1.vyk", then "keeps2.vyk", so a failed
        // export cannot be hidden by the file of an earlier case.
        const std::string path = PathOf("keeps" + std::to_string(++mFiles) + ".vyk");
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    // Shared by RoundTrip and the materials test, which builds its own paths. It starts at zero
    // for each test, as the framework makes a new fixture object every time.
    int mFiles = 0;
};

// One warning that names what, or none when what is null.
void ExpectToldOnce(const std::vector<std::string>& told, const char* what)
{
    if (!what) {
        // The message is evaluated only when the expectation fails, that is when the list has an
        // element, so index 0 exists.
        EXPECT_TRUE(told.empty()) << told[0];
        return;
    }
    // Stops this helper before index 0 is read from an empty list. It returns from the helper
    // alone, so the caller still destroys its scenes and log.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(what), std::string::npos) << told[0];
}

// Runs both ways of attaching the texture through both formats and expects the same text from
// each: the used material with its texture, then the unused one without.
TEST_F(Native6KeepsContent, MaterialsNoPolygonUsesStayOnTheirTexturedNode)
{
    struct Case
    {
        const char* name;
        // True puts the texture into the mesh's layer, false connects it to the material's diffuse
        // channel.
        bool layerTextures;
        // Target version handed to Export as it stands; null in the case whose texture is in the
        // layer from the start.
        const char* version;
    };
    // The texture on the material's channel, written for a target that
    // carries it in a texture layer element; or in the mesh's layers from
    // the start. Either way the reader moves it back onto the material.
    const Case cases[] = {
        {"material channel", false, "VYK202000"},
        {"layer element", true, nullptr},
    };
    for (const int format : kVyk6Formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(format) + " " + c.name);
            VykScene* scene = VykScene::Create(mManager, "textured");
            VykMesh* mesh = Quad(scene, "quad");
            VykNode* node = AddNode(scene, "Body", mesh);
            VykSurfacePhong* painted = VykSurfacePhong::Create(scene, "painted");
            auto* wood = VykFileTexture::Create(scene, "wood");
            wood->SetFileName("maps/wood.png");
            // "spare" follows the used one; no polygon names it.
            node->AddMaterial(painted);
            node->AddMaterial(VykSurfaceLambert::Create(scene, "spare"));
            VykLayer* layer = mesh->GetLayer(mesh->CreateLayer());
            auto* materials = VykLayerElementMaterial::Create(mesh, "");
            materials->SetMappingMode(eVykAllSame);
            materials->SetReferenceMode(eVykIndexToDirect);
            // With one index for the whole mesh, 0 picks "painted", the first material added to
            // the node. "spare" would be index 1, which nothing refers to.
            materials->GetIndexArray().Add(0);
            layer->SetMaterials(materials);
            if (c.layerTextures) {
                auto* textures = VykLayerElementTexture::Create(mesh, "");
                textures->SetMappingMode(eVykAllSame);
                textures->SetReferenceMode(eVykIndexToDirect);
                // The direct array holds the texture itself, and the single index 0 added next
                // points at it for the whole mesh.
                textures->GetDirectArray().Add(wood);
                textures->GetIndexArray().Add(0);
                layer->SetTextures(VykLayer::kFirstTextureChannel, textures);
            } else {
                painted->DiffuseColor.ConnectSrcObject(wood);
            }
            // Not the text expected after the import in both cases: with the texture in the layer,
            // the material has none connected and this reads "painted=- spare=- ".
            const std::string before = MaterialsText(node);

            const std::string path = PathOf("materials" + std::to_string(++mFiles) + ".vyk");
            ASSERT_TRUE(Export(scene, path, format, c.version));
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            EXPECT_EQ(MaterialsText(FindNode(read, "Body")), "painted=wood spare=- ");
            // The write leaves the caller's scene as it was.
            EXPECT_EQ(MaterialsText(node), before);
            read->Destroy();
            scene->Destroy();
        }
    }
}

// Each case describes its shapes in one string, which the body splits into blend shapes, channels
// and targets before the round trip.
TEST_F(Native6KeepsContent, BlendShapeNamesComeBackWhereTheLayoutHoldsThemAndEachLossIsToldOnce)
{
    // A geometry's blend shapes: "blend shape/channel:target,target|channel..."
    // separated by ";".
    struct Case
    {
        const char* shapes;
        // In the form BlendShapesText prints. In the last case two shapes go in and one comes out:
        // the channel "Frown" joins "Head", and its target keeps the name "Brow.Frown".
        const char* expected;
        const char* warning;  // what the one warning names; null: none
    };
    // The layout holds one name per target, "blend shape.channel", one
    // target per channel, and one blend shape per geometry named by its
    // first target.
    const Case cases[] = {
        {"Head/Smile:Head.Smile|Frown:Head.Frown", "Head: Smile[Head.Smile] Frown[Head.Frown];", nullptr},
        {"Head/Smile:smileTarget|Frown:frownTarget", "Head: Smile[Head.Smile] Frown[Head.Frown];",
         "target shapes come back renamed: smileTarget -> Head.Smile, frownTarget -> Head.Frown"},
        {"Head/Smile:Head.Smile,halfSmile", "Head: Smile[Head.Smile];", "channel only; not written: halfSmile"},
        {"Head/Smile:Head.Smile;Brow/Frown:Brow.Frown", "Head: Smile[Head.Smile] Frown[Brow.Frown];",
         "names come back changed: Brow -> Head"},
    };
    for (const int format : kVyk6Formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(format) + " " + c.shapes);
            // Created before the export, which is not handed the log but shares its manager. Made
            // later, it would miss the warnings.
            VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
            ASSERT_NE(log, nullptr);
            VykScene* scene = VykScene::Create(mManager, "shapes");
            VykMesh* mesh = Quad(scene, "face");
            AddNode(scene, "Face", mesh);
            std::istringstream shapes(c.shapes);
            std::string blendText;
            // Grows by 0.5 per target and is not reset between channels or shapes, so the targets
            // of one case lie at heights 0.5, 1.0 and so on, apart from each other and from the
            // flat mesh.
            double lift = 0.0;
            while (std::getline(shapes, blendText, ';')) {
                // For "Head/Smile:Head.Smile,halfSmile" the slash at 4 cuts off "Head"; in the
                // rest the colon at 5 cuts off "Smile", leaving the targets "Head.Smile" and
                // "halfSmile".
                const size_t slash = blendText.find('/');
                VykBlendShape* blendShape = VykBlendShape::Create(scene, blendText.substr(0, slash).c_str());
                mesh->AddDeformer(blendShape);
                std::istringstream channels(blendText.substr(slash + 1));
                std::string channelText;
                while (std::getline(channels, channelText, '|')) {
                    const size_t colon = channelText.find(':');
                    VykBlendShapeChannel* channel =
                        VykBlendShapeChannel::Create(scene, channelText.substr(0, colon).c_str());
                    blendShape->AddBlendShapeChannel(channel);
                    std::istringstream targets(channelText.substr(colon + 1));
                    std::string target;
                    for (int t = 0; std::getline(targets, target, ','); ++t) {
                        VykShape* shape = VykShape::Create(scene, target.c_str());
                        shape->InitControlPoints(4);
                        lift += 0.5;
                        for (int p = 0; p < 4; ++p)
                            shape->SetControlPointAt(VykVector4(p % 2, p / 2, lift, 1.0), p);
                        // The count restarts in each channel: the first target gets the full
                        // weight 100, a second one 200.
                        channel->AddTargetShape(shape, 100.0 * (t + 1));
                    }
                }
            }

            VykScene* read = RoundTrip(scene, format);
            VykNode* face = FindNode(read, "Face");
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(BlendShapesText(face->GetGeometry()), c.expected);
            ExpectToldOnce(Warnings(log, "blend"), c.warning);
            read->Destroy();
            scene->Destroy();
            // The next case must count from an empty log: the last case of one format raises a
            // warning, and the first case of the next expects none.
            VykIssueLog::Destroy(mManager);
        }
    }
}

// Two layers on one stack, with keys in both or only in the later one, and with the later layer at
// full or half weight.
TEST_F(Native6KeepsContent, AnimationLayersKeepTheirNamesAndKeysWhereTheLayoutHoldsThem)
{
    struct Case
    {
        bool baseKeys;
        // Weight of the layer "Detail"; 100 is expected to pass without a warning, 50 to raise
        // one.
        double detailWeight;
        const char* expected;
        const char* warning;  // what the one warning names; null: none
    };
    // A later layer's keys travel in the legacy layers of the first layer's
    // channel record: without keys in the first layer there is no record.
    // Layer settings have no place at all. The export tells each loss once.
    const Case cases[] = {
        {true, 100.0, "Base{1 2} Detail{3 4} ", nullptr},
        {false, 100.0, "Base{} Detail{} ", "not written: Walk/Detail/Mover.Lcl Translation"},
        {true, 50.0, "Base{1 2} Detail{3 4} ", "modes); not written for: Walk/Detail"},
    };
    for (const int format : kVyk6Formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(format) + (c.baseKeys ? " both layers " : " later layer only ") +
                         std::to_string(c.detailWeight));
            VykIssueLog* log = VykIssueLog::Create(mManager, "", "");
            ASSERT_NE(log, nullptr);
            VykScene* scene = VykScene::Create(mManager, "animated");
            VykNode* mover = AddNode(scene, "Mover", nullptr);
            // Gets no keys and is in no expected text; its presence must not bring a second
            // warning.
            AddNode(scene, "Still", nullptr);
            VykAnimStack* stack = VykAnimStack::Create(scene, "Walk");
            // The order of adding fixes the indices used below: "Base" is layer 0 and "Detail" is
            // layer 1.
            for (const char* name : {"Base", "Detail"})
                stack->AddMember(VykAnimLayer::Create(scene, name));
            stack->GetLayer(1)->Weight.Set(c.detailWeight);
            if (c.baseKeys)
                AddKeys(mover, stack->GetLayer(0), 1.0f, 2.0f);
            // Values unlike those of the first layer, so keys that end up in the wrong layer
            // change the text.
            AddKeys(mover, stack->GetLayer(1), 3.0f, 4.0f);

            VykScene* read = RoundTrip(scene, format);
            EXPECT_EQ(LayersText(read, "Walk", "Mover"), c.expected);
            ExpectToldOnce(Warnings(log, "animation layer"), c.warning);
            read->Destroy();
            scene->Destroy();
            VykIssueLog::Destroy(mManager);
        }
    }
}

} // namespace vyk6_keeps_content_test
