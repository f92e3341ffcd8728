/*
 * Turns a scene into a COLLADA document and streams it to a file that has to be opened first.
 * Write drives one export: it resets the state of the last one, borrows the scene, fills the
 * library slots while walking nodes and animation stacks, links the filled slots behind the asset
 * element, saves, and gives the scene back. Content takes two routes, libxml2 elements or ready
 * text kept in blocks, and SaveDocument merges both in document order. mSuccess and mCancelled
 * carry a failure across the steps, so later steps are skipped and nothing is saved.
 */
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaRenamer.h"
#include "vyksdk/formats/collada/VykColladaWriterMatrixTimes.h"
#include "vyksdk/formats/collada/VykColladaWriterTextOutput.h"
#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <libxml/encoding.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

namespace vyk_collada_writer_detail {

using W = VykColladaElementWriter;

// This list and the descriptions below run in parallel, one entry per extension, and both end with
// a null pointer in place of a count.
const char* const kExtensions[] = {"dae", nullptr};
const char* const kDescriptions[] = {"Collada DAE (*.dae)", nullptr};
// Used twice: as the root element's attribute and in the start tag that SaveDocument writes by
// hand.
const char* const kNamespace = "http://www.collada.org/2005/11/COLLADASchema";
// Indexed by the Channel enum, so the order here must follow eAmbient to eTransparent.
const char* const kChannelNames[] = {"ambient", "diffuse", "emission", "reflective", "specular", "transparent"};

// The current time in UTC as "2024-03-05T07:08:09Z".
std::string UtcTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are written as 2024 and 03.
    std::snprintf(text, sizeof(text), "%d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Bytes from 0x80 up are accepted unchecked, which lets the multi-byte characters of UTF-8 text
// through whole. The colon is left out because ids here are names without a namespace prefix.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// Digits, '-' and '.' are legal only after the first character: "a1" passes where "1a" does not.
bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Where the document save writes: the file, and whether a write fell short
// (libxml2's save reports the bytes written before a failure as its result).
struct FileSink
{
    VykFile* file;
    bool failed;
    // The system's error of the failed write.
    int error;
};

// The output callback of the document save: each filled buffer goes to the
// file; -1 stops the save at the first short write.
int WriteToFile(void* context, const char* bytes, int size)
{
    auto* sink = static_cast<FileSink*>(context);
    if (size <= 0)
        return 0;
    if (sink->file->Write(bytes, static_cast<size_t>(size)) == static_cast<size_t>(size))
        return size;
    sink->failed = true;
    // Fetched at once, before another system call can replace the error; SaveDocument reports it
    // after the output has been closed.
    sink->error = VykPlatformLastError();
    return -1;
}

} // namespace vyk_collada_writer_detail

// Without a caller's status the writer reports into its own. That member is not constructed yet
// while the base constructor runs, so only its address may be used there.
VykColladaWriter::VykColladaWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status ? status : &mOwnStatus)
{
    mFramePeriod.SetSecondDouble(1.0 / 30.0);
}

VykColladaWriter::~VykColladaWriter()
{
    FileClose();
}

VykFileWriter* VykColladaWriter::Create(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykColladaWriter>(manager, exporter, writerId);
}

void* VykColladaWriter::Info(int request, int)
{
    using namespace vyk_collada_writer_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

const char* VykColladaWriter::GetChannelName(int channel)
{
    return channel >= 0 && channel < eChannelCount ? vyk_collada_writer_detail::kChannelNames[channel] : "INVALID";
}

// A file still open from an earlier call is closed first. A null name counts as empty and is
// reported as invalid without trying to open anything. The result of creating the folder is not
// looked at, since a folder that could not be made shows up as a failed open just after.
bool VykColladaWriter::FileCreate(const char* name)
{
    if (mFile.IsOpen())
        FileClose();
    mFileName = VykPathUtils::Clean(name ? name : "");
    const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
    if (!folder.IsEmpty())
        VykPathUtils::Create(folder.Buffer());
    if (!mFileName.IsEmpty() && mFile.Open(mFileName.Buffer(), VykFile::kModeWrite, true))
        return true;
    // The report needs the name, so mFileName is emptied only afterwards.
    VykFailOpenForWrite(mManager, mStatus, mFileName.Buffer(), mFileName.IsEmpty() ? kVykErrorInvalid : mFile.GetOpenError());
    mFileName = VykString();
    return false;
}

// Gives true even when no file was open, and does not pass on a failed close. SaveDocument
// therefore closes mFile itself, where the result still matters.
bool VykColladaWriter::FileClose()
{
    if (mFile.IsOpen())
        mFile.Close();
    mFileName = VykString();
    return true;
}

// Cancelling is final for the export: once seen, the tracker is not asked again and every further
// call returns false. Without a tracker the call returns true unless a cancel was already noted.
bool VykColladaWriter::AdvanceProgress(const std::string& what)
{
    if (mProgress && !mCancelled) {
        mProgress->Advance(1.0f, what.c_str());
        mCancelled = mProgress->IsCancelled();
    }
    if (mCancelled)
        mSuccess = false;
    return !mCancelled;
}

void VykColladaWriter::Fail(const char* message)
{
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", message);
}

void VykColladaWriter::PostError(const std::string& text)
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (log)
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(text.c_str()), eVykIssueError);
    // Kept even when there is no log to post to: Write uses the last error as the status message
    // when no step has set a more exact one.
    mLastError = text;
}

