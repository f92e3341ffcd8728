/*
 * Times full export and import cycles on one manager and reports their mean as JSON. Each cycle
 * creates its own settings, exporter, importer and scenes, and adds its time to a running sum. The
 * first error text ends the loop, and the manager is destroyed before the result is built.
 */
#include "runner/EmptyExportImportTest.h"

#include "runner/TestClock.h"
#include "runner/TestResult.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

namespace empty_export_import_detail {

constexpr const char* kFileName = "test.vyk";

// One export-import cycle; the error text on failure, else null. The
// settings objects and scenes stay with the manager.
const char* RunIteration(VykManager* manager, int64_t& elapsedMs)
{
    const int64_t start = TestClock::Now();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));

    VykExporter* exporter = VykExporter::Create(manager, "");
    if (!exporter || !exporter->Initialize(kFileName, -1, manager->GetIOSettings()))
        return "Failed to initialize exporter";
    VykScene* scene = VykScene::Create(manager, "myScene");
    exporter->Export(scene, false);
    // The exporter is gone before the importer opens the same file.
    exporter->Destroy();

    VykImporter* importer = VykImporter::Create(manager, "");
    if (!importer || !importer->Initialize(kFileName, -1, manager->GetIOSettings()))
        return "Failed to initialize importer";
    VykScene* imported = VykScene::Create(manager, "myScene2");
    importer->Import(imported, false);
    importer->Destroy();
    // The clock stops before the file is deleted, so the removal is not timed, while creating the
    // settings and scenes is.
    const int64_t end = TestClock::Now();
    elapsedMs += TestClock::ElapsedMilliseconds(start, end);

    if (!VykFileUtils::Delete(kFileName))
        return "Failed to destroy file";
    return nullptr;
}

} // namespace empty_export_import_detail

std::string EmptyExportImportTest(int32_t count)
{
    // Only a negative count selects the default; 0 stays 0 and skips the loop.
    const int32_t iterations = count < 0 ? 10 : count;
    VykManager* manager = VykManager::Create();
    int64_t sumMs = 0;
    const char* error = nullptr;
    for (int32_t i = 0; i < iterations && !error; ++i)
        error = empty_export_import_detail::RunIteration(manager, sumMs);
    // Destroying the manager destroys an exporter or importer left alive.
    manager->Destroy();

    TestResult result;
    result.testName = "EmptyExportImport";
    // The error texts are string literals, so the pointer is still good after the manager is
    // destroyed. A failed run reports no time, even if earlier cycles added to the sum; 10 good
    // cycles totalling 25 ms report 2.5.
    result.success = error == nullptr;
    if (error) {
        result.error = error;
    } else if (iterations > 0) {
        // A count of 0 reports 0: no iteration ran.
        result.result = static_cast<double>(sumMs) / static_cast<double>(iterations);
    }
    return result.ToJson();
}
