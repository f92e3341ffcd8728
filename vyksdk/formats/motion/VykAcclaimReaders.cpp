/*
 * Both plug-ins share one flow: FileOpen makes the format's file object, GetReadOptions resets the
 * options, and Read fills the scene. The skeleton read parses first and attaches its nodes under
 * the scene root only after the parse and the name check have passed. The motion read gathers keys
 * in the curves of the stored skeleton, then picks a take name and applies the curves to existing
 * or new nodes. The stored skeleton outlives both reads, so it is detached from the scene before
 * either one ends with success.
 */
#include "vyksdk/formats/motion/VykAcclaimReaders.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykAmcFile.h"
#include "vyksdk/formats/motion/VykAsfFile.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace vyk_acclaim_readers_detail {

const char* const kAsfExtensions[] = {"asf", nullptr};
const char* const kAsfDescriptions[] = {"Acclaim ASF (*.asf)", nullptr};
const char* const kAmcExtensions[] = {"amc", nullptr};
const char* const kAmcDescriptions[] = {"Acclaim AMC (*.amc)", nullptr};
constexpr const char* kCorrupted = "File is corrupted (or invalid)";

// The five import options of one Acclaim group ("Import|AdvOptGrp|FileFormat|<group>|...").
struct AcclaimOptions
{
    // These values hold when the reader has no IO settings. ReadAcclaimOptions and
    // ResetAcclaimOptions repeat them, so a changed default has to be changed in all three places.
    bool referenceNode = true;
    bool dummies = false;
    bool limits = false;
    bool baseT = true;
    bool baseR = true;
};

VykString AcclaimPath(const char* group, const char* option)
{
    return VykMotionOptionPath("Import", group, option);
}

AcclaimOptions ReadAcclaimOptions(const VykIOSettings* settings, const char* group)
{
    AcclaimOptions options;
    if (!settings)
        return options;
    options.referenceNode = settings->GetBool(AcclaimPath(group, "MotionCreateReferenceNode").Buffer(), true);
    options.dummies = settings->GetBool(AcclaimPath(group, "MotionDummyNodes").Buffer(), false);
    options.limits = settings->GetBool(AcclaimPath(group, "MotionLimits").Buffer(), false);
    options.baseT = settings->GetBool(AcclaimPath(group, "MotionBaseTInOffset").Buffer(), true);
    options.baseR = settings->GetBool(AcclaimPath(group, "MotionBaseRInPrerotation").Buffer(), true);
    return options;
}

// Both readers call this from GetReadOptions, so options set before that call are overwritten;
// options set after it reach Read, which looks them up again.
void ResetAcclaimOptions(VykIOSettings* settings, const char* group)
{
    if (!settings)
        return;
    settings->SetBool(AcclaimPath(group, "MotionCreateReferenceNode").Buffer(), true);
    settings->SetBool(AcclaimPath(group, "MotionDummyNodes").Buffer(), false);
    settings->SetBool(AcclaimPath(group, "MotionLimits").Buffer(), false);
    settings->SetBool(AcclaimPath(group, "MotionBaseTInOffset").Buffer(), true);
    settings->SetBool(AcclaimPath(group, "MotionBaseRInPrerotation").Buffer(), true);
}

// A skeleton named "walker" gives "walker:reference", an unnamed one "ASF:reference". Both reads
// build the name here, which is how the motion read finds the node the skeleton read made.
VykString ReferenceName(const VykAsfSkeleton& skeleton)
{
    VykString name = skeleton.GetName()[0] ? skeleton.GetName() : "ASF";
    name += ":reference";
    return name;
}

// Tests the start node itself, then each child's subtree depth first, so of several nodes with the
// same name the first in that order wins. The comparison is case-sensitive, and a null start gives
// null.
VykNode* FindNodeNamed(VykNode* node, const char* name)
{
    if (!node)
        return nullptr;
    if (std::strcmp(node->GetName(), name) == 0)
        return node;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (VykNode* found = FindNodeNamed(node->GetChild(i), name))
            return found;
    }
    return nullptr;
}

} // namespace vyk_acclaim_readers_detail

VykAcclaimReader::VykAcclaimReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
}

// Deletes directly instead of calling FileClose, which fails through the status when no file is
// open.
VykAcclaimReader::~VykAcclaimReader()
{
    delete mFile;
}

bool VykAcclaimReader::Fail(int code, const char* message)
{
    return VykMotionFail(mStatus, code, message);
}

// Asks mFile for the cause, so it may be called only while the file object still exists.
bool VykAcclaimReader::FailRead()
{
    return Fail(mFile->IsCancelled() ? 1 : 7, VykMotionRefusedText(*mFile));
}