void VykColladaWriter::PostWarning(const std::string& text)
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (log)
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(text.c_str()));
}

// Without settings both switches are on and the rate is 30, the same defaults the lookups fall
// back on.
void VykColladaWriter::ReadOptions()
{
    const auto readBool = [this](const char* path) { return mSettings ? mSettings->GetBool(path, true) : true; };
    mTriangulate = readBool("Export|AdvOptGrp|Collada|Triangulate");
    mSingleMatrix = readBool("Export|AdvOptGrp|Collada|SingleMatrix");
    double rate = mSettings ? mSettings->GetDouble("Export|AdvOptGrp|Collada|FrameRate", 30.0) : 30.0;
    // The rate is a divisor below, so zero, negative, infinite and NaN values are replaced before
    // use. A usable 25 gives a frame period of 0.04 seconds.
    if (!std::isfinite(rate) || rate <= 0.0) {
        PostWarning("Frame rate " + W::FormatDouble(rate) + " is not usable: 30 frames per second are used.");
        rate = 30.0;
    }
    mFramePeriod.SetSecondDouble(1.0 / rate);
    mIncludes = VykExportIncludes::Read(mSettings);
}

// Brings the writer to the state of a fresh export, so that ids, materials and geometries of an
// earlier Write cannot be referred to by the next document. The options and the open file are left
// alone.
void VykColladaWriter::ResetLibraries()
{
    for (xmlNodePtr* slot : LibrarySlots()) {
        // Libraries never linked into a document are freed here.
        if (*slot && !(*slot)->parent)
            xmlFreeNode(*slot);
        *slot = nullptr;
    }
    mIds.clear();
    mObjectIds.clear();
    mMaterials.clear();
    mReplacedColors.clear();
    mEffects.clear();
    mImages.clear();
    mMorphTargets.clear();
    mSavedGeometries.clear();
    ReleasePassingMesh();
    mWrittenMeshes.clear();
    mMorphWeights.clear();
    mTextureMaterials.clear();
    mMaterialIds.clear();
    mSceneBlocks.clear();
    mSceneText.clear();
    mSceneDepth = 0;
    mTurns.clear();
    mMatrixNodes.clear();
    mBaked.clear();
    mLastError.clear();
}

// Gives the addresses of the members, not their values, so callers can clear a slot as well as
// read it. Write links the libraries in this order, so a new library has to be added at its place
// here or it is neither saved nor freed.
std::vector<xmlNodePtr*> VykColladaWriter::LibrarySlots()
{
    return {&mLibraryImages,         &mLibraryMaterials, &mLibraryEffects, &mLibraryGeometries,
            &mLibraryControllers,    &mLibraryAnimations, &mLibraryAnimationClips, &mLibraryLights,
            &mLibraryCameras,        &mLibraryVisualScenes};
}

// The element is made on first use, so a library that nothing was written into stays null and
// leaves no empty element in the document. It has no parent until Write links it.
xmlNodePtr& VykColladaWriter::Library(const char* name, xmlNodePtr& slot)
{
    if (!slot)
        slot = W::NewElement(name);
    return slot;
}

