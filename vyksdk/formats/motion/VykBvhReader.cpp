/*
 * Turns an opened BVH file into a node skeleton and an animation take in a scene. FileOpen fills
 * mFile, which the later calls share; GetReadOptions hands it the settings and scans its header.
 * Read checks the document, parses the hierarchy and passes on to BuildScene, which makes the
 * nodes before it reads the motion. Failures return false, and their text goes to the status when
 * there is one.
 */
#include "vyksdk/formats/motion/VykBvhReader.h"

#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/formats/motion/VykBvhFile.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_bvh_reader_detail {

const char* const kExtensions[] = {"bvh", nullptr};
const char* const kDescriptions[] = {"Biovision BVH (*.bvh)", nullptr};
constexpr const char* kCorrupted = "File is corrupted (or invalid)";

} // namespace vyk_bvh_reader_detail

VykBvhReader::VykBvhReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
}

VykBvhReader::~VykBvhReader()
{
    delete mFile;
}

bool VykBvhReader::FileOpen(const char* fileName)
{
    // Cleared first and set again only on success, so a failed open leaves no earlier name for the
    // take or the notice in BuildScene.
    mFileName = "";
    if (!VykMotionOpenFile(mFile, fileName, "r", mSettings, mStatus))
        return false;
    mFileName = fileName;
    return true;
}

bool VykBvhReader::FileClose()
{
    mFileName = "";
    return VykMotionCloseFile(mFile, mStatus);
}

bool VykBvhReader::IsFileOpen()
{
    return mFile != nullptr;
}

bool VykBvhReader::GetReadOptions(bool)
{
    using namespace vyk_bvh_reader_detail;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    if (mSettings)
        mSettings->GetImportMotionSettings().Init(0);
    mFile->SetSettings(mSettings);
    if (mFile->ReadHeader())
        return true;
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", VykMotionCorruptedText(mFile->EndedEarly()));
    return false;
}

bool VykBvhReader::Read(VykDocument* document)
{
    using namespace vyk_bvh_reader_detail;
    const auto fail = [this](const char* message) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", message);
        return false;
    };
    if (!document)
        return fail("Invalid document handle");
    // The static_cast to VykScene further down relies on this check.
    if (!document->GetClassId().Is(VykScene::ClassId))
        return fail("Document not supported");
    // The read makes its nodes in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    // BuildScene dereferences mSettings without a check, so a read without settings has to end
    // here.
    if (!mSettings)
        return fail(kCorrupted);
    mFile->SetSettings(mSettings);
    mFile->BeginReadProgress(mProgress);
    if (!mFile->ReadHierarchy())
        return fail(VykMotionCorruptedText(mFile->EndedEarly()));

    VykScene* scene = static_cast<VykScene*>(document);
    // A refused file takes away the skeleton and curves it made.
    VykReadRollback rollback(scene);
    const bool read = BuildScene(scene);
    // Runs on success and failure alike, and ahead of Undo, so the file is detached before the
    // rollback takes the nodes away.
    mFile->DetachFromScene();
    if (!read) {
        rollback.Undo();
        return fail(VykMotionRefusedText(*mFile));
    }
    return true;
}

bool VykBvhReader::BuildScene(VykScene* scene)
{
    using namespace vyk_bvh_reader_detail;
    const VykString take = VykPathUtils::GetFileName(mFileName.Buffer(), false);
    VykNode* parent = scene->GetRootNode();
    // Whichever node parent ends up as also sets what the name check covers: with the reference
    // node it walks only what was built below it, without it every child of the scene's root,
    // earlier ones included.
    if (mSettings->GetBool(kVykBvhCreateReferenceNode, true)) {
        VykNode* reference = VykNode::Create(mManager, "BVH:reference");
        parent->AddChild(reference);
        parent = reference;
    }
    mFile->BuildScene(mManager, scene, parent, take.Buffer());
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        VykString names;
        // Checked ahead of ReadMotion, so a refusal over names comes before any frame is read.
        if (!CheckDuplicateNodeNames(parent->GetChild(i), names, 0))
            return false;
    }
    if (!mFile->ReadMotion())
        return false;
    // A last line without its end only raises a notice; the read still succeeds.
    if (!mFile->LastLineEnded())
        VykMotionNoticeUnendedFile(mManager, mFileName.Buffer());

    // Comes last, so a file refused over names or motion records no take.
    VykMotionAddTake(scene, mSettings, take);
    return true;
}

void* VykBvhReaderInfo(int request, int)
{
    using namespace vyk_bvh_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateBvhReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykBvhReader>(manager, importer, readerId);
}