// A file still open is closed first. mFile doubles as the open flag, so it must be null again
// after a failed open.
bool VykAcclaimReader::FileOpen(const char* fileName)
{
    if (mFile)
        FileClose();
    mFile = CreateFile();
    if (fileName && mFile->Open(fileName, "r")) {
        mFileName = fileName;
        return true;
    }
    // The object is created before the name is tested, so FileClose finds one to delete here even
    // when the name was null.
    FileClose();
    return VykMotionOpenFailed(mStatus, fileName, "r", 0);
}

bool VykAcclaimReader::FileClose()
{
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    delete mFile;
    mFile = nullptr;
    mFileName = "";
    return true;
}

bool VykAcclaimReader::IsFileOpen()
{
    return mFile != nullptr;
}

// The class test is what makes the static_cast to VykScene in both Read methods valid, so it has
// to run before them.
bool VykAcclaimReader::CheckDocument(VykDocument* document)
{
    if (!document)
        return Fail(1, "Invalid document handle");
    if (!document->GetClassId().Is(VykScene::ClassId))
        return Fail(1, "Document not supported");
    // The read makes its nodes in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    return true;
}

VykMotionFile* VykAsfReader::CreateFile()
{
    return new VykAsfFile(false);
}

bool VykAsfReader::GetReadOptions(bool)
{
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    vyk_acclaim_readers_detail::ResetAcclaimOptions(mSettings, "Acclaim_ASF");
    return true;
}

// Until the skeleton is handed to the settings it belongs to this method, and each failing return
// after its creation deletes it. The scene's tree is changed only below the duplicate check, so a
// refused file adds nothing to it.
bool VykAsfReader::Read(VykDocument* document)
{
    using namespace vyk_acclaim_readers_detail;
    if (!CheckDocument(document))
        return false;
    VykScene* scene = static_cast<VykScene*>(document);
    const AcclaimOptions options = ReadAcclaimOptions(mSettings, "Acclaim_ASF");
    VykAsfSkeleton* skeleton = new VykAsfSkeleton;
    mFile->BeginReadProgress(mProgress);
    // The dummy option is passed inverted: its default false reaches the file as true.
    if (!static_cast<VykAsfFile*>(mFile)->Read(skeleton, !options.dummies, options.baseT, options.baseR)) {
        delete skeleton;
        return FailRead();
    }
    VykNode* top = skeleton->CreateNodes(scene, "", options.limits, options.baseT, options.baseR);
    VykString names;
    // Duplicate names are refused as corruption; an AMC line finds its bone by name alone, so it
    // could not tell two of them apart.
    if (!CheckDuplicateNodeNames(top, names, 0)) {
        // The nodes never reach the scene's tree: they go with the skeleton.
        top->Destroy(true);
        delete skeleton;
        return Fail(1, kCorrupted);
    }
    if (options.referenceNode) {
        VykNode* reference = VykNode::Create(mManager, ReferenceName(*skeleton).Buffer());
        reference->AddChild(top);
        scene->GetRootNode()->AddChild(reference);
    } else {
        scene->GetRootNode()->AddChild(top);
    }
    // The skeleton can outlive this call in the settings, so it lets go of the scene before it is
    // handed over.
    skeleton->root->DetachFromScene();
    if (mSettings) {
        VykMotionFileSettings& motion = mSettings->GetImportMotionSettings();
        // The skeleton held before is released rather than lost.
        if (motion.asfScene != skeleton)
            motion.ReleaseScene();
        motion.SetASFScene(skeleton, true);
    } else {
        // Without settings a later motion read has nowhere to look for the skeleton, so it is
        // dropped; the nodes made from it stay in the scene.
        delete skeleton;
    }
    return true;
}

VykMotionFile* VykAmcReader::CreateFile()
{
    VykAmcFile* file = new VykAmcFile(false);
    // GetReadOptions and Read set the settings again, so settings given to the reader after the
    // open are the ones used.
    file->SetSettings(mSettings);
    return file;
}

bool VykAmcReader::GetReadOptions(bool)
{
    using namespace vyk_acclaim_readers_detail;
    if (!mFile)
        return VykFailWithoutFile(mStatus);
    // Init and the option reset come before ReadHeader, because that call stores the file's rate,
    // start time and frame count in the same settings and must have the last word.
    if (mSettings)
        mSettings->GetImportMotionSettings().Init(0);
    ResetAcclaimOptions(mSettings, "Acclaim_AMC");
    static_cast<VykAmcFile*>(mFile)->SetSettings(mSettings);
    if (!static_cast<VykAmcFile*>(mFile)->ReadHeader())
        return Fail(7, "File is corrupted");
    return true;
}