// "Cube-1" comes back unchanged, while "Cube 1" (a space) and "1Cube" (a digit first) go through
// the renamer. Empty text is not legal either, and "_" stands in when the encoding yields nothing,
// so the result is never empty.
std::string VykColladaWriter::LegalId(const std::string& text)
{
    using namespace vyk_collada_writer_detail;
    bool legal = !text.empty() && IsNameStart(static_cast<unsigned char>(text[0]));
    for (size_t i = 1; legal && i < text.size(); ++i)
        legal = IsNameChar(static_cast<unsigned char>(text[i]));
    if (legal)
        return text;
    VykColladaRenamer renamer;
    VykNameRecord record(text.c_str());
    renamer.EncodeName(record, false);
    std::string id = record.GetCurrentName() ? record.GetCurrentName() : "";
    return id.empty() ? std::string("_") : id;
}

// The insert both tests and reserves the id in one step. With "Cube" and "Cube_1" taken, another
// "Cube" tries "Cube_1", fails, and becomes "Cube_2". The suffix uses only name characters, so a
// legal id stays legal.
std::string VykColladaWriter::UniqueId(const std::string& wanted)
{
    std::string id = LegalId(wanted);
    if (mIds.insert(id).second)
        return id;
    for (int n = 1;; ++n) {
        std::string candidate = id + "_" + std::to_string(n);
        if (mIds.insert(candidate).second)
            return candidate;
    }
}

bool VykColladaWriter::PreprocessScene(VykScene& scene)
{
    // The export reads the scene as it is: camera and light turns and pivots
    // are written into the document, textures are read from the materials
    // and the layers. Only names and an animation stack are lent to it.
    mLentNames.Save(scene);
    // Has to follow the Save above: once the names are encoded, the lent copies are the only
    // source for giving the originals back.
    VykColladaRenamer().EncodeScene(&scene);

    // The scene's current stack: the one it evaluates.
    mAnimStack = scene.GetActiveAnimStack();
    mMadeStack = nullptr;
    if (!mAnimStack) {
        // A scene without a current stack gets one with a single layer for the length of the
        // export. mMadeStack remembers it, so that PostprocessScene destroys this one and no stack
        // of the caller's.
        mAnimStack = VykAnimStack::Create(static_cast<VykObject*>(&scene), "dummy");
        VykAnimLayer::Create(static_cast<VykObject*>(mAnimStack), "dummyL");
        mMadeStack = mAnimStack;
    }
    mAnimLayer = mAnimStack && mAnimStack->GetLayerCount() > 0 ? mAnimStack->GetLayer(0) : nullptr;
    mExportStacks.clear();
    mExportLayers.clear();
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    for (int i = 0; i < scene.GetMemberCount(stacks); ++i) {
        auto* stack = static_cast<VykAnimStack*>(scene.GetMember(stacks, i));
        // The two lists are filled together, so the same index gives a stack and its first layer.
        // A stack without layers holds no curves to write and is skipped in both.
        if (stack && stack->GetLayerCount() > 0) {
            mExportStacks.push_back(stack);
            mExportLayers.push_back(stack->GetLayer(0));
        }
    }
    // Without animation no stack is written, and the transforms are those
    // the scene holds without its curves.
    if (!mIncludes.animation) {
        mExportStacks.clear();
        mExportLayers.clear();
    }

    // The visual scene takes its id from the scene's name, so an unnamed scene borrows the name of
    // its original file, or "dummy" without one. The flag tells PostprocessScene to empty the name
    // again.
    mNamedScene = false;
    if (!*scene.GetName()) {
        VykString name("dummy");
        if (VykDocumentInfo* info = scene.GetDocumentInfo()) {
            const VykString original = info->Original_FileName.GetString();
            const VykString file = VykPathUtils::GetFileName(original.Buffer(), false);
            if (!file.IsEmpty())
                name = file;
        }
        scene.SetName(name.Buffer());
        mNamedScene = true;
    }
    return true;
}

// Undoes PreprocessScene and drops what the export made from the scene. Write calls it on each way
// out once the scene has been prepared, including after a failed preparation.
bool VykColladaWriter::PostprocessScene(VykScene& scene)
{
    if (mMadeStack) {
        // Runs from the last layer down, so destroying one does not shift the index of those still
        // to be visited.
        for (int i = mMadeStack->GetLayerCount() - 1; i >= 0; --i) {
            if (VykAnimLayer* layer = mMadeStack->GetLayer(i))
                layer->Destroy();
        }
        mMadeStack->Destroy();
        mMadeStack = nullptr;
    }
    mAnimStack = nullptr;
    mAnimLayer = nullptr;
    mExportStacks.clear();
    mExportLayers.clear();
    mWrittenGeometry.Clear();
    ReleasePassingMesh();
    mLentNames.Restore(scene);
    if (mNamedScene)
        scene.SetName("");
    mNamedScene = false;
    return false;
}

