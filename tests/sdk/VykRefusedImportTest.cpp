// An import that is refused leaves the caller's scene exactly as it was, in
// every VYK layout: files damaged in their objects, connections, takes and
// nested pose documents, files whose connections make a parent cycle, and
// imports cancelled through the progress callback. Each refusal carries a
// non-zero code and a message.
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_refused_import_test {

using vyk_scene_dump::DumpScene;

VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// A VYK layout the writers produce: a writer entry (0 to 5), or the VYK 5
// writer with its file type (-1 binary, -2 ASCII). Encrypted files are
// written only with a password.
struct Layout {
    const char* name;
    int writer;
    bool password;
};

constexpr Layout kLayouts[] = {
    {"7 binary", 0, false},    {"7 ascii", 1, false},    {"7 encrypted", 2, true}, {"7 with password", 0, true},
    {"6 binary", 3, false},    {"6 ascii", 4, false},    {"6 encrypted", 5, true}, {"6 with password", 3, true},
    {"5 binary", -1, false},   {"5 ascii", -2, false},
};

class RefusedImport : public vyk5_test::Native5
{
protected:
    // The written scene: a chain of two nodes, a take with a curve and a
    // character pose, whose scene the older layouts nest as a document.
    VykScene* WrittenScene()
    {
        VykScene* scene = VykScene::Create(mManager, "Written");
        VykNode* alpha = VykNode::Create(scene, "Alpha");
        alpha->SetNodeAttribute(VykNull::Create(scene, "AlphaNull"));
        scene->GetRootNode()->AddChild(alpha);
        VykNode* beta = VykNode::Create(scene, "Beta");
        alpha->AddChild(beta);
        beta->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));

        VykAnimStack* stack = VykAnimStack::Create(scene, "Take001");
        stack->LocalStop.Set(Seconds(1.0));
        stack->ReferenceStop.Set(Seconds(1.0));
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "Layer0");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode =
            VykAnimCurveNode::CreateTypedCurveNode(alpha->FindProperty("Lcl Translation"), scene);
        layer->AddMember(curveNode);
        VykAnimCurve* curve = VykAnimCurveKFCurve::Create(scene, "AlphaX");
        curve->SetKeyFields(0, Seconds(0.0), 1.0f, eVykKeyLinear);
        curve->SetKeyFields(1, Seconds(1.0), 4.0f, eVykKeyLinear);
        curveNode->ConnectCurveToChannel(curve, 0);

        VykCharacterPose* pose = scene->GetCharacterPose(scene->CreateCharacterPose("Stance"));
        VykNode* posed = VykNode::Create(pose->GetPoseScene(), "PoseMarker");
        pose->GetPoseScene()->GetRootNode()->AddChild(posed);
        posed->FindProperty("Lcl Translation").Set(VykDouble3(5.0, 6.0, 7.0));
        return scene;
    }

    // The caller's scene: a node of its own with a user property, settings
    // and document information.
    VykScene* CallerScene()
    {
        VykScene* scene = VykScene::Create(mManager, "Caller");
        VykNode* mine = VykNode::Create(scene, "Mine");
        scene->GetRootNode()->AddChild(mine);
        VykProperty::CreateOnObject(mine, VykGetStandardDataType(VykStandardDataType::Number), "uMine").Set(42.0);
        scene->GetGlobalSettings()->SetCustomFrameRate(17.0);
        VykDocumentInfo* info = VykDocumentInfo::Create(mManager, "");
        info->mTitle = "mine";
        scene->SetDocumentInfo(info);
        return scene;
    }

    void UsePassword(bool password)
    {
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", password);
        mSettings->SetString("Export|AdvOptGrp|Vyk|Password", password ? "Secret" : "");
        mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", password ? "Secret" : "");
    }

    std::string Write(const Layout& layout, VykScene* scene, const std::string& name)
    {
        UsePassword(layout.password);
        const std::string path = PathOf(name);
        const bool written = layout.writer >= 0 ? Export(scene, path, layout.writer)
                                                : WriteFile(scene, path, layout.writer == -1 ? 1 : 0);
        EXPECT_TRUE(written) << layout.name;
        return ReadAll(path);
    }

    struct Outcome {
        bool read;
        int code;
        std::string message;
    };

    Outcome ImportInto(VykScene* scene, const std::string& path, VykProgressCallback callback = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        Outcome outcome{false, -1, ""};
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            importer->SetProgressCallback(callback, nullptr);
            outcome.read = importer->Import(scene, false);
        }
        outcome.code = importer->GetStatus().GetCode();
        outcome.message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return outcome;
    }

    // Imports the bytes into a fresh caller's scene: the import must be
    // refused with a code and a message, and the scene must dump as before.
    void ExpectRefusedAndUntouched(const std::string& bytes, const std::string& what,
                                   VykProgressCallback callback = nullptr, const char* message = nullptr,
                                   int code = 0)
    {
        SCOPED_TRACE(what);
        const std::string path = MakeFile("damaged.vyk", bytes);
        VykScene* caller = CallerScene();
        VykDocumentInfo* info = caller->GetDocumentInfo();
        const std::string before = DumpScene(caller, "");
        const Outcome outcome = ImportInto(caller, path, callback);
        EXPECT_FALSE(outcome.read);
        EXPECT_NE(outcome.code, 0);
        if (code != 0) {
            EXPECT_EQ(outcome.code, code);
        }
        EXPECT_FALSE(outcome.message.empty());
        if (message) {
            EXPECT_NE(outcome.message.find(message), std::string::npos) << outcome.message;
        }
        EXPECT_EQ(DumpScene(caller, ""), before);
        EXPECT_STREQ(caller->GetName(), "Caller");
        EXPECT_EQ(caller->GetDocumentInfo(), info);
        caller->Destroy(true);
    }
};

