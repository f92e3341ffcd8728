/*
 * Reads a COLLADA document into a scene in two stages. FileOpen loads and parses the whole file
 * and takes the asset's axes, unit and texts; Read then indexes animations, sources and library
 * elements by id, imports the visual scene that the document instances and decodes the names.
 * Library objects are made through GetLibraryObject, which caches them in the id index, except
 * nodes. Problems that leave the result usable go to the issue log, while a non-zero code in
 * mOwnStatus makes Read undo what it built. Read frees the tree once it has worked on it, so each
 * further Read needs another FileOpen.
 */
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/collada/VykColladaRenamer.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaTextDecimalCommas.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vyk_collada_reader_detail {

// Both lists go to VykAnswerFormatInfo without a length, so the closing nullptr has to stay last.
const char* const kExtensions[] = {"dae", nullptr};
const char* const kDescriptions[] = {"Collada DAE (*.dae)", nullptr};

struct LibraryRow
{
    const char* library;
    const char* element;
};
// Rows are picked by casting VykColladaLibrary to an index, both here and in mIdIndex, so their
// order must be that of the enum. The assert below checks the number of rows, not their order.
constexpr LibraryRow kLibraries[] = {
    {"library_effects", "effect"},   {"library_materials", "material"}, {"library_images", "image"},
    {"library_geometries", "geometry"}, {"library_controllers", "controller"}, {"library_lights", "light"},
    {"library_cameras", "camera"},   {"library_nodes", "node"},         {"library_animations", "animation"},
};
static_assert(std::size(kLibraries) == static_cast<size_t>(VykColladaLibrary::Count));

// The first word of the element's text; false when it has none.
bool ReadElementWord(xmlNodePtr element, VykString& word)
{
    VykColladaTextCursor text(element);
    return VykColladaText::ParseToken(text.GetText(), word);
}

// Every child of the root named name (a document may hold several
// libraries of a kind), in document order.
std::vector<xmlNodePtr> Libraries(xmlNodePtr root, const char* name)
{
    std::vector<xmlNodePtr> libraries;
    VykColladaDom::CollectChildren(root, name, libraries);
    return libraries;
}

// Every <node> of the visual scenes, in document order at any depth.
std::vector<xmlNodePtr> SceneNodes(xmlNodePtr root)
{
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr library : Libraries(root, "library_visual_scenes"))
        VykColladaDom::CollectDescendants(library, "node", nodes);
    return nodes;
}

} // namespace vyk_collada_reader_detail

VykColladaReader::VykColladaReader(VykManager* manager, int readerId)
    : VykFileReader(manager, readerId, &mOwnStatus)
{
}

VykColladaReader::~VykColladaReader()
{
    FreeDocument();
    // The array holds raw owning pointers, so the take infos still in it are deleted by hand.
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        delete mTakeInfos[i];
}

// mRoot points into mTree and has to be cleared with it. Its null value is also what Read tests to
// refuse a read with no parsed document.
void VykColladaReader::FreeDocument()
{
    mTree.Clear();
    mRoot = nullptr;
    // The rows of the largest source read are not kept past the read.
    mRows = VykColladaRows();
}

void VykColladaReader::Fail(const char* message)
{
    // The message goes through "%s", so a percent sign in it is printed and not taken as a format.
    // Code 1 is what later makes FileOpen and Read return false.
    mOwnStatus.SetCodeMessage(1, "%s", message);
}

// Returns false once the user has cancelled, and callers stop on that. With no tracker, or after
// the first cancel, it returns before touching the tracker, so the cancel message is set once.
bool VykColladaReader::AdvanceProgress(const char* what)
{
    if (!mProgress || mCancelled)
        return !mCancelled;
    mProgress->Advance(mProgressStep, what);
    if (mProgress->IsCancelled()) {
        mCancelled = true;
        Fail("Import cancelled");
    }
    return !mCancelled;
}