// The two checks at the top return before the scene is touched. After preparation, each exit has
// to free the document and give the scene back. Exceptions of the export steps are caught here so
// that this cleanup still runs.
bool VykColladaWriter::Write(VykDocument* document)
{
    using namespace vyk_collada_writer_detail;
    if (!document) {
        Fail("Invalid document handle");
        return false;
    }
    // The class is checked before the static_cast below, which would accept any document.
    if (!document->GetClassId().Is(VykScene::ClassId)) {
        Fail("Document not supported");
        return false;
    }
    // libxml2's messages while the document is built and saved (a failed
    // write, memory running out) are not printed.
    const VykXmlMessageScope quiet;
    VykScene& scene = *static_cast<VykScene*>(document);
    ResetLibraries();
    ReadOptions();
    mSuccess = PreprocessScene(scene);
    if (!mSuccess) {
        PostprocessScene(scene);
        Fail("Scene not prepared");
        return false;
    }
    mScene = &scene;
    mDocument = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (mDocument)
        mDocument->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("utf-8"));
    // A failed copy of the encoding counts as memory running out, just as a missing document or
    // root does; xmlFreeDoc accepts null, so one cleanup serves all three.
    xmlNodePtr root = mDocument && mDocument->encoding ? W::NewElement("COLLADA") : nullptr;
    if (!root) {
        xmlFreeDoc(mDocument);
        mDocument = nullptr;
        mSuccess = false;
        PostprocessScene(scene);
        Fail("Out of memory");
        return false;
    }
    W::SetAttribute(root, "xmlns", kNamespace);
    W::SetAttribute(root, "version", "1.4.1");
    // The budget is shared by all stacks of one document, so it is refilled here once per export
    // and not per stack.
    mSampleBudget = VykColladaWriterMatrixTimes::kMaxDocumentSamples;
    mCancelled = false;
    if (mProgress) {
        // Each node is written, then its animations of each stack; the save is the last unit.
        const size_t nodes = scene.GetRootNode() ? static_cast<size_t>(scene.GetRootNode()->GetChildCount(true)) : 0;
        // With 10 nodes and 2 stacks the total is (1 + 2) * 10 + 1 = 31 units.
        mProgress->SetTotal(static_cast<float>((1 + mExportStacks.size()) * nodes + 1));
    }

    xmlNodePtr asset = nullptr;
    try {
        asset = ExportAsset(root, scene.GetDocumentInfo());
        mSuccess = asset != nullptr;
        if (mSuccess) {
            // A null result is no failure: it also comes back when the scene was written as text
            // or holds no nodes.
            if (xmlNodePtr sceneElement = ExportVisualScene(scene))
                xmlAddChild(root, sceneElement);
        }
        if (mSuccess)
            mSuccess = ExportTakes(scene);
        if (mSuccess)
            ReportLeftOut(scene);
    } catch (const std::exception& error) {
        // An array without storage or memory running out: nothing is written.
        PostError(error.what());
        mSuccess = false;
    }

    bool save = false;
    // The last unit is counted only if all went well so far, and a cancel seen at this point still
    // prevents the save.
    if (mSuccess && AdvanceProgress(mFileName.Buffer())) {
        // The scene element is already a child of root. Each library is inserted directly behind
        // the previous one, starting from the asset, so all of them end up before it.
        xmlNodePtr previous = asset;
        for (xmlNodePtr* library : LibrarySlots()) {
            if (*library)
                previous = xmlAddNextSibling(previous, *library);
        }
        // A document nested deeper than the reader reads is not written:
        // the user would get a file the SDK cannot read back.
        if (mSceneDepth > static_cast<size_t>(VykColladaReader::kMaxDepth) ||
            W::NestedDeeperThan(root, VykColladaReader::kMaxDepth)) {
            PostError("Hierarchy too deep: the document would nest elements more than " +
                      std::to_string(VykColladaReader::kMaxDepth) + " levels deep, deeper than COLLADA files are read");
            mSuccess = false;
        } else {
            save = true;
        }
    }
    if (save) {
        // From here the document owns root and xmlFreeDoc frees it. Without a save root never
        // joins the document and is freed on its own below, along with any libraries already
        // linked to it.
        xmlDocSetRootElement(mDocument, root);
        mSuccess = SaveDocument(root);
    }
    // Libraries that were not linked are freed; the others go with the tree.
    for (xmlNodePtr* slot : LibrarySlots()) {
        if (*slot && !(*slot)->parent)
            xmlFreeNode(*slot);
        *slot = nullptr;
    }
    if (!save)
        xmlFreeNode(root);
    mSavedGeometries.clear();
    // Swapping with an empty string gives the storage back, which clear() would keep.
    std::string().swap(mGeometryText);
    mSceneBlocks.clear();
    std::string().swap(mSceneText);
    xmlFreeDoc(mDocument);
    mDocument = nullptr;
    PostprocessScene(scene);
    mScene = nullptr;
    // A cancel replaces whatever message was set, while the general message below is used only if
    // the status is still 0, so the exact cause of a failed file stays visible.
    if (mCancelled && mStatus)
        Fail("Export cancelled");
    if (!mSuccess && mStatus && mStatus->GetCode() == 0)
        Fail(mLastError.empty() ? "Document not written" : mLastError.c_str());
    return mSuccess;
}

