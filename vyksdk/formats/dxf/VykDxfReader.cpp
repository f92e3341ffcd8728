/*
 * Drives the reading of one drawing: loads the file's text, walks its sections, and then keeps the
 * nodes made or undoes them. Data comes through a single cursor, mPairs: TABLES fills the layer
 * colours, BLOCKS is only marked by its position, and ENTITIES hands over to the entity readers,
 * which jump to a block with FindBlock and ReadBlockBasePoint. Since they share that cursor, a
 * method that moves it must leave it where its caller expects it. The lookup tables serve one
 * read, so ClearTables has to run before the first section.
 */
#include "vyksdk/formats/dxf/VykDxfReader.h"

#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/dxf/VykDxfColors.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <algorithm>
#include <cstdlib>

namespace vyk_dxf_reader_detail {

const char* const kExtensions[] = {"dxf", nullptr};
const char* const kDescriptions[] = {"Draftix DXF (*.dxf)", nullptr};

} // namespace vyk_dxf_reader_detail

VykDxfReader::VykDxfReader(VykManager* manager, int readerId, VykStatus* status)
    : VykSingleFileReader(manager, readerId, status, true)
{
}

int32_t VykDxfReader::ScanInt() const
{
    int32_t value = 0;
    mPairs.ScanInt(value);
    return value;
}

double VykDxfReader::ScanDouble() const
{
    double value = 0.0;
    mPairs.ScanDouble(value);
    return value;
}

// Setting mNamed tells CreateLayerNode that names have been given, so that layer nodes then go
// through mNames too instead of taking the layer's name as it is.
VykString VykDxfReader::UniqueName(const char* name)
{
    VykNameRecord record(name);
    mNames.Process(record);
    mNamed = true;
    return VykString(record.GetCurrentName());
}

void VykDxfReader::ClearTables()
{
    mMaterialCounter = 0;
    mBlocksPosition = 0;
    mNames.Reset();
    mNamed = false;
    mLayers.clear();
    std::fill(std::begin(mMaterials), std::end(mMaterials), nullptr);
    mBlockStarts.clear();
    mOpenBlocks.clear();
    mExpansions = 0;
    mFilePosition = 0;
    mExpandedBytes = 0;
    mBlockCounted = 0;
    mExpansionBytes.clear();
    mLayerName.clear();
}

VykSurfaceLambert* VykDxfReader::MaterialOf(int32_t color)
{
    // The cache has 256 slots: a negative colour or one past 255 gets no material instead of an
    // index outside the array.
    if (color < 0 || color > 255)
        return nullptr;
    // A reference to the slot, so that a created material is kept for the next entity of this
    // colour. If creation fails the slot stays null and the next call tries again.
    VykSurfaceLambert*& material = mMaterials[color];
    if (!material) {
        VykString name("Material");
        name += mMaterialCounter++;
        material = VykSurfaceLambert::Create(mScene, name.Buffer());
        if (material) {
            double rgb[3] = {0.0, 0.0, 0.0};
            VykDxfColorIndexToRgb(color, rgb);
            material->DiffuseColor.Set(VykDouble3(rgb[0], rgb[1], rgb[2]));
        }
    }
    return material;
}

int32_t VykDxfReader::LayerColor(const std::string& layer) const
{
    const auto found = mLayers.find(layer);
    // The table keeps a negative number for a layer that is off, so -5 is answered as 5.
    return found != mLayers.end() ? VykDxfAbsColor(found->second.color) : 0;
}