// Only adds an entry to the log and leaves mOwnStatus alone, so the read goes on and may still
// succeed. A problem that must stop or undo the read needs Fail as well.
void VykColladaReader::ReportError(const VykString& text)
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (log && !text.IsEmpty())
        log->AddDetail(VykIssueLog::eReadingOrWriting, text, eVykIssueError);
}

void VykColladaReader::ReportWarning(const VykString& text)
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (log && !text.IsEmpty())
        log->AddDetail(VykIssueLog::eReadingOrWriting, text);
}

bool VykColladaReader::FileOpen(const char* fileName)
{
    using namespace vyk_collada_reader_detail;
    if (mOpen)
        FileClose();
    FreeDocument();
    char* bytes = nullptr;
    int64_t size = 0;
    const bool read = fileName && *fileName && VykFileUtils::ReadRegularFile(fileName, mMaxFileSize, &bytes, &size);
    if (!read) {
        // A file that opens but cannot be read whole is no document we accept.
        VykFile file;
        // Opens the file a second time to tell the failures apart. One that cannot be opened
        // reports its open error; one that opens goes on with read still false, so nothing is
        // parsed and, unless it is over the size limit, it ends in the parse failure message
        // below.
        if (!fileName || !*fileName || !file.Open(fileName, VykFile::kModeRead, false))
            return VykFailOpenForRead(&mOwnStatus, fileName, file.GetOpenError());
        file.Close();
        if (VykFileUtils::Size(fileName) > mMaxFileSize) {
            const VykString message = VykString("The file holds more than ") +
                                      VykString(std::to_string(mMaxFileSize).c_str()) +
                                      " bytes, the most the COLLADA reader takes.";
            Fail(message.Buffer());
            ReportError(message);
            return false;
        }
    }
    // Set before the parse, so a file that fails to parse still counts as open and FileClose
    // accepts it.
    mOpen = true;
    mFileName = fileName;
    // A tracker handed over before the open counts the parse, by its offset
    // in the bytes, as the first share of the run; a cancel stops it.
    VykWorkProgress parse;
    // Zero tells ReadDocument that the parse was not counted. Otherwise the total is scaled so
    // that the bytes make up kParseShare of it: were the share 0.25, a file of 1000 bytes would
    // give a total of 4000, with 1000 for the parse and 3000 left for the read.
    mParseTotal = 0.0;
    if (read && mProgress) {
        mParseTotal = static_cast<double>(size) / kParseShare;
        parse.Begin(mProgress, mParseTotal);
    }
    // The tree keeps the bytes: its texts point into them.
    if (read)
        mTree.ParseOwned(bytes, static_cast<size_t>(size), fileName, kMaxDepth, mProgress ? &parse : nullptr);
    mRoot = mTree.GetRoot();
    // The tree is asked why it has no root before FreeDocument clears it. A cancel and an excess
    // of attributes get messages of their own; whatever remains is a plain parse failure.
    if (!mRoot && mTree.WasCancelled()) {
        FreeDocument();
        mCancelled = true;
        Fail(kVykImportCancelledText);
        return false;
    }
    if (!mRoot && mTree.HadTooManyAttributes()) {
        FreeDocument();
        const std::string message = "The document may hold more than " +
                                    std::to_string(VykColladaXmlTree::kMaxAttributes) +
                                    " attributes on one element, more than the COLLADA reader reads";
        Fail(message.c_str());
        return false;
    }
    if (!mRoot) {
        FreeDocument();
        Fail("Unable to parse xml/dae file");
        return false;
    }

    // A document written with decimal commas reads as if written with points.
    if (VykColladaTextDecimalCommas::IsUsedIn(mRoot) && VykColladaTextDecimalCommas::ReplaceIn(mRoot) > 0)
        ReportWarning("The document writes its numbers with decimal commas; they are read as decimal points.");

    // Set even when the document has no <asset>: the defaults below then stand, as they do for an
    // <asset> without <up_axis> or <unit>, and GetAxisInfo can still answer.
    mHasAsset = true;
    mAxisSystem = VykAxisSystem();
    mUnit = VykSystemUnit(100.0, 1.0);
    if (xmlNodePtr asset = VykColladaDom::FindChild(mRoot, "asset")) {
        // ImportAsset writes its texts straight through mDocumentInfo, so the object must exist
        // first. It stays apart from the scene until ReadDocument has succeeded.
        mDocumentInfo = static_cast<VykDocumentInfo*>(VykDocumentInfo::Create(mManager, ""));
        ImportAsset(asset);
    }
    ReadClips();
    return mOwnStatus.GetCode() == 0;
}