// A place to damage: just before the last occurrence of a marker (for the
// binary layouts the header of the record that holds the name), or at a
// fraction of the file (for the encrypted ones, whose names cannot be found).
struct Damage {
    const char* marker;
    double fraction;
};

// Overwrites eight bytes before a marker with 0xff, or everything from a
// fraction of the file on: a few bytes there could land inside a value that no
// format checks (the path the file names, whose length follows the temporary
// folder's), and the file would still be sound. Empty when the marker is
// missing.
std::string Damaged(const std::string& bytes, const Damage& damage, bool text)
{
    size_t at = static_cast<size_t>(static_cast<double>(bytes.size()) * damage.fraction);
    // A text layout from the start of the next line, so that it is damaged
    // in its structure, not inside a string whose length (a path the file
    // names, say) differs from one build folder to another.
    const size_t line = text ? bytes.find('\n', at) : std::string::npos;
    if (line != std::string::npos && line + 9 < bytes.size())
        at = line + 1;
    if (damage.marker) {
        const size_t found = bytes.rfind(damage.marker);
        if (found == std::string::npos || found < 16)
            return {};
        at = found - 9;
    }
    std::string damaged = bytes;
    const size_t end = damage.marker ? at + 8 : bytes.size();
    for (size_t i = at; i < end && i < bytes.size(); ++i)
        damaged[i] = '\xff';
    return damaged;
}

// Replaces the first occurrence of from by to; empty when from is missing.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return {};
    std::string result = text;
    result.replace(at, from.size(), to);
    return result;
}

// The id a VYK 7 ASCII connection gives its source, on the line after the
// comment that names it.
std::string SourceIdAfter(const std::string& text, const std::string& comment)
{
    const size_t at = text.find(comment);
    const size_t start = at == std::string::npos ? at : text.find("\"OO\",", at);
    if (start == std::string::npos)
        return {};
    const size_t first = start + 5;
    return text.substr(first, text.find(',', first) - first);
}

bool CancelAtOnce(void*, float, const char*)
{
    return false;
}

