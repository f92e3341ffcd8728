/*
 * Writes a scene as a 3DS file by filling a toolkit database in memory and storing it in one go at
 * the end. FileCreate takes the file name first; Write then renames the scene's objects to suit
 * the format, runs Export and puts the former names back. Export reads the options, walks the
 * nodes with parents before children, and adds the global settings last. mContext carries the
 * database, options, name maps and placements of nodes already written from step to step. Toolkit
 * errors stay pending on a stack that is tested between steps, and Fail clears it, releases the
 * database and fills the status.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMaterial.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMesh.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMotion.h"
#include "vyksdk/io/VykConversionRenamer.h"
#include "vyksdk/io/VykExportIncludes.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace vyk_3ds_writer_detail {

// Both lists end in a null entry, which marks their length, and their entries pair up by position.
const char* const kExtensions[] = {"3ds", nullptr};
const char* const kDescriptions[] = {"Velmar 3DS (*.3ds)", nullptr};

// The closing bar matters: ReadOptions appends the bare option name, which gives paths such as
// "Export|AdvOptGrp|FileFormat|Ketra_3ds|Texture".
constexpr const char* kOptionGroup = "Export|AdvOptGrp|FileFormat|Ketra_3ds|";
constexpr double kInchesPerCentimetre = 0.393700787;
// Nodes written between two moves of the finished objects and keyframer
// nodes out of the database's tree: the tree holds at most this many nodes'.
constexpr int kNodesPerFinish = 64;
// The name a 3DS reader gives a dummy is this prefix and its instance name.
constexpr const char* kDummyPrefix = "$$$DUMMY.";

// A null text has no prefix and gives false; the prefix itself must not be null.
bool StartsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Copies at most size - 1 bytes and always ends the target with a zero, so a size of 11 keeps the
// first 10 bytes of a longer name. A null name gives an empty string. The size must be at least 1,
// as size - 1 would wrap round at zero.
void CopyName(char* target, size_t size, const char* name)
{
    const size_t length = name ? strnlen(name, size - 1) : 0;
    if (length)
        std::memcpy(target, name, length);
    target[length] = '\0';
}

// Turns a Y-up point into the file's Z-up axes by a quarter turn about X: (1, 2, 3) becomes (1,
// -3, 2). The handedness stays the same, so no face has to be flipped for it.
Tk3dsPoint FilePoint(const VykVector4& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(-p[2]), static_cast<float>(p[1])};
}

// Adds a warning to the "Reading or writing file." entry of the manager's issue log.
void PostWarning(VykManager* manager, const std::string& text)
{
    if (VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr)
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(text.c_str()), eVykIssueWarning);
}

// The node's geometric transform: each part from its property, or from the
// node's pivot set when the property holds its default.
VykAffineMatrix GeometricOf(VykNode* node)
{
    VykNodeProperties& properties = node->GetNodeProperties();
    // The three components are judged together and compared exactly. A translation property of (0,
    // 5, 0) is used whole, zeros included; only (0, 0, 0) falls back to the pivot set.
    const auto part = [&](VykNodeProperty which, const VykVector4& set, double neutral) {
        const VykDouble3 value = properties[which].GetDouble3();
        const bool neutralValue = value[0] == neutral && value[1] == neutral && value[2] == neutral;
        return neutralValue ? set : VykVector4(value[0], value[1], value[2], 0.0);
    };
    // Scaling is neutral at 1 where the other two parts are neutral at 0.
    return VykAffineMatrix(part(VykNodeProperty::GeometricTranslation, node->GetGeometricTranslation(0), 0.0),
                           part(VykNodeProperty::GeometricRotation, node->GetGeometricRotation(0), 0.0),
                           part(VykNodeProperty::GeometricScaling, node->GetGeometricScaling(0), 1.0));
}

// Owns one toolkit record until the end of the scope, so that early returns and exceptions release
// it too. The toolkit's Init call fills the record through its address; a record that stayed null
// is not released. The release function must be set from the start.
template <typename Record>
struct Released
{
    Record* record = nullptr;
    void (*release)(Record**);
    ~Released()
    {
        if (record)
            release(&record);
    }
};

// A sentence for a toolkit error met while writing, in place of its code name.
const char* WriteFailureText(int32_t code)
{
    // Several codes share a sentence where the user could not act on the difference; a code not
    // listed gets the general one.
    switch (code) {
    case kTk3dsErrNoMem:
        return "Not enough memory to build the 3DS file";
    case kTk3dsErrOpeningFile:
    case kTk3dsErrNoSuchFile:
    case kTk3dsErrTooManyFiles:
        return "Could not create the 3DS file";
    case kTk3dsErrClosingFile:
    case kTk3dsErrWritingFile:
        return "Writing the 3DS file failed";
    case kTk3dsErrStringTooLong:
        return "A name in the scene is longer than a 3DS file holds";
    default:
        return "The scene could not be converted to the 3DS layout";
    }
}

} // namespace vyk_3ds_writer_detail

Vyk3dsWriter::Vyk3dsWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykFileWriter(manager, writerId, status)
{
    mContext.manager = manager;
}

// Export and Fail release the database on their own ways out; this covers one that is still held
// when the writer goes.
Vyk3dsWriter::~Vyk3dsWriter()
{
    if (mContext.db)
        ReleaseDatabase3ds(&mContext.db);
}

VykFileWriter* Vyk3dsWriter::Create(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<Vyk3dsWriter>(manager, exporter, writerId);
}

void* Vyk3dsWriter::Info(int request, int)
{
    using namespace vyk_3ds_writer_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

// Only remembers the name. The file is opened in StoreDatabase, once the whole scene has been
// converted, so a scene that fails to convert leaves an existing file as it was. A null name is
// refused and keeps the name given before.
bool Vyk3dsWriter::FileCreate(const char* name)
{
    if (!name)
        return false;
    mFileName = name;
    return true;
}

// Saves the name of the scene and its objects, then renames for the export. The list holds plain
// pointers, so the objects must live until PostprocessScene has run.
bool Vyk3dsWriter::PreprocessScene(VykScene& scene)
{
    // The names must be saved before the first SetName below, or the changed ones would be put
    // back.
    mSavedNames.clear();
    mSavedNames.emplace_back(&scene, VykString(scene.GetName()));
    const int count = scene.GetRootProperty().GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (VykObject* object = scene.GetRootProperty().GetSrcObject(i))
            mSavedNames.emplace_back(object, VykString(object->GetName()));
    // A dummy read from a 3DS file whose instance name another node had is
    // named "$$$DUMMY.instance": it is written under its instance name again,
    // or each round trip would stack another prefix on the name.
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const size_t prefix = std::strlen(vyk_3ds_writer_detail::kDummyPrefix);
    for (int i = 0; i < scene.GetRootProperty().GetSrcObjectCountByCriteria(nodes); ++i) {
        VykObject* node = scene.GetRootProperty().GetSrcObjectByCriteria(nodes, i);
        // A name that is the prefix alone is left as it is, since nothing would remain of it:
        // "$$$DUMMY.Box" becomes "Box", "$$$DUMMY." stays. The VykString holds a copy of the rest,
        // because the pointer may lead into the very name that SetName replaces.
        const char* name = node->GetName();
        if (vyk_3ds_writer_detail::StartsWith(name, vyk_3ds_writer_detail::kDummyPrefix) && name[prefix])
            node->SetName(VykString(name + prefix).Buffer());
    }
    // The renamer runs after the prefixes are gone, as taking them off can give two nodes the same
    // name.
    VykSceneRenamer(&scene).RenameScene(3);
    return true;
}

// Undoes the renaming of PreprocessScene and of CutNames, which works on the same objects. Names
// that did not change are not set again.
bool Vyk3dsWriter::PostprocessScene(VykScene&)
{
    for (auto& [object, name] : mSavedNames)
        if (std::strcmp(object->GetName(), name.Buffer()) != 0)
            object->SetName(name.Buffer());
    mSavedNames.clear();
    return false;
}

// Returns true only when the file was stored. The scene is changed while this runs, and its names
// are restored after success, failure and cancelling alike.
bool Vyk3dsWriter::Write(VykDocument* document)
{
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Invalid document handle");
        return false;
    }
    // The class test is what makes the static_cast below valid.
    if (!document->GetClassId().Is(VykScene::ClassId)) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Document not supported");
        return false;
    }
    VykScene& scene = *static_cast<VykScene*>(document);
    PreprocessScene(scene);
    bool written = false;
    // Standard exceptions are stopped here so that control still reaches PostprocessScene;
    // otherwise the scene would keep its cut names.
    try {
        written = Export(scene);
    } catch (const std::bad_alloc&) {
        // Fail comes first because it may set the status from a pending toolkit error; the
        // sentence set after it is the one that stays.
        Fail();
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", vyk_3ds_writer_detail::WriteFailureText(kTk3dsErrNoMem));
    } catch (const std::exception& error) {
        Fail();
        if (mStatus)
            mStatus->SetCodeMessage(1, "The 3DS file could not be written (%s)", error.what());
    }
    PostprocessScene(scene);
    return written;
}

// Fills the context's options, which the walk and the mesh, material and motion helpers go by.
bool Vyk3dsWriter::ReadOptions()
{
    using namespace vyk_3ds_writer_detail;
    // An option counts as on when there are no settings, and true is also the default handed to
    // GetBool.
    const auto read = [&](const char* name) {
        const std::string path = std::string(kOptionGroup) + name;
        return mSettings ? mSettings->GetBool(path.c_str(), true) : true;
    };
    // The include options of every export and the writer's own switches
    // must both let a part in.
    const VykExportIncludes includes = VykExportIncludes::Read(mSettings);
    Vyk3dsExportOptions& options = mContext.options;
    options.texture = read("Texture");
    options.material = read("Material");
    options.animation = read("Animation") && includes.animation;
    options.mesh = read("Mesh");
    options.light = read("Light") && includes.lights;
    options.camera = read("Camera") && includes.cameras;
    options.ambientLight = read("AmbientLight");
    options.referenceNode = read("ReferenceNode");
    options.rescaling = read("Rescaling");
    options.texUVsByPolygon = read("TexuvbyPoly");
    // This is only the starting value: a reference node met during the walk replaces it in
    // WriteDummy.
    mMasterScale = options.rescaling ? kInchesPerCentimetre : 1.0;
    return true;
}

// Shortens node and material names in the scene itself to the lengths the format allows. Nodes and
// materials have a cutter each, so a node and a material do not compete for the same short name.
// Both cutters must have been reset for this export, and the walk must not have begun, as the
// records take their names from the scene.
void Vyk3dsWriter::CutNames(VykScene& scene)
{
    const VykProperty root = scene.GetRootProperty();
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(nodes); ++i) {
        VykObject* node = root.GetSrcObjectByCriteria(nodes, i);
        node->SetName(
            mContext.names.Fit(node->GetName(), Vyk3dsNameCutter::kObjectNameLimit, mManager, "node").Buffer());
    }
    const VykCriteria materials = VykCriteria::ObjectType(VykSurfaceMaterial::ClassId);
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(materials); ++i) {
        VykObject* material = root.GetSrcObjectByCriteria(materials, i);
        material->SetName(mContext.materialNames
                              .Fit(material->GetName(), Vyk3dsNameCutter::kMaterialNameLimit, mManager, "material")
                              .Buffer());
    }
}

// The common way out after a failure, used by Export and by the handlers in Write. It may be
// called when no database was made. The error code must be read before the stack is reset, which
// loses it.
void Vyk3dsWriter::Fail()
{
    // The toolkit's text goes to the status; the error stack is cleared so
    // that the releases below and later toolkit users run.
    const int32_t code = LastError3ds();
    ResetErrors3ds();
    if (mContext.db)
        ReleaseDatabase3ds(&mContext.db);
    // With no pending code the status is left alone. That keeps a message StoreDatabase has
    // already set, and a cancelled export adds no error text.
    if (mStatus && code != kTk3dsNoErrors)
        mStatus->SetCodeMessage(1, "%s", vyk_3ds_writer_detail::WriteFailureText(code));
}

// Builds the whole database and stores it. Each failing return goes through Fail first, so no
// database outlives a failed export.
bool Vyk3dsWriter::Export(VykScene& scene)
{
    using namespace vyk_3ds_writer_detail;
    // An error left by an earlier toolkit user would be taken for one of this export at the first
    // ErrorPending3ds test.
    ResetErrors3ds();
    VykStatus* previousSink = GetStatusSink3ds();
    SetStatusSink3ds(nullptr);
    // The destructor puts the former sink back on each return and also when an exception passes
    // through.
    struct SinkRestore
    {
        VykStatus* sink;
        ~SinkRestore() { SetStatusSink3ds(sink); }
    } restoreSink{previousSink};

    // A writer may export more than once: what the last export kept per node or name must go, as
    // its node pointers may no longer be valid.
    mContext.scene = &scene;
    mContext.folder = VykPathUtils::GetFolderName(mFileName.Buffer());
    mContext.names.Reset();
    mContext.keyframerNodes.clear();
    mContext.referenceOf.clear();
    mContext.shortNames.clear();
    mContext.givenShortNames.clear();
    mContext.defaultMaterialName.clear();
    mContext.materialNames.Reset();
    mContext.materialRecordNames.clear();
    mContext.ownNameHolders.clear();

    // The exported animation: the active stack, else the first one, and its first layer.
    VykAnimStack* stack = scene.FindAnimStack(scene.ActiveAnimStackName.GetString().Buffer());
    if (!stack)
        stack = static_cast<VykAnimStack*>(
            scene.GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), 0));
    mContext.stack = stack;
    // A stack without layers, or no stack at all, gives a null layer.
    mContext.layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;

    ReadOptions();
    // The database and the settings record are both tested below, before anything is put into them
    // from the scene.
    InitDatabase3ds(&mContext.db);
    if (mContext.db)
        NewDatabase3ds(mContext.db, kTk3dsMeshFile);
    Released<Tk3dsMeshSettings> settings{nullptr, &ReleaseMeshSet3ds};
    InitMeshSet3ds(&settings.record);
    if (ErrorPending3ds() || !mContext.db || !settings.record) {
        Fail();
        return false;
    }
    CutNames(scene);
    mContext.animate = mContext.options.animation;
    // Static records are evaluated at this time: at zero when animation is written, so that they
    // agree with the start of the tracks, and at the infinite time otherwise.
    mContext.referenceTime = mContext.animate ? VykTime(0) : VykTime(VykTime::kInfinite);
    VykTimeSpan span;
    mContext.keySpans.Gather(scene.GetRootNode(), stack);
    // A scene without keys, or whose keys all lie at one moment, has no length of its own and gets
    // the time of frame 100 as its end.
    const bool animated = scene.GetRootNode() && mContext.keySpans.Get(scene.GetRootNode(), span);
    mAnimationStop = animated && span.GetStop() != span.GetStart() ? span.GetStop() : Vyk3dsFrameTime(100);

    // Gathered ahead of the walk and cleared right after it, so the values only serve while the
    // scene holds still.
    mContext.globals.Gather(mContext, scene.GetRootNode());
    // One unit for each node, matching the step of 1.0 that Walk takes per node.
    mProgress.Begin(static_cast<double>(scene.GetNodeCount()));
    if (scene.GetRootNode())
        Walk(scene.GetRootNode());
    mContext.globals.Clear();
    // Every mesh object is stored: their working arrays are let go.
    mContext.meshScratch = {};
    // A cancelled walk returns early without a toolkit error, so cancelling has to be tested by
    // itself, here and below.
    if (!mProgress.IsCancelled())
        Vyk3dsWriteUnusedMaterials(mContext);
    if (ErrorPending3ds() || mProgress.IsCancelled()) {
        Fail();
        return false;
    }

    Tk3dsMeshSettings& values = *settings.record;
    const VykColor ambient = mContext.options.ambientLight ? scene.GetGlobalSettings()->GetAmbientColor()
                                                           : VykColor(0, 0, 0);
    values.ambientLight[0] = static_cast<float>(ambient.GetRed());
    values.ambientLight[1] = static_cast<float>(ambient.GetGreen());
    values.ambientLight[2] = static_cast<float>(ambient.GetBlue());
    // The settings are filled after the walk because a reference node may have changed
    // mMasterScale: a local X scale of 2 gives 2 * 0.393700787 = 0.787401574. That happens with
    // rescaling off as well, hence the second test of the option here.
    values.masterScale = static_cast<float>(mContext.options.rescaling ? mMasterScale : 1.0);
    values.shadowMapSize = 500;
    values.rayBias = 3.0f;
    values.shadowFilter = 3.0f;
    PutMeshSet3ds(mContext.db, &values);

    // The keyframer's length counts frames at 30 fps, as its tracks do.
    Released<Tk3dsKeyframerSettings> keyframer{nullptr, &FreeKeyframerSettings3ds};
    InitKeyframerSettings3ds(&keyframer.record);
    if (keyframer.record) {
        // The frame count is 64 bits wide and the record's field 32, so the value is held between
        // 0 and INT32_MAX before the cast.
        const int64_t frames = mAnimationStop.GetFrameCount(VykTimeMode::Frames30);
        keyframer.record->animationLength = frames < 0 ? 0 : frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
        PutKeyframerSettings3ds(mContext.db, keyframer.record);
    }
    // The file is not opened while an error is pending; StoreDatabase runs only when the database
    // is complete.
    if (ErrorPending3ds() || !StoreDatabase()) {
        Fail();
        return false;
    }
    ReleaseDatabase3ds(&mContext.db);
    return true;
}

// Writes the finished database to the target and reports why when that fails. The causes have to
// be collected before the error stack is reset and the file closed, since both steps lose them. On
// failure it either sets the status itself or leaves a toolkit error for Fail to put into words.
bool Vyk3dsWriter::StoreDatabase()
{
    // The write unit replaces the target only once the file is complete.
    VykWriteUnit unit;
    const std::string target = mFileName.Buffer();
    Tk3dsFile* file = OpenFile3ds(target.c_str(), "wb");
    if (file && !ErrorPending3ds())
        WriteDatabase3ds(file, mContext.db);
    // Taken now because the reset below would make a failed write look like a good one.
    const bool written = file && !ErrorPending3ds();
    const int32_t code = written ? kTk3dsNoErrors : LastError3ds();
    // A file that did not open stays in the toolkit's table, with the cause.
    Tk3dsFile* refused = file ? nullptr : FindOpenFile3ds(target.c_str());
    // Read before CloseFile3ds, after which the refused file's stream can no longer be asked.
    const int openError = refused && refused->stream ? refused->stream->GetOpenError() : 0;
    // Closing needs a clear error stack; the refused file is closed as well.
    ResetErrors3ds();
    CloseFile3ds(file ? file : refused);
    // Closing can fail too, for instance when the last bytes do not reach the disk, so it counts
    // towards success like the writing.
    const bool closed = !ErrorPending3ds();
    if (unit.Finish(written && closed))
        return true;
    ResetErrors3ds();
    // The status names the file and the system's cause; a failure of the
    // toolkit's own stays its error.
    VykStatus local;
    VykStatus& status = mStatus ? *mStatus : local;
    // The most exact cause wins: the system's open error, then what the write unit has to report,
    // then the toolkit's code.
    if (openError != 0) {
        VykFailOpenForWrite(mManager, &status, target.c_str(), openError);
    } else if (unit.ReportFailure(status, 1)) {
        VykPostStatusError(mManager, status);
    } else {
        // Without a code, a file that was written but not completed counts as a writing error, and
        // one that was never written as an opening error. Fail reads the raised code next and
        // turns it into the status text.
        RaiseError3ds(code != kTk3dsNoErrors ? code : written ? kTk3dsErrWritingFile : kTk3dsErrOpeningFile);
    }
    return false;
}

void Vyk3dsWriter::Walk(VykNode* root)
{
    // Depth first, parents before children in their order, on a list of
    // nodes to visit rather than the call stack: a chain of any depth is walked.
    // Objects and keyframer nodes written are kept as their bytes (names are
    // never put twice: the name cutter keeps them apart).
    std::vector<VykNode*> pending{root};
    int sinceFinish = 0;
    while (!pending.empty()) {
        // The 65th entry taken from the list triggers the move before it is handled and then
        // counts as the first of the next 64.
        if (++sinceFinish > vyk_3ds_writer_detail::kNodesPerFinish) {
            FinishNamedObjects3ds(mContext.db);
            FinishKeyframerNodes3ds(mContext.db);
            sinceFinish = 1;
        }
        VykNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        // Only stops the walk; Export tests the error stack and the cancel flag again to tell why.
        if (ErrorPending3ds() || !mProgress.Step(1.0, node->GetName()))
            return;
        // Finds the nearest reference node above this one from the parent's answer alone, which is
        // there because parents are visited first. With a reference node R over A over B, A gets R
        // as its parent and B copies R from A's entry. A node with none above it gets null.
        VykNode* parent = node->GetParent();
        const auto above = parent ? mContext.referenceOf.find(parent) : mContext.referenceOf.end();
        mContext.referenceOf[node] = parent && Vyk3dsIsReferenceNode(parent) ? parent
                                     : above != mContext.referenceOf.end() ? above->second
                                                                            : nullptr;
        VykNodeAttribute* attribute = node->GetNodeAttribute();
        // A node without an attribute takes -1, which matches no case and so leads to the dummy.
        const int type = attribute ? attribute->GetAttributeType() : -1;
        switch (static_cast<VykAttributeType>(type)) {
        case VykAttributeType::Mesh:
        case VykAttributeType::Nurbs:
        case VykAttributeType::Patch:
            if (mContext.options.mesh)
                WriteMeshNode(node, type);
            break;
        case VykAttributeType::Light:
            if (mContext.options.light)
                WriteLight(node);
            else
                LeaveOutAttribute(node);
            break;
        case VykAttributeType::Camera:
            if (mContext.options.camera)
                WriteCamera(node);
            else
                LeaveOutAttribute(node);
            break;
        default:
            WriteDummy(node);
            break;
        }
        // The list is taken from its end, so children go on in reverse: C, B, A are pushed and A
        // is visited first.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

// Writes the mesh objects of a node and a keyframer node for each. A tessellated copy belongs to
// this method and is destroyed on each way out, while a mesh attribute belongs to the scene and is
// left alone.
void Vyk3dsWriter::WriteMeshNode(VykNode* node, int type)
{
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    VykMesh* mesh = nullptr;
    VykMesh* tessellated = nullptr;
    bool textures = mContext.options.texture;
    if (type == static_cast<int>(VykAttributeType::Mesh)) {
        mesh = static_cast<VykMesh*>(attribute);
    } else {
        // NURBS and patches are written as tessellated copies, without UVs.
        textures = false;
        VykGeometryConverter converter(mManager);
        tessellated = type == static_cast<int>(VykAttributeType::Nurbs)
                          ? converter.TessellateNurbs(static_cast<VykNurbs*>(attribute))
                          : converter.TessellatePatch(static_cast<VykPatch*>(attribute));
        mesh = tessellated;
    }
    // The placement comes first, as the mesh matrix below is its frame, mirrored on X when the
    // placement says so.
    Vyk3dsKeyframerNode entry = Vyk3dsPlaceNode(mContext, node, Vyk3dsFrameKind::Full);
    // The points go where the scene draws them, the geometric transform
    // included; the mesh matrix is the keyframer's placement of the node.
    const Vyk3dsNodeTransform transform{Vyk3dsFileWorld(mContext, node, mContext.referenceTime) *
                                            vyk_3ds_writer_detail::GeometricOf(node),
                                        entry.mirrored ? Vyk3dsMirroredOnX(entry.frame) : entry.frame};
    std::vector<std::string> names;
    // Catches everything only to destroy the copy; the exception goes on to Write, which reports
    // it.
    try {
        names = Vyk3dsWriteMeshObjects(mContext, node, mesh, transform, textures);
    } catch (...) {
        if (tessellated)
            tessellated->Destroy();
        throw;
    }
    if (tessellated)
        tessellated->Destroy();
    if (ErrorPending3ds())
        return;
    Tk3dsMeshMotion* motion = Vyk3dsBuildObjectMotion(mContext, entry);
    if (!motion)
        return;
    // The list is never empty from here on, which the loop and names.front() below count on.
    if (names.empty())
        names.emplace_back(motion->name);
    // Every part moves with the node; the first keeps the node's name.
    for (const std::string& name : names) {
        // One motion record serves all parts, with only its name changed between the calls.
        vyk_3ds_writer_detail::CopyName(motion->name, sizeof motion->name, name.c_str());
        AddMeshMotion3ds(mContext.db, motion);
    }
    entry.name = names.front();
    // Entered under the node only now that its name is final. The entry is moved from and must not
    // be used afterwards.
    mContext.keyframerNodes[node] = std::move(entry);
    FreeMeshMotion3ds(&motion);
}

// Light types 0 and 2 become an omni light and a spotlight; the others are replaced by a dummy and
// a warning.
void Vyk3dsWriter::WriteLight(VykNode* node)
{
    using namespace vyk_3ds_writer_detail;
    auto* light = static_cast<VykLight*>(node->GetNodeAttribute());
    const int32_t kind = light->LightType.GetInt();
    if (kind != 0 && kind != 2) {
        // The node stays, as a dummy, so that its children keep their place.
        static constexpr const char* kKinds[] = {"point", "directional", "spot", "area", "volume"};
        // A type outside the table reads as "3DS has no such light", while type 1 reads as "no
        // directional light".
        const std::string type = kind > 0 && kind < 5 ? kKinds[kind] : "such";
        PostWarning(mManager, "3DS has no " + type + " light: the light of node \"" + node->GetName() +
                                  "\" is not written, the node is written as a dummy.\n");
        WriteDummy(node);
        return;
    }
    const bool spot = kind == 2;
    Tk3dsLight* record = nullptr;
    if (spot)
        InitSpotlight3ds(&record);
    else
        InitLight3ds(&record);
    if (!record)
        return;
    Vyk3dsKeyframerNode entry = Vyk3dsPlaceNode(mContext, node, Vyk3dsFrameKind::TranslationOnly);
    CopyName(record->name, sizeof record->name, node->GetName());
    record->position = FilePoint(Vyk3dsFileWorld(mContext, node, mContext.referenceTime).GetT());
    const VykProperty colorProperty = light->FindProperty("Color");
    // A light without a colour property is written white.
    const VykDouble3 color = colorProperty.IsValid() ? colorProperty.GetDouble3() : VykDouble3(1, 1, 1);
    for (int i = 0; i < 3; ++i)
        record->color[i] = static_cast<float>(color[i]);
    // Intensity is a percentage in the scene and a factor in the file: 100 becomes 1.0, 50 becomes
    // 0.5.
    record->multiplier = static_cast<float>(light->Intensity.GetDouble() / 100.0);
    if (spot && record->spot)
        record->spot->hotspot = static_cast<float>(light->OuterAngle.GetDouble());
    PutLight3ds(mContext.db, record);
    ReleaseLight3ds(&record);
    if (ErrorPending3ds())
        return;
    if (spot) {
        Tk3dsSpotMotion* motion = Vyk3dsBuildSpotMotion(mContext, entry);
        if (motion)
            AddSpotMotion3ds(mContext.db, motion);
        FreeSpotMotion3ds(&motion);
    } else {
        Tk3dsOmniMotion* motion = Vyk3dsBuildOmniMotion(mContext, entry);
        if (motion)
            AddOmniMotion3ds(mContext.db, motion);
        FreeOmniMotion3ds(&motion);
    }
    // Cut to the same limit as in CutNames, so the entry carries the name the record was given.
    entry.name = std::string(node->GetName()).substr(0, Vyk3dsNameCutter::kObjectNameLimit);
    mContext.keyframerNodes[node] = std::move(entry);
}

void Vyk3dsWriter::WriteCamera(VykNode* node)
{
    using namespace vyk_3ds_writer_detail;
    auto* camera = static_cast<VykCamera*>(node->GetNodeAttribute());
    Tk3dsCamera* record = nullptr;
    InitCamera3ds(&record);
    if (!record)
        return;
    Vyk3dsKeyframerNode entry = Vyk3dsPlaceNode(mContext, node, Vyk3dsFrameKind::TranslationOnly);
    const VykTime& time = mContext.referenceTime;
    CopyName(record->name, sizeof record->name, node->GetName());
    record->position = FilePoint(Vyk3dsFileWorld(mContext, node, time).GetT());
    // Without a target node the record keeps the target that InitCamera3ds gave it.
    if (VykNode* target = node->GetTarget())
        record->target = FilePoint(Vyk3dsFileWorld(mContext, target, time).GetT());
    // The static record holds what the keyframer's first keys hold: a reader
    // of the records alone sees the same lens.
    record->fov = static_cast<float>(Vyk3dsCameraFieldOfView(mContext, camera, time));
    record->nearRange = static_cast<float>(camera->GetNearPlane());
    record->farRange = static_cast<float>(camera->GetFarPlane());
    // The background is put into the database rather than the camera's record, so each camera
    // written puts its own colour there, in walk order.
    Tk3dsBackground* background = nullptr;
    InitBackground3ds(&background);
    if (background) {
        const VykDouble3 color = camera->BackgroundColor.GetDouble3();
        for (int i = 0; i < 3; ++i)
            background->solidColor[i] = static_cast<float>(color[i]);
        PutBackground3ds(mContext.db, background);
        ReleaseBackground3ds(&background);
    }
    PutCamera3ds(mContext.db, record);
    ReleaseCamera3ds(&record);
    if (ErrorPending3ds())
        return;
    Tk3dsCameraMotion* motion = Vyk3dsBuildCameraMotion(mContext, entry);
    if (motion)
        AddCameraMotion3ds(mContext.db, motion);
    FreeCameraMotion3ds(&motion);
    entry.name = std::string(node->GetName()).substr(0, Vyk3dsNameCutter::kObjectNameLimit);
    mContext.keyframerNodes[node] = std::move(entry);
}

// A node whose light or camera is switched off is dropped when it is a leaf; with children it
// stays as a dummy, so that they keep a parent to hang from.
void Vyk3dsWriter::LeaveOutAttribute(VykNode* node)
{
    if (node->GetChildCount() > 0)
        WriteDummy(node);
}

// Writes a node without geometry as a dummy keyframer node. A reference node only leaves its scale
// and placement behind, and a root without the reference option or a look-at target is skipped
// entirely.
void Vyk3dsWriter::WriteDummy(VykNode* node)
{
    using namespace vyk_3ds_writer_detail;
    if (Vyk3dsIsReferenceNode(node)) {
        mMasterScale = node->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3()[0] * kInchesPerCentimetre;
        // The reference node is not written: its children hang from its
        // parent and are held in its space.
        mContext.keyframerNodes[node] = Vyk3dsPlaceNode(mContext, node, Vyk3dsFrameKind::Identity);
        return;
    }
    if (!node->GetParent() && !mContext.options.referenceNode)
        return;
    // A node connected to another object's "LookAtProperty" is a target; it gets neither a dummy
    // nor a placement entry.
    const VykProperty self = node->GetRootProperty();
    for (int i = 0; i < self.GetDstPropertyCount(); ++i)
        if (std::strcmp(self.GetDstProperty(i).GetName(), "LookAtProperty") == 0)
            return;
    Vyk3dsKeyframerNode entry = Vyk3dsPlaceNode(mContext, node, Vyk3dsFrameKind::Full);
    Tk3dsMeshMotion* motion = Vyk3dsBuildObjectMotion(mContext, entry);
    if (!motion)
        return;
    // Each dummy has the same object name, and the node's own name goes into the instance name to
    // tell them apart.
    CopyName(motion->name, sizeof motion->name, "$$$DUMMY");
    CopyName(motion->instanceName, sizeof motion->instanceName, node->GetName());
    // The bounds are a cube of edge 1 centred on the pivot, as a dummy has no points to measure.
    motion->boundMin = {-0.5f, -0.5f, -0.5f};
    motion->boundMax = {0.5f, 0.5f, 0.5f};
    AddMeshMotion3ds(mContext.db, motion);
    // Built from the instance name as the record holds it, cut to its field, and before the record
    // is freed. A node "Arm" is entered as "$$$DUMMY.Arm", the form whose prefix PreprocessScene
    // takes off.
    entry.name = kDummyPrefix + std::string(motion->instanceName);
    mContext.keyframerNodes[node] = std::move(entry);
    FreeMeshMotion3ds(&motion);
}