// Leaves the parsed tree alone; Read, the next FileOpen or the destructor frees it. Closing when
// nothing is open is an error.
bool VykColladaReader::FileClose()
{
    if (!mOpen) {
        return VykFailWithoutFile(&mOwnStatus);
    }
    mOpen = false;
    mFileName = VykString();
    mHasAsset = false;
    return true;
}

bool VykColladaReader::IsFileOpen()
{
    return mOpen;
}

bool VykColladaReader::GetReadOptions(bool)
{
    return true;
}

bool VykColladaReader::GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit)
{
    // Either output may be null. After FileClose there is no answer, since it clears mHasAsset.
    if (!mHasAsset)
        return false;
    if (axisSystem)
        *axisSystem = mAxisSystem;
    if (systemUnit)
        *systemUnit = mUnit;
    return true;
}

void VykColladaReader::ImportAsset(xmlNodePtr asset)
{
    using namespace vyk_collada_reader_detail;
    // Texts are kept whole, as written (leading and trailing blanks aside).
    auto text = [](xmlNodePtr element, VykString& out) {
        VykColladaTextCursor cursor(element);
        const char* p = cursor.GetText();
        if (!p)
            return;
        while (VykColladaText::IsSpace(*p))
            ++p;
        // Trims by moving p and shortening the length, without changing the tree's text: "  Oak
        // tree \n" gives "Oak tree". A text of blanks alone ends with length 0 and leaves out as
        // it was.
        size_t length = std::strlen(p);
        while (length > 0 && VykColladaText::IsSpace(p[length - 1]))
            --length;
        if (length > 0)
            out = VykString(p, length);
    };
    for (xmlNodePtr child = asset->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const char* name = reinterpret_cast<const char*>(child->name);
        if (std::strcmp(name, "up_axis") == 0) {
            VykString word;
            ReadElementWord(child, word);
            if (word == "X_UP") {
                mAxisSystem = VykAxisSystem(1, 2, 0);
            } else if (word == "Z_UP") {
                mAxisSystem = VykAxisSystem(3, -2, 0);
            } else {
                // Any value other than X_UP and Z_UP ends here and reads as Y up. The test only
                // keeps the warning away from a proper Y_UP, so "W_UP" warns and then gets the
                // same axes.
                if (!(word == "Y_UP"))
                    ReportWarning(VykString("Unrecognized up_axis value: ") + word);
                mAxisSystem = VykAxisSystem(2, 2, 0);
            }
        } else if (std::strcmp(name, "unit") == 0) {
            const VykSystemUnit unit = VykColladaDom::ReadUnit(child);
            // Both tests are needed, as infinity is greater than 0 too. A refused unit leaves
            // mUnit at the default from FileOpen or at an earlier valid <unit>.
            if (std::isfinite(unit.GetScaleFactor()) && unit.GetScaleFactor() > 0.0)
                mUnit = unit;
            else
                ReportWarning("The unit of the document is not a positive finite number of metres; it is ignored.");
        } else if (std::strcmp(name, "contributor") == 0) {
            // Several contributors share the two fields, so the last author or comment with a text
            // in it wins.
            for (xmlNodePtr item = child->children; item; item = item->next) {
                if (VykColladaDom::IsNamed(item, "author"))
                    text(item, mDocumentInfo->mAuthor);
                else if (VykColladaDom::IsNamed(item, "comments"))
                    text(item, mDocumentInfo->mComment);
            }
        } else if (std::strcmp(name, "title") == 0) {
            text(child, mDocumentInfo->mTitle);
        } else if (std::strcmp(name, "subject") == 0) {
            text(child, mDocumentInfo->mSubject);
        } else if (std::strcmp(name, "keywords") == 0) {
            text(child, mDocumentInfo->mKeywords);
        } else if (std::strcmp(name, "revision") == 0) {
            text(child, mDocumentInfo->mRevision);
        }
    }
}

