// An import reports its progress as it reads and stops when the caller
// cancels it: for each format of the table, a file of many objects imported
// with a progress callback reports percentages that grow strictly between 0
// and 100 and builds the same scene as an import without a callback; a cancel
// half way makes the import return false with "Import cancelled" and leaves
// the caller's scene, which already held content, exactly as it was.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"
#include "tests/support/VykProgressRecorder.h"
#include "tests/support/VykQuadRow.h"
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <minizip/zip.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vyk_cancelled_import_test {

constexpr int kObjectCount = 200;

// Writes a scene of quads with the SDK's writer for path's extension.
std::string ExportQuads(VykManager* manager, const std::string& path)
{
    VykScene* scene = VykScene::Create(manager, "quads");
    vyk_test::AddQuadRow(scene, kObjectCount);
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
    exporter->Destroy();
    scene->Destroy();
    return written ? path : std::string();
}

// The file at memberPath alone in a new zip archive at path.
std::string ZipOf(const std::string& memberPath, const std::string& path)
{
    if (memberPath.empty())
        return std::string();
    const std::string bytes = VykTestTempFolder::ReadFile(memberPath);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return std::string();
    zip_fileinfo info{};
    const std::string name = memberPath.substr(memberPath.find_last_of('/') + 1);
    bool ok = zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    return ok ? path : std::string();
}

// An archive of transforms, each with a mesh below it.
std::string WriteAlembicQuads(const std::string& path)
{
    using namespace vyk_alembic_builders;
    Writer::Object top;
    for (int i = 0; i < kObjectCount / 4; ++i) {
        const std::string name = "quad" + std::to_string(i);
        Writer::Object& xform = top.Add(Xform(name, {Translation(2.0 * i, 0, 0)}));
        xform.Add(Mesh(name + "Shape", {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}}, {4}, {0, 1, 2, 3}));
    }
    std::ofstream out(path, std::ios::binary);
    out << Writer().Write(top);
    return out.good() ? path : std::string();
}

std::string WriteDxfQuads(VykManager* manager, const std::string& folder)
{
    return ExportQuads(manager, folder + "/quads.dxf");
}

// The DXF reader's way of making nodes: 1 per entity, 2 per block.
template <int Derivation>
void DxfDerivation(VykIOSettings* settings)
{
    VykFillDxfImportOptions(settings);
    settings->SetEnum("Import|AdvOptGrp|Dxf|ObjectDerivation", Derivation);
}

// A format of the table: writes a file of many objects into folder and
// answers its path, empty when it cannot; the import settings, when the
// defaults are not the case's.
struct FormatCase
{
    const char* name;
    std::string (*write)(VykManager* manager, const std::string& folder);
    void (*configure)(VykIOSettings* settings) = nullptr;
};

const FormatCase kFormats[] = {
    {"OBJ", [](VykManager* m, const std::string& folder) { return ExportQuads(m, folder + "/quads.obj"); }},
    {"DXF", &WriteDxfQuads},
    {"DXF by entity", &WriteDxfQuads, &DxfDerivation<1>},
    {"DXF by block", &WriteDxfQuads, &DxfDerivation<2>},
    {"3DS", [](VykManager* m, const std::string& folder) { return ExportQuads(m, folder + "/quads.3ds"); }},
    {"zip of OBJ",
     [](VykManager* m, const std::string& folder) {
         return ZipOf(ExportQuads(m, folder + "/member.obj"), folder + "/quads.zip");
     }},
    {"Alembic", [](VykManager*, const std::string& folder) { return WriteAlembicQuads(folder + "/quads.abc"); }},
};

using Recorder = VykProgressRecorder;

struct Outcome
{
    bool imported = false;
    int code = 0;
    std::string message;
    std::string before;
    std::string after;
};