// The root's start tag is written as text, not taken from root, so an attribute added to root in
// Write has to be added here too. If libxml2 cannot make the output, nothing is written, the file
// is still closed and the save fails.
bool VykColladaWriter::SaveDocument(xmlNodePtr root)
{
    using namespace vyk_collada_writer_detail;
    if (!mFile.IsOpen())
        return VykFailWithoutFile(mStatus);
    // Written into the file buffer by buffer, as a formatted save of the
    // whole document writes it: the root's children one level deep, each on
    // its own line, and the saved geometries in their place.
    FileSink sink{&mFile, false, 0};
    // The null close callback leaves closing to this method, which needs the result of
    // mFile.Close().
    xmlOutputBufferPtr output =
        xmlOutputBufferCreateIO(WriteToFile, nullptr, &sink, xmlFindCharEncodingHandler("utf-8"));
    const auto write = [output](std::string_view text) {
        xmlOutputBufferWrite(output, static_cast<int>(text.size()), text.data());
    };
    if (output) {
        write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"");
        write(kNamespace);
        write("\" version=\"1.4.1\">\n");
        for (xmlNodePtr child = root->children; child; child = child->next) {
            write("  ");
            // Without saved runs the geometry library is dumped like any other child; with them
            // its tags are written by hand so that text can go between its elements.
            if (child != mLibraryGeometries || mSavedGeometries.empty()) {
                xmlNodeDumpOutput(output, mDocument, child, 1, 1, "utf-8");
                write("\n");
                continue;
            }
            // The saved runs, each after the element it follows.
            write("<library_geometries>\n");
            auto run = mSavedGeometries.begin();
            // The loop makes one extra pass with a null geometry, for the run after the last
            // element. With elements A and B and runs keyed null and B, the order is: null run, A,
            // B, B's run. A library holding only text has just the null pass, where child->last is
            // null as well.
            for (xmlNodePtr geometry = child->children;; geometry = geometry->next) {
                for (; run != mSavedGeometries.end() && run->first == (geometry ? geometry->prev : child->last); ++run) {
                    for (const std::string& block : run->second)
                        write(block);
                }
                if (!geometry)
                    break;
                write("    ");
                xmlNodeDumpOutput(output, mDocument, geometry, 2, 1, "utf-8");
                write("\n");
            }
            write("  </library_geometries>\n");
        }
        // The visual scene and the scene instance written as text.
        if (!mSceneText.empty()) {
            write("  ");
            for (const std::string& block : mSceneBlocks)
                write(block);
            write(mSceneText);
            write("\n");
        }
        write("</COLLADA>\n");
    }
    bool written = output && output->error == 0;
    // Closing flushes what is still buffered, so it has to happen even after an error, and its
    // result counts. The sink's own flag is needed too, since a short write may not show in that
    // result.
    if (output)
        written = xmlOutputBufferClose(output) >= 0 && written && !sink.failed;
    // The file's last buffer reaches the disk when it is closed.
    const bool closed = mFile.Close();
    // An error from an earlier write is the first cause and is not overwritten by that of the
    // close.
    if (!closed && sink.error == 0)
        sink.error = VykPlatformLastError();
    if (!written || !closed) {
        VykReportFileError(mManager, mStatus, 1, "File not written:", mFileName.Buffer(),
                           sink.error != 0 ? sink.error : kVykErrorIO);
        return false;
    }
    return true;
}