// Compares the version with a reference byte by byte, up to four bytes, and stops at the first
// difference or at the end of both, so it never reads past either string. For "1.4.1" against
// "1.4" the fourth byte is "." against the terminator, which gives 1, so it is not old; against
// "1.5" the "4" is below the "5", which gives -1, so it is not too new and no warning appears.
// "1.5.0" against "1.5" gives 1 and warns.
void VykColladaReader::CheckVersion(const VykString& version)
{
    auto compare = [&](const char* reference) {
        const unsigned char* a = reinterpret_cast<const unsigned char*>(version.Buffer());
        const unsigned char* b = reinterpret_cast<const unsigned char*>(reference);
        for (int i = 0; i < 4; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
            if (!a[i])
                return 0;
        }
        return 0;
    };
    if (compare("1.4") < 0) {
        ReportWarning(VykString("Old Collada format (") + version +
                      "). This format is weakly supported and could cause read errors. There is strong support for "
                      "Collada format 1.4.*.");
    } else if (compare("1.5") >= 0) {
        ReportWarning(VykString("Collada format (") + version +
                      ")  newer than supported format 1.4.*. Might be weakly supported.");
    }
}

void VykColladaReader::WarnUnreadLibraries(xmlNodePtr root)
{
    static const char* const kUnread[] = {
        "library_kinematics_models", "library_articulated_systems", "library_kinematics_scenes", "library_joints",
        "library_physics_materials", "library_physics_models",      "library_physics_scenes",    "library_force_fields",
        "library_formulas"};
    // The search stops at the first match, so each kind gets one warning however many libraries of
    // it there are. The rest of the document is still read.
    for (const char* name : kUnread) {
        if (VykColladaDom::FindChild(root, name))
            ReportWarning(VykString("<") + name + "> is not supported: what it holds is passed over.");
    }
    xmlNodePtr scene = VykColladaDom::FindChild(root, "scene");
    for (const char* name : {"instance_kinematics_scene", "instance_physics_scene"}) {
        if (VykColladaDom::FindChild(scene, name))
            ReportWarning(VykString("<") + name + "> of <scene> is not supported: the scene it names is passed over.");
    }
}