class VykCancelledImportTest : public VykTempFolderTest
{
protected:
    // Imports path into a scene of a new manager that already holds a node
    // with a mesh and a material and a changed ambient colour; the listings
    // of the scene before and after.
    Outcome Import(const FormatCase& format, const std::string& path, Recorder* recorder)
    {
        VykManager* manager = VykManager::Create();
        VykIOSettings* settings = format.configure ? VykIOSettings::Create(manager, "IOSRoot") : nullptr;
        if (settings)
            format.configure(settings);
        VykScene* scene = VykScene::Create(manager, "target");
        VykNode* node = VykNode::Create(scene, "Existing");
        VykMesh* mesh = VykMesh::Create(scene, "ExistingMesh");
        mesh->InitControlPoints(3);
        for (int k = 0; k < 3; ++k)
            mesh->SetControlPointAt(VykVector4(k, k % 2, -1, 1), k);
        node->SetNodeAttribute(mesh);
        node->AddMaterial(VykSurfacePhong::Create(scene, "ExistingPaint"));
        scene->GetRootNode()->AddChild(node);
        scene->GetGlobalSettings()->SetAmbientColor(VykColor(0.25, 0.5, 0.75));

        Outcome outcome;
        const std::string folder = PathOf("");
        outcome.before = vyk_scene_dump::DumpScene(scene, folder);
        VykImporter* importer = VykImporter::Create(manager, "importer");
        if (recorder)
            importer->SetProgressCallback(&Recorder::Report, recorder);
        outcome.imported = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
        outcome.code = importer->GetStatus().GetCode();
        outcome.message = importer->GetStatus().GetErrorString();
        importer->Destroy();
        outcome.after = vyk_scene_dump::DumpScene(scene, folder);
        manager->Destroy();
        return outcome;
    }
};

// The reports below 100 percent of a run.
size_t ReportsUnderway(const std::vector<float>& percents)
{
    size_t count = 0;
    for (float percent : percents)
        count += percent < 100.0f ? 1 : 0;
    return count;
}

// Every percentage strictly between 0 and 100, each above the one before.
void ExpectGrowingUnderway(const std::vector<float>& percents, const std::string& what)
{
    for (size_t i = 0; i < percents.size(); ++i) {
        EXPECT_GT(percents[i], 0.0f) << what << " report " << i;
        EXPECT_LT(percents[i], 100.0f) << what << " report " << i;
        if (i > 0) {
            EXPECT_GT(percents[i], percents[i - 1]) << what << " report " << i;
        }
    }
}

TEST_F(VykCancelledImportTest, ReportsGrowingProgressAndACancelHalfWayLeavesTheSceneAsItWas)
{
    for (const FormatCase& format : kFormats) {
        const std::string what = format.name;
        VykManager* writing = VykManager::Create();
        const std::string path = format.write(writing, PathOf(""));
        writing->Destroy();
        ASSERT_FALSE(path.empty()) << what;

        const Outcome plain = Import(format, path, nullptr);
        ASSERT_TRUE(plain.imported) << what << ": " << plain.message;
        ASSERT_NE(plain.after, plain.before) << what << " imported nothing";

        Recorder watched;
        const Outcome followed = Import(format, path, &watched);
        ASSERT_TRUE(followed.imported) << what << ": " << followed.message;
        EXPECT_EQ(followed.after, plain.after) << what << ": the callback changed the scene";
        const size_t underway = ReportsUnderway(watched.percents);
        ASSERT_GE(underway, 2u) << what << " reports no progress before its end";
        ExpectGrowingUnderway(std::vector<float>(watched.percents.begin(), watched.percents.begin() + underway), what);
        ASSERT_EQ(watched.percents.size(), underway + 1) << what;
        EXPECT_EQ(watched.percents.back(), 100.0f) << what;

        Recorder cancelling;
        cancelling.cancelAt = underway / 2;
        const Outcome cancelled = Import(format, path, &cancelling);
        EXPECT_FALSE(cancelled.imported) << what;
        EXPECT_NE(cancelled.code, 0) << what;
        EXPECT_NE(cancelled.message.find("Import cancelled"), std::string::npos) << what << ": " << cancelled.message;
        EXPECT_EQ(cancelled.after, cancelled.before) << what << ": the cancelled import changed the scene";
        ASSERT_GE(cancelling.percents.size(), cancelling.cancelAt) << what;
        ExpectGrowingUnderway(
            std::vector<float>(cancelling.percents.begin(), cancelling.percents.begin() + cancelling.cancelAt), what);
        // Nothing is reported between the cancel and the end of the run.
        EXPECT_LE(cancelling.percents.size(), cancelling.cancelAt + 1) << what;
    }
}

} // namespace vyk_cancelled_import_test