// Text is filed under the element that is last in the library at this moment. Texts saved one
// after another share a run; as soon as an element is added to the library, the next text starts a
// new run, which keeps the runs in the order SaveDocument walks them.
void VykColladaWriter::SaveGeometryText(std::string& text)
{
    constexpr size_t kBlockSize = size_t(1) << 20;
    xmlNodePtr library = Library("library_geometries", mLibraryGeometries);
    xmlNodePtr after = library ? library->last : nullptr;
    if (mSavedGeometries.empty() || mSavedGeometries.back().first != after)
        mSavedGeometries.emplace_back(after, std::vector<std::string>());
    std::vector<std::string>& blocks = mSavedGeometries.back().second;
    // A text of a block or more is a block of its own, kept without a copy.
    if (text.size() >= kBlockSize) {
        blocks.push_back(std::move(text));
        text.clear();
        return;
    }
    // Text is appended only where it fits the space already reserved, so a block never moves.
    // After 700 KB in a 1024 KB block, a text of 400 KB does not fit the remaining 324 KB and
    // opens a new block.
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < text.size()) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(kBlockSize, text.size()));
    }
    blocks.back() += text;
}

// The children are added in the sequence the COLLADA schema fixes for an asset, so a new one has
// to go at its proper place. Without document info the descriptive texts are left out; times, unit
// and up axis are still written.
xmlNodePtr VykColladaWriter::ExportAsset(xmlNodePtr root, VykDocumentInfo* info)
{
    using namespace vyk_collada_writer_detail;
    xmlNodePtr asset = W::AddChild(root, "asset");
    if (!asset)
        return nullptr;
    xmlNodePtr contributor = W::AddChild(asset, "contributor");
    if (info && contributor) {
        W::AddChild(contributor, "author", info->mAuthor.Buffer());
        W::AddChild(contributor, "authoring_tool", "VYK COLLADA exporter");
        W::AddChild(contributor, "comments", info->mComment.Buffer());
    }
    const std::string time = UtcTimeText();
    W::AddChild(asset, "created", time);
    if (info)
        W::AddChild(asset, "keywords", info->mKeywords.Buffer());
    W::AddChild(asset, "modified", time);
    if (info) {
        W::AddChild(asset, "revision", info->mRevision.Buffer());
        W::AddChild(asset, "subject", info->mSubject.Buffer());
        W::AddChild(asset, "title", info->mTitle.Buffer());
    }
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    if (xmlNodePtr unit = W::AddChild(asset, "unit")) {
        // The scale factor is in centimetres, so 1 gives 0.01 metres and 2.54 gives 0.0254.
        // Without settings centimetres are assumed.
        const double meter = settings ? settings->GetSystemUnit().GetScaleFactor() / 100.0 : 0.01;
        W::SetAttribute(unit, "meter", W::FormatDouble(meter));
        W::SetAttribute(unit, "name", "centimeter");
    }
    const VykAxisSystem axes = settings ? settings->GetAxisSystem() : VykAxisSystem();
    static const char* const kUp[] = {"X_UP", "Y_UP", "Z_UP"};
    // Anything outside 0 to 2 falls back to 1, Y_UP, which also keeps the index within kUp.
    const int up = axes.GetUpAxis() >= 0 && axes.GetUpAxis() < 3 ? axes.GetUpAxis() : 1;
    // up_axis can express neither a downward axis nor a left-handed system, so both are only
    // warned about and the export goes on.
    if (axes.GetUpSign() < 0)
        PostWarning("Invalid direction for up-axis: exporter should convert scene.");
    if (axes.GetHandedness() == VykAxisSystem::eLeftHanded)
        PostWarning("Axis system is Left Handed: exporter should convert scene.");
    W::AddChild(asset, "up_axis", kUp[up]);
    return asset;
}