bool VykAmcReader::Read(VykDocument* document)
{
    using namespace vyk_acclaim_readers_detail;
    if (!CheckDocument(document))
        return false;
    VykScene* scene = static_cast<VykScene*>(document);
    // The cast gives null both when no skeleton is stored and when the stored scene is of another
    // type; both end in the message below.
    VykAsfSkeleton* skeleton =
        mSettings ? dynamic_cast<VykAsfSkeleton*>(mSettings->GetImportMotionSettings().asfScene) : nullptr;
    if (!skeleton || !skeleton->root)
        return Fail(1, "No ASF skeleton to read the motion onto: import the skeleton's ASF file first");
    const AcclaimOptions options = ReadAcclaimOptions(mSettings, "Acclaim_AMC");
    VykAmcFile* file = static_cast<VykAmcFile*>(mFile);
    file->SetSettings(mSettings);
    file->BeginReadProgress(mProgress);
    if (!file->Read(scene, skeleton, options.baseT, options.baseR)) {
        // The settings keep the skeleton for the next motion, so from here on each return detaches
        // it instead of deleting it.
        skeleton->root->DetachFromScene();
        return FailRead();
    }
    const bool endsInsideLine = !file->LastLineEnded();

    VykString take = VykPathUtils::GetFileName(mFileName.Buffer(), false);
    // If the stack "walk" exists the take becomes "walk 1", and if that exists too, "walk 2". The
    // suffix goes on the base name each round, so suffixes do not pile up.
    if (scene->FindAnimStack(take.Buffer())) {
        const VykString base = take;
        for (int n = 1; n < INT32_MAX; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), " %d", n);
            take = base;
            take += suffix;
            if (!scene->FindAnimStack(take.Buffer()))
                break;
        }
    }
    if (!scene->FindAnimStack(take.Buffer()))
        scene->CreateAnimStackWithLayer(take.Buffer());
    VykAnimStack* stack = scene->FindAnimStack(take.Buffer());
    // The stack is looked up again by name, and one without a layer is refused before any node is
    // touched.
    if (!stack || stack->GetLayerCount() == 0) {
        skeleton->root->DetachFromScene();
        return Fail(1, nullptr);
    }
    VykNode* parent = scene->GetRootNode();
    if (options.referenceNode) {
        const VykString name = ReferenceName(*skeleton);
        // The skeleton read may already have made this node. It is searched for in the whole tree,
        // and one found elsewhere is put directly under the scene root.
        VykNode* reference = FindNodeNamed(scene->GetRootNode(), name.Buffer());
        if (!reference)
            reference = VykNode::Create(static_cast<VykObject*>(scene), name.Buffer());
        if (reference->GetParent() != scene->GetRootNode())
            scene->GetRootNode()->AddChild(reference);
        parent = reference;
    }
    // Nodes already there are animated in place, otherwise a new set is created. The search tests
    // its start node too, so a parent that bears the root bone's name must not count as a match.
    VykNode* existing = FindNodeNamed(parent, skeleton->root->name);
    if (existing && existing != parent && existing->GetParent())
        skeleton->root->UpdateNodes(scene, existing->GetParent(), take.Buffer(), options.limits, options.baseT,
                                    options.baseR);
    else
        parent->AddChild(skeleton->root->CreateNodes(scene, take.Buffer(), options.limits, options.baseT,
                                                     options.baseR));
    skeleton->root->DetachFromScene();

    VykMotionAddTake(scene, mSettings, take);
    if (endsInsideLine)
        VykMotionNoticeUnendedFile(mManager, mFileName.Buffer());
    return true;
}

// The ASF writer's info function answers through this one, and the AMC writer's through the next,
// so a change to the lists above reaches import and export alike.
void* VykAsfReaderInfo(int request, int)
{
    using namespace vyk_acclaim_readers_detail;
    return VykAnswerFormatInfo(request, kAsfExtensions, kAsfDescriptions);
}

void* VykAmcReaderInfo(int request, int)
{
    using namespace vyk_acclaim_readers_detail;
    return VykAnswerFormatInfo(request, kAmcExtensions, kAmcDescriptions);
}

// The sub-format is ignored, since each plug-in lists a single extension.
VykFileReader* VykCreateAsfReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykAsfReader>(manager, importer, readerId);
}

VykFileReader* VykCreateAmcReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykAmcReader>(manager, importer, readerId);
}
