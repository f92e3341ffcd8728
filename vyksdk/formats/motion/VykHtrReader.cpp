/*
 * Reads an HTR file into a scene as a whole or not at all. FileOpen provides the VykHtrFile that
 * the other methods work on; GetReadOptions resets the options and scans the header, and Read
 * parses the hierarchy, then builds nodes, curves, take and rest pose. The document and the
 * hierarchy are checked before the scene is touched, and a later failure is rolled back. After the
 * build the parsed file gives up its pointers into the scene.
 */
#include "vyksdk/formats/motion/VykHtrReader.h"

#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/formats/motion/VykHtrFile.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_htr_reader_detail {

const char* const kHtrReaderExtensions[] = {"htr", nullptr};
const char* const kHtrReaderDescriptions[] = {"Motion Analysis HTR (*.htr)", nullptr};
constexpr const char* kHtrCorrupted = "File is corrupted (or invalid)";

} // namespace vyk_htr_reader_detail

VykHtrReader::VykHtrReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
}

VykHtrReader::~VykHtrReader()
{
    delete mFile;
}

bool VykHtrReader::Fail(const char* message)
{
    return VykMotionFail(mStatus, 1, message);
}

bool VykHtrReader::FileOpen(const char* fileName)
{
    // Cleared first, so a failed open doesn't leave the previous file's name behind.
    mFileName = "";
    if (!VykMotionOpenFile(mFile, fileName, "r", mSettings, mStatus))
        return false;
    mFileName = fileName;
    return true;
}

bool VykHtrReader::FileClose()
{
    mFileName = "";
    return VykMotionCloseFile(mFile, mStatus);
}

bool VykHtrReader::IsFileOpen()
{
    return mFile != nullptr;
}

bool VykHtrReader::GetReadOptions(bool)
{
    using namespace vyk_htr_reader_detail;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    if (mSettings) {
        // The reset has to come before the header scan, which writes the file's frame count and
        // rate into the same settings.
        mSettings->GetImportMotionSettings().Init(0);
        mSettings->SetBool(kVykHtrBaseTInOffset, true);
        mSettings->SetBool(kVykHtrBaseRInPrerotation, true);
    }
    mFile->SetSettings(mSettings);
    return mFile->ReadHeader() || Fail(VykMotionCorruptedText(mFile->EndedEarly()));
}

bool VykHtrReader::Read(VykDocument* document)
{
    using namespace vyk_htr_reader_detail;
    if (!document)
        return Fail("Invalid document handle");
    if (!document->GetClassId().Is(VykScene::ClassId))
        return Fail("Document not supported");
    // The read makes its nodes in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    // BuildScene and ReadMotion need the settings, so their absence is refused before anything is
    // made.
    if (!mSettings)
        return Fail(kHtrCorrupted);
    mFile->SetSettings(mSettings);
    mFile->BeginReadProgress(mProgress);
    if (!mFile->ReadHierarchy())
        return Fail(VykMotionCorruptedText(mFile->EndedEarly()));

    VykScene* scene = static_cast<VykScene*>(document);
    // A refused file takes away the skeleton and curves it made.
    VykReadRollback rollback(scene);
    const bool read = BuildScene(scene);
    // Done before the undo and also on success, because the segments' pointers could outlive the
    // nodes and curves they refer to.
    mFile->DetachFromScene();
    if (!read) {
        rollback.Undo();
        return Fail(VykMotionRefusedText(*mFile));
    }
    return true;
}

bool VykHtrReader::BuildScene(VykScene* scene)
{
    using namespace vyk_htr_reader_detail;
    const VykString take = VykPathUtils::GetFileName(mFileName.Buffer(), false);
    VykNode* parent = scene->GetRootNode();
    if (mSettings->GetBool(kVykHtrCreateReferenceNode, true)) {
        VykNode* reference = VykNode::Create(mManager, "HTR:reference");
        parent->AddChild(reference);
        parent = reference;
    }
    if (!mFile->BuildScene(mManager, scene, parent, take.Buffer()))
        return false;
    // Runs over every child of parent: without the reference node that is the scene root, so nodes
    // already below it are checked too.
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        VykString names;
        if (!CheckDuplicateNodeNames(parent->GetChild(i), names, 0))
            return false;
    }
    if (!mFile->ReadMotion(parent))
        return false;
    // A last line without a line end only causes a notice; the file is still accepted.
    if (!mFile->LastLineEnded())
        VykMotionNoticeUnendedFile(mManager, mFileName.Buffer());

    VykMotionAddTake(scene, mSettings, take);
    // Uses the segments' node pointers, so it must run before Read detaches them.
    mFile->CreateRestPose(mManager, scene, parent->GetName());
    return true;
}

void* VykHtrReaderInfo(int request, int)
{
    using namespace vyk_htr_reader_detail;
    return VykAnswerFormatInfo(request, kHtrReaderExtensions, kHtrReaderDescriptions);
}

VykFileReader* VykCreateHtrReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykHtrReader>(manager, importer, readerId);
}