bool VykColladaReader::Read(VykDocument* document)
{
    if (!document) {
        Fail("Invalid document handle");
        return false;
    }
    // The cast to VykScene further down is unchecked; this test is what makes it valid.
    if (!document->GetClassId().Is(VykScene::ClassId)) {
        Fail("Document not supported");
        return false;
    }
    // The read makes its document information and baked curves in the reader's manager.
    if (VykRefuseForeignDocument(document, mManager, mStatus))
        return false;
    // Tests the tree and not mOpen: after one Read the file may still count as open, but its tree
    // is gone and a second Read ends here.
    if (!mRoot) {
        return VykFailWithoutFile(&mOwnStatus);
    }
    {
        // Holds the C locale until the end of this block, so that C library number parsing takes
        // "." as the decimal point whatever the host program has set. In a locale with decimal
        // commas strtod would read "0.5" as 0.
        const VykPlatformCLocaleScope locale;
        auto* scene = static_cast<VykScene*>(document);
        // A refused document takes away what it built and the settings it set.
        VykReadRollback rollback(scene);
        mIdDefinition.emplace(VykGetStandardDataType(VykStandardDataType::KString), VykColladaDom::kIdProperty);
        const bool read = ReadDocument(scene, mRoot);
        // The nodes hold the definition from here on, on the thread that read them.
        mIdDefinition.reset();
        // ReadDocument can return false without a reason, as it does for a root not named COLLADA.
        // The general message gives the status a code, which the test below needs in order to undo
        // the read. A cancel noticed by AdvanceProgress has already set its own.
        if (!read && !mCancelled) {
            if (mOwnStatus.GetCode() == 0)
                Fail("Unable to parse xml/dae file");
        }
        // Goes by the status and not by the result of ReadDocument, so a Fail from deep in the
        // import, such as the one in CheckMesh, also undoes the scene even if the import ran on to
        // its end.
        if (mOwnStatus.GetCode() != 0) {
            rollback.Undo();
            ResetTakes();
        }
    }
    FreeDocument();
    return mOwnStatus.GetCode() == 0;
}

bool VykColladaReader::ReadDocument(VykScene* scene, xmlNodePtr root)
{
    mScene = scene;
    PrepareTakes(scene);
    if (std::strcmp(reinterpret_cast<const char*>(root->name), "COLLADA") != 0)
        return false;
    CheckVersion(VykColladaDom::GetAttribute(root, "version"));
    WarnUnreadLibraries(root);
    VykGlobalSettings* settings = scene->GetGlobalSettings();
    settings->SetAmbientColor(VykColor(0.0, 0.0, 0.0, 1.0));
    if (mHasAsset) {
        settings->SetSystemUnit(mUnit);
        settings->SetAxisSystem(mAxisSystem);
    }
    // The renamer reads the scene's objects through a view of the scene's
    // root that lists them: made now, it takes each object as the object is
    // connected (while at hand) instead of all of them, cold, after the read.
    scene->GetRootProperty().GetSrcObjectCount();
    // The count has to start at 0 before the indexing: IndexAnimations adds the animations,
    // IndexLibraries the scene nodes, and the block below the geometries and controllers.
    // IndexLibraries must also come before SceneNodesReleasable, which walks the controller index
    // it fills.
    mProgressUnits = 0;
    IndexAnimations(root);
    IndexLibraries(root);
    mReleaseSceneNodes = SceneNodesReleasable(root);
    IndexSkeletons(root);
    if (mProgress) {
        mProgressUnits += static_cast<int64_t>(mIdIndex[static_cast<int>(VykColladaLibrary::Geometries)].size() +
                                               mIdIndex[static_cast<int>(VykColladaLibrary::Controllers)].size());
        // After a parse the tracker counted, the units share the rest of its total.
        if (mParseTotal > 0.0) {
            // Spreads what the parse left of the total evenly over the units. With a total of
            // 4000, a parse share of 0.25 and 30 units, each step is 4000 * 0.75 / 30 = 100. The
            // lower bound of 1 avoids a division by zero when there is nothing to count.
            mProgressStep = static_cast<float>(mParseTotal * (1.0 - kParseShare) /
                                               static_cast<double>(std::max<int64_t>(mProgressUnits, 1)));
        } else {
            // Nothing was counted during the parse, so the total is the number of units and each
            // one advances by 1.
            mProgressStep = 1.0f;
            mProgress->SetTotal(static_cast<float>(mProgressUnits));
        }
    }
    // The result is not used: what decides from here on is the cancel flag and mOwnStatus. A
    // document without <scene> therefore gives an empty scene and a successful read.
    ImportScene(root);
    if (mCancelled)
        return false;
    VykColladaRenamer renamer;
    renamer.DecodeScene(scene);
    FinishTakes();
    // The document's information replaces the scene's only once it is read.
    if (mDocumentInfo && mOwnStatus.GetCode() == 0)
        scene->SetDocumentInfo(mDocumentInfo);
    return mOwnStatus.GetCode() == 0;
}

