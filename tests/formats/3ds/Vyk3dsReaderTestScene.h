// A scene to import 3DS files into through the importer, with the reader's
// options set per test, and the figures the import tests compare.
#pragma once

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyk_3ds_reader_test {

// Imports 3DS files into a fresh scene and boils the result down to counts that a test can compare
// in one step. The fixture makes a manager, a scene and import settings for each test; a test sets
// its options, calls Import with a path and then looks at the scene or passes it to Figures.
// Figures counts meshes and materials over the whole scene but walks the node tree for cameras,
// lights, nodes and keys. The folder path ends in a slash, so a bare file name can be appended.
const std::string k3dsData = VYK_TEST_DATA_DIR "/3ds/";

// The counts an import is compared by.
struct SceneFigures
{
    int meshes = 0, points = 0, faces = 0, texels = 0, materials = 0, cameras = 0, lights = 0, nodes = 0,
        keys = 0;
    // Compares every field, so a count added to the struct joins the comparison by itself, while
    // the printing operator below has to be extended by hand.
    bool operator==(const SceneFigures&) const = default;
};

// GoogleTest prints the figures through this operator when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const SceneFigures& f)
{
    return out << "meshes " << f.meshes << ", points " << f.points << ", faces " << f.faces << ", texels "
               << f.texels << ", materials " << f.materials << ", cameras " << f.cameras << ", lights " << f.lights
               << ", nodes " << f.nodes << ", keys " << f.keys;
}

// Keys of the first channel of each property the tracks animate.
inline int TrackKeys(VykObject* object)
{
    int keys = 0;
    // A node without an attribute passes null here from CountNodes and adds no keys.
    if (!object)
        return 0;
    // One list serves nodes and their attributes alike; a property the object lacks adds nothing.
    for (const char* name :
         {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Color", "OuterAngle", "FieldOfView", "Roll"}) {
        const VykProperty property = object->FindProperty(name);
        VykAnimCurveNode* node = property.IsValid() ? property.GetCurveNode(false) : nullptr;
        // Three channels with 5 keys each count as 5, not 15.
        VykAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
        keys += curve ? curve->GetKeyCount() : 0;
    }
    return keys;
}

// Adds to the figures it is given and leaves out the starting node itself: a root with child A,
// which has child B, gives 2 nodes. A camera or light is counted once for each node that carries
// it.
inline void CountNodes(VykNode* node, SceneFigures& figures)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        VykNode* child = node->GetChild(i);
        ++figures.nodes;
        figures.cameras += child->GetCamera() ? 1 : 0;
        figures.lights += child->GetLight() ? 1 : 0;
        figures.keys += TrackKeys(child) + TrackKeys(child->GetNodeAttribute());
        CountNodes(child, figures);
    }
}

inline SceneFigures Figures(VykScene* scene)
{
    SceneFigures figures;
    figures.meshes = scene->GetMemberCount<VykMesh>();
    for (int i = 0; i < figures.meshes; ++i) {
        VykMesh* mesh = scene->GetMember<VykMesh>(i);
        figures.points += mesh->GetControlPointsCount();
        figures.faces += mesh->GetPolygonCount();
        // Only the first layer is looked at, and its stored UV values are counted rather than the
        // indices that refer to them. A mesh without a layer or UVs adds none.
        const VykLayerElementUV* uv = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetUVs() : nullptr;
        figures.texels += uv ? uv->GetDirectArray().GetCount() : 0;
    }
    figures.materials = scene->GetMemberCount<VykSurfaceMaterial>();
    // The nodes below the import root ("Vyk_Root" with the ReferenceNode option).
    VykNode* root = scene->FindNodeByName("Vyk_Root");
    // Files imported without that node are counted from the scene's root. The starting node is not
    // counted in either case, so both ways give comparable figures.
    CountNodes(root ? root : scene->GetRootNode(), figures);
    return figures;
}

class Vyk3dsImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes first, as the scene and settings are created with it.
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        VykFill3dsImportOptions(mSettings);
    }
    // Only the manager is destroyed; the scene and settings pointers are not to be used after
    // this.
    void TearDown() override { mManager->Destroy(); }

    // Sets one option below "Import|AdvOptGrp|FileFormat|Ketra_3ds|".
    void SetOption(const char* name, bool value)
    {
        const std::string path = std::string("Import|AdvOptGrp|FileFormat|Ketra_3ds|") + name;
        // A failed assertion leaves this method only, and the test goes on unless it checks for
        // the failure itself. The option must be set before Import, which hands the settings to
        // the importer.
        ASSERT_TRUE(mSettings->SetBool(path.c_str(), value)) << name;
    }

    // Imports the file through a new importer with the test's settings.
    bool Import(const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        // The scene is not touched when the importer could not be initialized.
        imported = imported && importer->Import(mScene);
        // Copied out on success and failure alike, and before the importer is destroyed, so a test
        // can still read the status afterwards.
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }

    VykNode* Node(const char* name) const { return mScene->FindNodeByName(name); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykStatus mStatus;
};

} // namespace vyk_3ds_reader_test
