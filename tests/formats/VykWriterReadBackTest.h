// A fixture for tests that write a scene with a writer of the registry and
// read the file back with the SDK's own reader: a manager with an issue log,
// and settings that hold the import and export options of the built-in
// formats, in a temporary folder of the test's own.
#pragma once

#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykScene.h"

#include <gtest/gtest.h>

#include <string>

class VykWriterReadBackTest : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykIssueLog::Create(mManager, VykString(), VykString());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        for (auto fill : {VykFillVykExportOptions, VykFillObjExportOptions, VykFillDxfExportOptions,
                          VykFill3dsExportOptions, VykFillColladaExportOptions, VykFillVykImportOptions,
                          VykFillObjImportOptions, VykFillDxfImportOptions, VykFill3dsImportOptions})
            fill(mSettings);
    }
    void TearDown() override
    {
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    // Writes the scene with the writer at index writer, -1 for the one of
    // the path's extension; a failure is the test's, with the status.
    bool Write(const std::string& path, VykScene* scene, int writer = -1)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool written = exporter->Initialize(path.c_str(), writer, mSettings) && exporter->Export(scene);
        EXPECT_TRUE(written) << path << ": " << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return written;
    }
    bool Read(const std::string& path, VykScene* scene)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        const bool read = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(scene);
        EXPECT_TRUE(read) << path << ": " << importer->GetStatus().GetErrorString();
        importer->Destroy();
        return read;
    }

    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
};