bool VykColladaReader::ImportScene(xmlNodePtr root)
{
    // A document may instance no visual scene at all (a library of effects
    // or geometries, say): it reads as an empty scene, which is a success,
    // so this is a warning. A visual scene instanced but missing is an error.
    xmlNodePtr scene = VykColladaDom::FindChild(root, "scene");
    if (!scene) {
        ReportWarning("There is no <scene> element in this COLLADA file.");
        return false;
    }
    xmlNodePtr instance = VykColladaDom::FindChild(scene, "instance_visual_scene");
    if (!instance) {
        ReportWarning("There is no <instance_visual_scene> element in the <scene> element.");
        return false;
    }
    const VykString id = VykColladaDom::GetUrlId(instance);
    xmlNodePtr library = VykColladaDom::FindChild(root, "library_visual_scenes");
    if (!library) {
        ReportError("There is no <library_visual_scene> element in this COLLADA file.");
        return false;
    }
    // A document may hold any number of libraries of a kind.
    xmlNodePtr visualScene = nullptr;
    // Passing the last library makes FindChild go on after it. The step runs once more after a
    // match, so library has moved on by the end and only visualScene may be used.
    for (; library && !visualScene; library = VykColladaDom::FindChild(root, "library_visual_scenes", library))
        visualScene = VykColladaDom::FindChildByAttribute(library, "id", id.Buffer(), "");
    if (!visualScene) {
        ReportError(VykString("There is no <visual_scene> element with ID \"") + id + "\".");
        return false;
    }
    return ImportVisualScene(visualScene);
}

// Fills two lookups for the later import: sources by their own id, and animations by the id their
// channels target. Animations are collected at any depth, so nested ones count too.
void VykColladaReader::IndexAnimations(xmlNodePtr root)
{
    using namespace vyk_collada_reader_detail;
    std::vector<xmlNodePtr> animations;
    for (xmlNodePtr library : Libraries(root, "library_animations"))
        VykColladaDom::CollectDescendants(library, "animation", animations);
    std::vector<xmlNodePtr> sources;
    for (const char* name : {"library_animations", "library_geometries", "library_controllers"}) {
        for (xmlNodePtr library : Libraries(root, name))
            VykColladaDom::CollectDescendants(library, "source", sources);
    }
    // A source without an id cannot be referred to and is left out. For a repeated id the last one
    // collected stays, in the order animations, geometries, controllers.
    for (xmlNodePtr source : sources) {
        const char* id = VykColladaDom::PeekAttribute(source, "id");
        if (id && *id)
            mSourceIndex[id] = source;
    }
    mProgressUnits += static_cast<int64_t>(animations.size());
    for (xmlNodePtr animation : animations) {
        // An animation is listed once for each of its channels, so one with two channels on the
        // same target id appears twice under that id.
        for (xmlNodePtr channel = VykColladaDom::FindChild(animation, "channel"); channel;
             channel = VykColladaDom::FindChild(animation, "channel", channel))
            mChannelIndex[VykColladaDom::GetTargetId(channel).Buffer()].push_back(animation);
    }
}