bool VykDxfReader::Read(VykDocument* document)
{
    VykScene* scene = SceneToRead(document);
    if (!scene)
        return false;
    mScene = scene;
    // A refused file takes away what it made.
    VykReadRollback rollback(mScene);
    ClearTables();
    mPassedOver.Clear();
    mDerivation = mSettings ? mSettings->GetEnum("Import|AdvOptGrp|Dxf|ObjectDerivation", 0) : 0;
    mWeldVertices = mSettings ? mSettings->GetBool("Import|AdvOptGrp|Dxf|WeldVertices", true) : true;
    mReferenceNode = mSettings ? mSettings->GetBool("Import|AdvOptGrp|Dxf|ReferenceNode", true) : true;

    // The whole file in memory: block look-ups go back and forth in it.
    std::string bytes;
    mFile->Seek(0, 0);
    const int64_t size = mFile->GetSize();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        // The second resize drops the tail that a short read leaves unfilled, so the pair reader
        // does not see padding zeros.
        bytes.resize(mFile->Read(bytes.data(), bytes.size()));
    }
    mPairs.Reset(std::move(bytes));
    mProgress.Begin(static_cast<double>(std::max<int64_t>(size, 0)));

    // The points are stored in the scene's Y-up axes already: the reference
    // node adds no turn of its own.
    VykNode* parent = mScene->GetRootNode();
    if (mReferenceNode) {
        VykNode* root = VykNode::Create(mScene, "Vyk_Root");
        if (root) {
            parent->AddChild(root);
            parent = root;
        }
    }
    // A cancel that came too late to stop the reading still refuses it.
    const bool read = ScanSections(parent) && !mProgress.IsCancelled();
    mPairs.Reset(std::string());
    // The general message fills in only when no more exact status was set, and a cancelled run
    // does not get it.
    if (!read && mStatus && mStatus->GetCode() == 0 && !mProgress.IsCancelled())
        mStatus->SetCodeMessage(1, "File is corrupted (or invalid)");
    if (!read) {
        rollback.Undo();
        // The material cache would name destroyed materials.
        ClearTables();
    }
    // What the scene lacks of a drawing read is named, kind by kind.
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (read && log && !mPassedOver.IsEmpty())
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(mPassedOver.Notice().c_str()));
    return read;
}

// Succeeds at an EOF marker even when no ENTITIES section was met, and fails when the data runs
// out before either. The walk ends with the first ENTITIES section, so layer colours come only
// from TABLES sections that precede it.
bool VykDxfReader::ScanSections(VykNode* parent)
{
    while (NextPair()) {
        if (mPairs.Value() == "EOF")
            return true;
        if (!mPairs.Is(0, "SECTION"))
            continue;
        if (!NextPair())
            return false;
        if (mPairs.Code() != 2)
            continue;
        const std::string_view name = mPairs.Value();
        if (name == "TABLES") {
            ReadTables();
        } else if (name == "BLOCKS") {
            // Only the place just after the section's name is kept. The loop then runs past the
            // blocks without interpreting them, and FindBlock returns here when an INSERT asks for
            // one.
            mBlocksPosition = mPairs.Tell();
        } else if (name == "ENTITIES") {
            BeginEntityProgress(mPairs.Tell());
            if (!ReadEntities(parent))
                return false;
            if (!FindEndMarker())
                ReportEndsEarly();
            return true;
        }
    }
    return false;
}

bool VykDxfReader::ReadEntities(VykNode* parent)
{
    switch (mDerivation) {
    case 0:
        return ReadEntitiesByLayer(parent);
    case 1:
        return ReadEntitiesByEntity(parent);
    // The whole section is read as if it were one block named ENTITIES with a neutral placement.
    // The last argument makes its INSERTs siblings of that node instead of children.
    case 2: {
        const double origin[3] = {0.0, 0.0, 0.0};
        return ReadBlockEntities(parent, VykString("ENTITIES"), VykDxfInsertTransform(), origin, true);
    }
    // Another option value fails the read as a whole; there is no fallback derivation.
    default:
        return false;
    }
}

bool VykDxfReader::FindEndMarker()
{
    while (NextPair())
        if (mPairs.Value() == "EOF")
            return true;
    // The marker's line may lack only its line end.
    return mPairs.Value() == "EOF";
}

void VykDxfReader::ReportEndsEarly()
{
    VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr;
    if (!log)
        return;
    VykString text("Warning: The drawing ends before its EOF marker (the file may be cut short); only what precedes "
                   "the end was read: ");
    text += mFileName;
    log->AddDetail(VykIssueLog::eReadingOrWriting, text);
}