TEST_F(RefusedImport, ADamagedFileLeavesTheCallersSceneAsItWasInEveryLayout)
{
    const struct {
        Layout layout;
        std::vector<Damage> damages;
    } cases[] = {
        {kLayouts[0], {{"Beta", 0}, {"Connections", 0}, {"Takes", 0}, {"PoseMarker", 0}, {nullptr, 0.5}}},
        {kLayouts[1], {{nullptr, 0.3}, {nullptr, 0.5}}},
        {kLayouts[2], {{nullptr, 0.3}, {nullptr, 0.5}}},
        {kLayouts[3], {{"Beta", 0}, {"Connections", 0}, {"Takes", 0}, {nullptr, 0.7}}},
        {kLayouts[4], {{"Beta", 0}, {"Connections", 0}, {"Takes", 0}, {"PoseMarker", 0}}},
        {kLayouts[5], {{"Beta", 0}, {"PoseMarker", 0}}},
        {kLayouts[6], {{nullptr, 0.3}, {nullptr, 0.5}, {nullptr, 0.7}}},
        {kLayouts[7], {{"Beta", 0}, {"Connections", 0}, {"PoseMarker", 0}}},
        {kLayouts[8], {{"Beta", 0}, {"Takes", 0}, {"PoseMarker", 0}, {nullptr, 0.3}}},
        {kLayouts[9], {{"Beta", 0}, {"PoseMarker", 0}}},
    };
    for (const auto& c : cases) {
        const std::string bytes = Write(c.layout, WrittenScene(), "whole.vyk");
        for (const Damage& damage : c.damages) {
            const std::string what = std::string(c.layout.name) + " damaged " +
                                     (damage.marker ? std::string("before ") + damage.marker
                                                    : "at " + std::to_string(damage.fraction));
            const bool text = std::string(c.layout.name).find("ascii") != std::string::npos;
            const std::string file = Damaged(bytes, damage, text);
            ASSERT_FALSE(file.empty()) << what;
            ExpectRefusedAndUntouched(file, what);
        }
    }
}

TEST_F(RefusedImport, AParentCycleIsRefusedAndLeavesNoCycleBehind)
{
    const std::string text7 = Write(kLayouts[1], WrittenScene(), "whole7.vyk");
    const std::string alpha = SourceIdAfter(text7, ";Model::Alpha, Model::RootNode");
    const std::string beta = SourceIdAfter(text7, ";Model::Beta, Model::Alpha");
    ASSERT_FALSE(alpha.empty());
    ASSERT_FALSE(beta.empty());
    const std::string text6 = Write(kLayouts[5], WrittenScene(), "whole6.vyk");
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"7: Alpha also under Beta, its own child",
         Replaced(text7, "\"OO\"," + beta + "," + alpha + "\n",
                  "\"OO\"," + beta + "," + alpha + "\n\tC: \"OO\"," + alpha + "," + beta + "\n")},
        {"6: Alpha also under Beta, its own child",
         Replaced(text6, "\"Model::Beta\", \"Model::Alpha\"\n",
                  "\"Model::Beta\", \"Model::Alpha\"\n\tConnect: \"OO\", \"Model::Alpha\", \"Model::Beta\"\n")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.what;
        ExpectRefusedAndUntouched(c.file, c.what, nullptr, nullptr, VykStatus::MalformedScene);
        // The staging scene went with its cycle: no node of the manager is
        // its own ancestor, and a search below every root ends.
        for (int i = 0; i < mManager->GetDocumentCount(); ++i) {
            auto* scene = dynamic_cast<VykScene*>(mManager->GetDocument(i));
            if (scene && scene->GetRootNode()) {
                EXPECT_EQ(scene->GetRootNode()->FindChild("Nowhere", true), nullptr) << c.what;
            }
        }
    }
}

TEST_F(RefusedImport, ACancelledImportSaysSoAndLeavesTheSceneAsItWas)
{
    for (const Layout& layout : {kLayouts[0], kLayouts[1], kLayouts[4], kLayouts[5], kLayouts[8], kLayouts[9]}) {
        const std::string bytes = Write(layout, WrittenScene(), "whole.vyk");
        ExpectRefusedAndUntouched(bytes, std::string(layout.name) + " cancelled", &CancelAtOnce,
                                  "cancelled");
    }
}

} // namespace vyk_refused_import_test