// Writes the node hierarchy through one output interface, as a tree or as text. In tree form the
// scene element is returned for Write to attach; in text form everything stays in mSceneBlocks and
// mSceneText and the result is null.
xmlNodePtr VykColladaWriter::ExportVisualScene(VykScene& scene)
{
    VykNode* rootNode = scene.GetRootNode();
    // Reserved before the node ids, so a node named like the scene gets the suffix and the scene
    // keeps its name.
    const std::string sceneId = UniqueId(scene.GetName());
    // Every node's id is known before any element refers to it.
    const bool lines = AssignNodeIds(rootNode);
    // Elements that change once made need the tree; the others are
    // written as text at once.
    const bool asTree = lines || WritesSceneAmbient();
    VykColladaWriterTreeOutput tree(nullptr);
    mSceneText.clear();
    mSceneBlocks.clear();
    VykColladaWriterTextOutput text(mSceneText, 1);
    VykColladaWriterOutput& out = asTree ? static_cast<VykColladaWriterOutput&>(tree) : text;
    // mSceneTree points at a local object, so the destructor clears it on each way out, an
    // exception included.
    struct SceneTreeScope
    {
        VykColladaWriterTreeOutput*& tree;
        ~SceneTreeScope() { tree = nullptr; }
    } scope{mSceneTree};
    mSceneTree = asTree ? &tree : nullptr;
    // Only the text form opens the library here, and closes it near the end; the tree form
    // attaches the finished visual scene to the library slot instead.
    if (!asTree)
        out.Open("library_visual_scenes");
    out.Open("visual_scene");
    out.Attribute("id", sceneId.c_str());
    out.Attribute("name", sceneId.c_str());
    bool nodes = false;
    // The call stands before the || so that it runs for each child; the other way round, nodes
    // after the first one written would be skipped.
    for (int i = 0; rootNode && i < rootNode->GetChildCount(); ++i)
        nodes = ExportNode(out, rootNode->GetChild(i)) || nodes;
    ExportMorphTargetGeometries();
    if (asTree) {
        ExportSceneAmbient(tree.First());
        // In tree form the answer is read from the finished element, after the ambient light has
        // been placed.
        nodes = VykColladaDom::FindChild(tree.First(), "node") != nullptr;
    }

    // A visual scene holds at least one node: a scene without nodes writes
    // neither the visual scene nor the scene instance.
    if (!nodes) {
        xmlFreeNode(tree.First());
        mSceneText.clear();
        mSceneBlocks.clear();
        return nullptr;
    }
    out.Open("extra");
    VykGlobalSettings* settings = scene.GetGlobalSettings();
    double rate = 30.0;
    VykTimeSpan span;
    if (settings) {
        // A custom time mode has no rate of its own, so the rate is taken from the settings. This
        // is the scene's rate, not the export option behind mFramePeriod.
        const int mode = settings->GetTimeMode();
        rate = mode == static_cast<int>(VykTimeMode::Custom) ? settings->GetCustomFrameRate()
                                                              : VykGetFrameRate(static_cast<VykTimeMode>(mode));
        settings->GetTimelineDefaultTimeSpan(span);
    }
    W::OpenTechnique(out, "KETRA3D");
    W::AddText(out, "frame_rate", W::FormatDouble(rate));
    out.Close();
    W::OpenTechnique(out, "FCOLLADA");
    W::AddText(out, "start_time", W::FormatDouble(span.GetStart().GetSecondDouble()));
    W::AddText(out, "end_time", W::FormatDouble(span.GetStop().GetSecondDouble()));
    out.Close();
    // This closes the extra element and the next line the visual scene; each Open needs its Close,
    // or later text would nest at the wrong level.
    out.Close();
    out.Close();

    const std::string url = "#" + sceneId;
    if (asTree) {
        xmlAddChild(Library("library_visual_scenes", mLibraryVisualScenes), tree.First());
        xmlNodePtr sceneElement = W::NewElement("scene");
        W::SetAttribute(W::AddChild(sceneElement, "instance_visual_scene"), "url", url);
        return sceneElement;
    }
    out.Close();
    mSceneDepth = text.Deepest();
    // The scene instance follows as the document's next child.
    mSceneText += "\n  ";
    VykColladaWriterTextOutput instance(mSceneText, 1);
    instance.Open("scene");
    instance.Open("instance_visual_scene");
    instance.Attribute("url", url.c_str());
    instance.Close();
    instance.Close();
    return nullptr;
}