bool VykDxfReader::ReadTables()
{
    // The name and colour carry over between LAYER entries: an entry without
    // code 62 takes the colour of the one before it.
    std::string name;
    int32_t color = 0;
    if (!NextPair())
        return false;
    // Each pass examines the pair at hand, so a branch that continues must have read a new pair
    // first, or the loop would stand still.
    for (;;) {
        if (mPairs.Code() != 0) {
            if (!NextPair())
                return false;
            continue;
        }
        if (mPairs.Value() == "ENDSEC")
            return true;
        if (mPairs.Value() != "TABLE") {
            if (!NextPair())
                return false;
            continue;
        }
        if (!NextPair())
            return false;
        if (!mPairs.Is(2, "LAYER")) {
            while (!mPairs.Is(0, "ENDTAB"))
                if (!NextPair())
                    return false;
            if (!NextPair())
                return false;
            continue;
        }
        // LAYER entries up to ENDTAB.
        if (!NextPair())
            return false;
        for (;;) {
            if (mPairs.Code() != 0) {
                if (!NextPair())
                    return false;
                continue;
            }
            if (mPairs.Value() == "ENDTAB")
                break;
            if (mPairs.Value() != "LAYER") {
                if (!NextPair())
                    return false;
                continue;
            }
            // The entry's pairs run up to the next code 0, which stays at hand for the enclosing
            // loop to tell another LAYER from ENDTAB.
            for (;;) {
                if (!NextPair())
                    return false;
                if (mPairs.Code() == 0)
                    break;
                if (mPairs.Code() == 2)
                    name.assign(mPairs.Value());
                else if (mPairs.Code() == 62)
                    mPairs.ScanInt(color);
            }
            // An entry that comes before the first name is dropped. The colour keeps its sign,
            // because by-layer reading hides the layers with a negative one.
            if (!name.empty())
                mLayers[name].color = color;
        }
        if (!NextPair())
            return false;
    }
}

// Leaves the cursor just after the block's name pair, where ReadBlockBasePoint takes over. The old
// place is not restored, not even on failure: ReadInsert saves its own and seeks back.
bool VykDxfReader::FindBlock(std::string_view name)
{
    // A block found before starts where it did (the file does not change).
    const std::string key(name);
    if (auto found = mBlockStarts.find(key); found != mBlockStarts.end()) {
        mPairs.Seek(found->second);
        return true;
    }
    if (mBlocksPosition > 0) {
        mPairs.Seek(mBlocksPosition);
    } else {
        bool section = false;
        for (;;) {
            if (!NextPair())
                return false;
            // The flag says that the pair before was SECTION, so BLOCKS counts only as the name of
            // a section.
            if (section && mPairs.Is(2, "BLOCKS"))
                break;
            section = mPairs.Is(0, "SECTION");
        }
        mBlocksPosition = mPairs.Tell();
    }
    // The search starts at the head of the section, and the first block bearing the name wins.
    // Only the first code 2 after BLOCK is compared; on a mismatch the scan goes on to the next
    // BLOCK.
    for (;;) {
        if (!NextPair())
            return false;
        if (mPairs.Is(0, "EOF"))
            return false;
        if (!mPairs.Is(0, "BLOCK"))
            continue;
        for (;;) {
            if (!NextPair())
                return false;
            if (mPairs.Code() == 2) {
                if (mPairs.Value() == name) {
                    mBlockStarts.emplace(key, mPairs.Tell());
                    return true;
                }
                break;
            }
            if (mPairs.Code() == 0) {
                if (mPairs.Value() == "ENDSEC")
                    return false;
                break;
            }
        }
    }
}

// Signed and exponent numbers are taken for 10, 20, 30 and 70; other codes
// (names, handles, paths of newer files) are passed over.
bool VykDxfReader::ReadBlockBasePoint(double base[3], int32_t& flags)
{
    // Trails one pair behind the cursor, so that the code 0 pair ending the header can be put
    // back: ReadBlockEntities has to meet it as the block's first entity.
    int64_t position = mPairs.Tell();
    base[0] = base[1] = base[2] = 0.0;
    flags = 0;
    if (!NextPair())
        return false;
    while (mPairs.Code() != 0) {
        switch (mPairs.Code()) {
        case 10:
            mPairs.ScanDouble(base[0]);
            break;
        case 20:
            mPairs.ScanDouble(base[1]);
            break;
        case 30:
            mPairs.ScanDouble(base[2]);
            break;
        case 70:
            mPairs.ScanInt(flags);
            break;
        default:
            break;
        }
        position = mPairs.Tell();
        if (!NextPair())
            return false;
    }
    mPairs.Seek(position);
    return true;
}

void* VykDxfReaderInfo(int request, int)
{
    using namespace vyk_dxf_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateDxfReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykDxfReader>(manager, importer, readerId);
}