void VykColladaReader::IndexLibraries(xmlNodePtr root)
{
    using namespace vyk_collada_reader_detail;
    for (size_t l = 0; l < std::size(kLibraries); ++l) {
        IdIndex& index = mIdIndex[l];
        // Nested nodes and animations are indexed too, without recursion.
        std::vector<xmlNodePtr> pending;
        for (xmlNodePtr library : Libraries(root, kLibraries[l].library))
            VykColladaDom::CollectChildren(library, kLibraries[l].element, pending);
        // The vector serves as a stack, so elements go in reversed to come out in document order.
        // For A with children B and C, followed by D, the stack starts as D, A; popping A pushes
        // C, B, and the visits run A, B, C, D. The order matters because a later element replaces
        // an earlier one with the same id.
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            xmlNodePtr element = pending.back();
            pending.pop_back();
            const char* id = VykColladaDom::PeekAttribute(element, "id");
            // Resetting the entry lets the last element with an id win and drops any object stored
            // for it. Elements without an id all share the empty key, so only one of them remains.
            IdEntry& entry = index[id ? id : ""];
            entry = IdEntry();
            entry.element = element;
            std::vector<xmlNodePtr> nested;
            VykColladaDom::CollectChildren(element, kLibraries[l].element, nested);
            pending.insert(pending.end(), nested.rbegin(), nested.rend());
        }
    }
    // An effect, its profiles and their techniques may declare images of
    // their own: those join the index under ids no library image holds.
    IdIndex& images = mIdIndex[static_cast<int>(VykColladaLibrary::Images)];
    for (xmlNodePtr library : Libraries(root, "library_effects")) {
        std::vector<xmlNodePtr> effectImages;
        VykColladaDom::CollectDescendants(library, "image", effectImages);
        for (xmlNodePtr element : effectImages) {
            const char* id = VykColladaDom::PeekAttribute(element, "id");
            // Here the first image with an id stays, among the effects as well, unlike the library
            // loop above, where the last one wins.
            const auto [found, added] = images.try_emplace(id ? id : "");
            if (added)
                found->second.element = element;
        }
    }
    // <instance_node> may name any node, also one of a visual scene: those
    // are indexed when an id no library node holds is looked up.
    mSceneNodesIndexed = false;
    if (mProgress)
        mProgressUnits += static_cast<int64_t>(SceneNodes(root).size());
}

// Tells whether nothing needs to look into the visual scenes again once their nodes are read. A
// single morph controller, array or node instance is enough for a no.
bool VykColladaReader::SceneNodesReleasable(xmlNodePtr root)
{
    using namespace vyk_collada_reader_detail;
    // A morph counts the instances of its source over the whole tree, on
    // its first import.
    for (const auto& [id, entry] : mIdIndex[static_cast<int>(VykColladaLibrary::Controllers)]) {
        if (VykColladaDom::FindChild(entry.element, "morph"))
            return false;
    }
    // An <instance_node> may name a node of a visual scene, read or not yet
    // read, and arrays are found by id over the whole tree.
    for (xmlNodePtr library : Libraries(root, "library_visual_scenes")) {
        if (mTree.HoldsArrayOrNodeInstance(library))
            return false;
    }
    return true;
}

void VykColladaReader::IndexSceneNodes()
{
    using namespace vyk_collada_reader_detail;
    // Set whatever the walk finds, so ids that do not exist cost one walk of the visual scenes and
    // not one per lookup.
    mSceneNodesIndexed = true;
    IdIndex& nodes = mIdIndex[static_cast<int>(VykColladaLibrary::Nodes)];
    for (xmlNodePtr element : SceneNodes(mRoot)) {
        const char* id = VykColladaDom::PeekAttribute(element, "id");
        if (element->type != XML_ELEMENT_NODE || !id || !*id)
            continue;
        const auto [found, added] = nodes.try_emplace(id);
        if (added)
            found->second.element = element;
    }
}

VykColladaReader::IdEntry* VykColladaReader::FindEntry(VykColladaLibrary library, const VykString& id)
{
    return FindEntry(library, std::string_view(id.Buffer()));
}

VykColladaReader::IdEntry* VykColladaReader::FindEntry(VykColladaLibrary library, std::string_view id)
{
    IdIndex& index = mIdIndex[static_cast<int>(library)];
    auto found = index.find(id);
    // Only a miss among the nodes starts the walk of the visual scenes, and only the first such
    // miss. The search is then repeated, because the earlier result dates from before the new
    // entries. The null root check keeps the walk from running without a document.
    if (found == index.end() && library == VykColladaLibrary::Nodes && !mSceneNodesIndexed && mRoot) {
        IndexSceneNodes();
        found = index.find(id);
    }
    return found == index.end() ? nullptr : &found->second;
}

// Finds a library element by id and imports it on first use; later calls get the same object back,
// so users of one material share it. An unknown id is logged and gives null without failing the
// read.
VykObject* VykColladaReader::GetLibraryObject(VykColladaLibrary library, const VykString& id)
{
    using namespace vyk_collada_reader_detail;
    IdEntry* entry = FindEntry(library, id);
    if (!entry) {
        ReportError(VykString("No <") + kLibraries[static_cast<int>(library)].element + "> element with ID \"" + id +
                    "\" exists.");
        return nullptr;
    }
    if (entry->imported)
        return entry->object;
    VykObject* object = nullptr;
    switch (library) {
    case VykColladaLibrary::Nodes: {
        // Every instance gets its own copy of the library node's tree.
        xmlNodePtr element = entry->element;
        // Returns before the lines that store the object, so the entry never counts as imported
        // and the next instance builds a new tree.
        return ImportNode(element, 0);
    }
    case VykColladaLibrary::Materials:
        object = ImportMaterial(entry->element);
        break;
    case VykColladaLibrary::Effects:
        object = ImportEffect(entry->element);
        break;
    case VykColladaLibrary::Images:
        object = ImportImage(entry->element);
        break;
    case VykColladaLibrary::Lights:
        object = ImportLight(entry->element);
        break;
    case VykColladaLibrary::Cameras:
        object = ImportCamera(entry->element);
        break;
    default:
        break;
    }
    entry->object = object;
    // Kept apart from the object because null is a valid outcome: an import that gave nothing is
    // remembered and not tried again at the next reference.
    entry->imported = true;
    return object;
}

// Brings the index array of each UV set mapped by polygon vertex up to one index per polygon
// corner. Two quads need 8 indices, so an array of 6 gets 2 more, while one with 8 or more is left
// alone. A mesh without UV sets returns early, before its polygon sizes are looked at.
void VykColladaReader::CheckMesh(VykMesh* mesh)
{
    if (!mesh)
        return;
    int uvSets = 0;
    for (int l = 0; l < mesh->GetLayerCount(); ++l)
        uvSets += mesh->GetLayer(l)->GetUVSetCount();
    if (uvSets == 0)
        return;
    // Summed in 64 bits, as the int sizes of many polygons could overflow an int.
    int64_t total = 0;
    const VykMeshPolygon* polygons = mesh->GetPolygons();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int size = polygons[p].size;
        if (size < 0) {
            Fail("Bad polygon size detected.");
            // With a total of 0 no count is below it, so the loop over the layers adds nothing.
            // The failed status then makes Read undo the scene.
            total = 0;
            break;
        }
        total += size;
    }
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        VykLayer* layer = mesh->GetLayer(l);
        const VykArray<int32_t> channels = layer->GetUVSetChannels();
        for (int c = 0; c < channels.GetCount(); ++c) {
            VykLayerElementUV* uvs = layer->GetUVs(channels[c]);
            if (!uvs || uvs->GetMappingMode() != eVykByPolygonVertex)
                continue;
            VykLayerElementArrayTemplate<int>& indices = uvs->GetIndexArray();
            const int count = indices.GetCount();
            if (count >= 0 && count < total)
                indices.AddMultiple(static_cast<int>(total - count));
        }
    }
}

// Needs no reader object, so the format's extensions and descriptions can be asked for before one
// is made.
void* VykColladaReaderInfo(int request, int)
{
    using namespace vyk_collada_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

// The reader comes from new as a raw pointer, so deleting it falls to the receiving side. Without
// an importer no settings are handed to it.
VykFileReader* VykCreateColladaReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    VykColladaReader* reader = new VykColladaReader(manager, readerId);
    if (importer)
        reader->SetSettings(importer->GetSettings());
    return reader;
}
