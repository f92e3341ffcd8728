/*
 * Turns an OBJ file into scene nodes in two stages. ParseStatements goes through the file once and
 * gathers vertex data, materials and the faces by group and smoothing value; surfaces become nodes
 * as soon as their block ends. ArrangeForBuild and BuildScene then work on the gathered faces.
 * Group, smoothing, material, texture, curve type and degrees are running state: a statement sets
 * them and later faces or surfaces take them over, so statements have to be handled in file order.
 * A failure in either stage goes through Fail, and Read undoes what was added to the scene.
 */
#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjOptionPaths.h"

#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykReadRollback.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/obj/VykObjText.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vyk_obj_reader_detail {

const char* const kExtensions[] = {"obj", nullptr};
const char* const kDescriptions[] = {"Tessil OBJ (*.obj)", nullptr};

// From this size on a file's arrays start with full blocks.
constexpr int64_t kLargeFileSize = int64_t(16) << 20;

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int CurveTypeOf(const std::string& word)
{
    // The result is the place in this list plus one, so "bspline" gives 3; 0 stands for an unknown
    // type, with which a "surf" statement refuses the file.
    static const char* const kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
    for (int i = 0; i < 5; ++i)
        if (word == kTypes[i])
            return i + 1;
    return 0;
}

} // namespace vyk_obj_reader_detail

bool VykObjNameLess::operator()(const std::string& a, const std::string& b) const
{
    // Compared as unsigned bytes without regard to ASCII case; when one name is the start of the
    // other, the shorter comes first. "Leg" and "LEG" are equal for a map with this order and
    // share one entry.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(VykAsciiLower(a[i]));
        const unsigned char y = static_cast<unsigned char>(VykAsciiLower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

VykObjReader::VykObjReader(VykManager* manager, int readerId, VykStatus* status)
    : VykSingleFileReader(manager, readerId, status, false)
{
}

bool VykObjReader::Fail()
{
    // An error code set earlier is kept, and a cancelled read is not reported as a corrupted file.
    if (mStatus && mStatus->GetCode() == 0 && !mProgress.IsCancelled())
        mStatus->SetCodeMessage(1, "File is corrupted (or invalid)");
    mLibraries.clear();
    mGroups.clear();
    mFaces = {};
    mCorners = {};
    mPoints = {};
    mPolygonSizes = {};
    // The materials found so far are taken away with the refused read.
    mMaterials.clear();
    mMaterialSlots.clear();
    mMaterial = nullptr;
    mTexture = nullptr;
    mCurrentGroup = nullptr;
    mCurrentList = nullptr;
    return false;
}

void VykObjReader::Notice(const std::string& text)
{
    // Without a manager or a notification log the text is dropped; a notice does not stop the
    // read.
    if (VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr)
        log->AddDetail(7, VykString(text.c_str()));
}

void VykObjReader::SetGroupName(std::string_view name)
{
    // The name keeps its case, the key is lower-cased for the lookup: "Left Leg" gives "Left_Leg"
    // and "left_leg". A later "g left leg" has the same key, so its faces join that group under
    // the first spelling.
    mGroupName.assign(name);
    mGroupKey.assign(name);
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ' ')
            mGroupName[i] = '_';
        mGroupKey[i] = VykAsciiLower(mGroupName[i]);
    }
}

bool VykObjReader::Read(VykDocument* document)
{
    VykScene* scene = SceneToRead(document);
    if (!scene)
        return false;
    mScene = scene;
    // A refused file takes away what it made, its materials among them.
    VykReadRollback rollback(mScene);
    // A cancel that came too late to stop the reading still refuses it.
    if (ReadScene() && !mProgress.IsCancelled())
        return true;
    rollback.Undo();
    return false;
}

bool VykObjReader::ReadScene()
{
    mReferenceNode = mSettings ? mSettings->GetBool(kVykImportObjReferenceNode, true) : true;

    // Faces before the first "g" statement go to this group.
    SetGroupName("default");
    mSmoothing = 0;
    mMaterial = nullptr;
    mTexture = nullptr;
    mCurveType = 0;
    mRational = false;
    mDegreeU = 0;
    mDegreeV = 0;
    mCurrentGroup = nullptr;
    mCurrentList = nullptr;
    mMaterialSlots.clear();
    mMaterialSlot = 0;
    mDroppedFaces = 0;
    mCutFaces = 0;
    mBadTexCoordCorners = 0;
    mBadNormalCorners = 0;
    // Asked before parsing, since surfaces are added to the scene while the file is still being
    // read.
    mTexturesToMove = HoldsGeometry(*mScene);
    // Node names are unique within a read, whatever this reader read before.
    mNodeNames.Reset();

    // Indexes in a file name its own data only, whatever this reader read before.
    mVertices = {};
    mTexCoords = {};
    mNormals = {};
    mParameterVertices = {};

    // The arrays of a large file skip the small first blocks.
    const int64_t fileSize = mFile->GetSize();
    // The range is twice the file size: parsing moves through the first half by the bytes
    // consumed, and the second half is for building. With 1000 bytes and 4 groups mBuildStep is
    // 250.
    mProgress.Begin(2.0 * static_cast<double>(std::max<int64_t>(fileSize, 0)));
    mLargeFile = fileSize >= vyk_obj_reader_detail::kLargeFileSize;
    if (mLargeFile) {
        mVertices.StartWithFullBlock();
        mTexCoords.StartWithFullBlock();
        mNormals.StartWithFullBlock();
        mFaces.StartWithFullBlock();
        mCorners.StartWithFullBlock();
    }
    {
        // The reader's block buffer goes before the scene is built.
        VykObjStatementReader input(mFile, fileSize);
        if (!ParseStatements(input))
            return Fail();
    }
    if (mDroppedFaces > 0 || mCutFaces > 0) {
        const VykString file = VykPathUtils::GetFileName(mFileName.Buffer());
        Notice("Faces of \"" + std::string(file.Buffer()) + "\" not imported as written: "
               + std::to_string(mDroppedFaces) + " dropped, " + std::to_string(mCutFaces)
               + " without some of their corners (a vertex index of 0 or naming no vertex read before the face,"
                 " or fewer than three corners)\n");
    }
    if (mBadTexCoordCorners > 0 || mBadNormalCorners > 0) {
        const VykString file = VykPathUtils::GetFileName(mFileName.Buffer());
        Notice("Corners of \"" + std::string(file.Buffer()) + "\" naming data not read before their face: "
               + std::to_string(mBadTexCoordCorners)
               + " with a texture-coordinate index out of range (given the UV of the corner before, (0, 0) for"
                 " the first of a mesh), "
               + std::to_string(mBadNormalCorners)
               + " with a normal index out of range (their groups imported without normals)\n");
    }
    mLibraries.clear();
    mParameterVertices = {};
    ArrangeForBuild();
    mBuildStep = mGroups.empty() ? 0.0 : static_cast<double>(fileSize) / static_cast<double>(mGroups.size());
    // Fail returns false, so a failed build clears the gathered data and sets the status just as a
    // failed parse does.
    return BuildScene() || Fail();
}

bool VykObjReader::ParseStatements(VykObjStatementReader& input)
{
    using namespace vyk_obj_reader_detail;
    // False refuses the whole file: progress that says stop, bad vertex data, "surf" without a
    // known curve type, or a statement that is too long. An unsupported keyword only gives a
    // notice, and "mg", "o", "bmat" and "step" are passed over without one.
    bool have = input.Next();
    while (have) {
        if (!mProgress.ReachPosition(input.Consumed()))
            return false;
        const std::string& keyword = input.Keyword();
        std::string_view line = input.Line();
        // The statements of nearly every line are told apart by their letters.
        const bool vertexData = keyword[0] == 'v'
                                && (keyword.size() == 1
                                    || (keyword.size() == 2
                                        && (keyword[1] == 'n' || keyword[1] == 't' || keyword[1] == 'p')));
        if (keyword[0] == '#') {
        } else if (vertexData) {
            if (!ReadVertexData(keyword, line))
                return false;
        } else if (keyword.size() == 1 && keyword[0] == 'f') {
            ParseFace(line);
        } else if (keyword == "g") {
            // The whole rest of the line is one name: "g arm left" opens the group "arm_left", not
            // two groups. Clearing the list makes the next face look its group up, so a group
            // named again is continued.
            mCurrentList = nullptr;
            SetGroupName(line.empty() ? std::string_view("default") : line);
        } else if (keyword == "s") {
            mCurrentList = nullptr;
            int64_t value = 0;
            // A number or "off" sets the value; another word leaves the last one in force.
            if (VykObjScanInt(line, value)) {
                mSmoothing = ClampToInt(value);
            } else {
                std::vector<std::string_view> words;
                VykObjSplit(line, words);
                if (!words.empty() && words[0].substr(0, VykObjStatementReader::kMaxKeywordLength) == "off")
                    mSmoothing = 0;
            }
        } else if (keyword == "mtllib") {
            mMaterialsActive = true;
            if (!LoadMaterialLibraries(line))
                Notice("Unable to load material library\n");
        } else if (keyword == "usemtl") {
            UseMaterial(line);
        } else if (keyword == "mg" || keyword == "o" || keyword == "bmat" || keyword == "step") {
        } else if (keyword == "cstype") {
            // "rat bspline" sets rational and type 3; "bspline" alone clears rational and sets the
            // same type.
            std::vector<std::string_view> words;
            VykObjSplit(line, words);
            std::string first = words.size() > 0 ? std::string(words[0].substr(0, 20)) : std::string();
            if (first == "rat") {
                mRational = true;
                first = words.size() > 1 ? std::string(words[1].substr(0, 20)) : std::string();
            } else {
                mRational = false;
            }
            mCurveType = CurveTypeOf(first);
        } else if (keyword == "deg") {
            // "deg 3" sets the U degree alone and V keeps its last value; "deg 3 2" sets both.
            int64_t u = 0;
            std::vector<std::string_view> words;
            VykObjSplit(line, words);
            if (words.size() > 0 && VykObjScanInt(words[0], u)) {
                mDegreeU = ClampToInt(u);
                int64_t v = 0;
                if (words.size() > 1 && VykObjScanInt(words[1], v))
                    mDegreeV = ClampToInt(v);
            }
        } else if (keyword == "curv" || keyword == "curv2") {
            // Curves are not imported: the block is skipped up to its "end".
            while ((have = input.Next()) && input.Keyword() != "end") {
            }
            if (!have)
                break;
        } else if (keyword == "surf") {
            if (mCurveType == 0)
                return false;
            VykObjSurface surface;
            surface.curveType = mCurveType;
            surface.rational = mRational;
            surface.degreeU = mDegreeU;
            surface.degreeV = mDegreeV;
            surface.material = mMaterial;
            surface.texture = mTexture;
            ParseSurfaceLine(surface, line);
            while ((have = input.Next()) && input.Keyword() != "end")
                if (input.Keyword() == "parm")
                    ParseParm(surface, input.Line());
            // A block that the end of the file cuts off is built all the same.
            AddSurfaceNode(surface);
            if (!have)
                break;
        } else {
            Notice("Object not supported : " + keyword + "\n");
        }
        have = input.Next();
    }
    // Next also gives up on a statement that is too long; without this test that would pass for
    // the end of the file.
    return !input.IsTooLong();
}

bool VykObjReader::ReadVertexData(const std::string& keyword, std::string_view line)
{
    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    const char kind = keyword.size() == 1 ? 'v' : keyword[1];
    if (kind == 'v') {
        // w only from exactly four numbers: colour lines (x y z r g b) keep w = 1.
        const int n = VykObjScanDoubles(line, values, 5);
        // Three coordinates are required. A shorter line refuses the file; skipping it would shift
        // the index of the vertices after it.
        if (n < 3)
            return false;
        mVertices.emplace_back(values[0], values[1], values[2], n == 4 ? values[3] : 1.0);
    } else if (kind == 'n') {
        if (VykObjScanDoubles(line, values, 3) < 3)
            return false;
        mNormals.emplace_back(values[0], values[1], values[2], 0.0);
    } else if (kind == 't') {
        // A missing second number becomes 0; a third is scanned but not kept.
        const int n = VykObjScanDoubles(line, values, 3);
        if (n < 1)
            return false;
        mTexCoords.emplace_back(values[0], n > 1 ? values[1] : 0.0);
    } else {
        const int n = VykObjScanDoubles(line, values, 3);
        if (n < 1)
            return false;
        mParameterVertices.emplace_back(values[0], n > 1 ? values[1] : 0.0, n > 2 ? values[2] : 1.0, 0.0);
    }
    return true;
}

VykObjCorner VykObjReader::ConvertCorner(const int64_t (&numbers)[3]) const
{
    // The sizes are those of this moment, so an index can only name data that stands before the
    // face in the file. One that names nothing comes back negative, which the callers test.
    VykObjCorner corner;
    corner.v = VykObjConvertIndex(numbers[0], static_cast<int64_t>(mVertices.size()));
    corner.vt = VykObjConvertIndex(numbers[1], static_cast<int64_t>(mTexCoords.size()));
    corner.vn = VykObjConvertIndex(numbers[2], static_cast<int64_t>(mNormals.size()));
    return corner;
}

bool VykObjReader::ParseCorner(std::string_view token, VykObjCorner& corner, unsigned* written) const
{
    // Up to three fields split at '/', each read as "%d" reads it (an empty
    // field or one that does not convert stays 0). Plain digit runs, nearly
    // every field of a real file, are read here directly.
    int64_t numbers[3] = {0, 0, 0};
    // Bit 0, 1 or 2 is set when the vertex, texture or normal field holds any text. "7//3" gives
    // the numbers 7, 0, 3 and the bits 1 + 4 = 5.
    unsigned fields = 0;
    const char* text = token.data();
    const size_t n = token.size();
    size_t i = 0;
    for (int field = 0; field < 3 && i <= n; ++field) {
        // At most 18 digits: the value cannot overflow.
        const size_t limit = n - i > 18 ? i + 18 : n;
        size_t k = i;
        int64_t value = 0;
        for (; k < limit; ++k) {
            const unsigned digit = static_cast<unsigned char>(text[k]) - unsigned('0');
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        // Digits only, or an empty field (which stays 0).
        if (k == n || text[k] == '/') {
            numbers[field] = value;
            if (k > i)
                fields |= 1u << field;
            i = k + 1;
            continue;
        }
        size_t stop = k;
        while (stop < n && text[stop] != '/')
            ++stop;
        if (stop > i)
            fields |= 1u << field;
        // Digits followed by other characters keep the value so far, so "12abc" is 12. A sign, or
        // a run longer than 18 digits, is left to VykObjScanInt.
        if (k > i && (text[k] < '0' || text[k] > '9'))
            numbers[field] = value;
        else if (stop > i)
            VykObjScanInt(token.substr(i, stop - i), numbers[field]);
        i = stop + 1;
    }
    if (written)
        *written = fields;
    if (numbers[0] == 0)
        return false;
    corner = ConvertCorner(numbers);
    return true;
}

void VykObjReader::ParseFace(std::string_view line)
{
    // One pass over the line: every run of non-blank characters is a corner.
    // A corner that does not convert drops the face; one naming no vertex
    // is left out of it. The corners go straight to the corner array (and
    // are taken back if the face is not kept).
    const size_t start = mCorners.size();
    size_t tokens = 0;
    int32_t kept = 0;
    bool dropped = false;
    bool hasNormals = true;
    bool hasUVs = true;
    int64_t badTexCoords = 0;
    int64_t badNormals = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        while (p < end && VykObjIsSpace(*p))
            ++p;
        if (p == end)
            break;
        const char* first = p;
        ++tokens;
        // The remaining tokens are still counted, because their number decides below whether the
        // group is looked up at all.
        if (dropped) {
            while (p < end && !VykObjIsSpace(*p))
                ++p;
            continue;
        }
        // Nearly every corner is up to three runs of digits joined by '/':
        // read here in the same pass. Anything else is read by ParseCorner.
        int64_t numbers[3] = {0, 0, 0};
        unsigned written = 0;
        bool plain = false;
        // Each pass reads one field. A blank or the end of the line after it completes the corner
        // as plain; a sign, a 19th digit or a fourth field leaves plain false, and ParseCorner
        // starts again from first.
        for (int field = 0; field < 3; ++field) {
            const char* digits = p;
            int64_t value = 0;
            // At most 18 digits: the value cannot overflow.
            while (p < end && p - digits < 18) {
                const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
                if (digit > 9)
                    break;
                value = value * 10 + digit;
                ++p;
            }
            numbers[field] = value;
            if (p > digits)
                written |= 1u << field;
            if (p == end || VykObjIsSpace(*p)) {
                plain = true;
                break;
            }
            if (*p != '/')
                break;
            ++p;
        }
        VykObjCorner corner;
        if (plain) {
            if (numbers[0] == 0) {
                dropped = true;
                continue;
            }
            corner = ConvertCorner(numbers);
        } else {
            while (p < end && !VykObjIsSpace(*p))
                ++p;
            if (!ParseCorner(std::string_view(first, static_cast<size_t>(p - first)), corner, &written)) {
                dropped = true;
                continue;
            }
        }
        if (corner.v >= 0) {
            hasNormals = hasNormals && corner.vn >= 0;
            hasUVs = hasUVs && corner.vt >= 0;
            // A texture-coordinate or normal index written but naming
            // nothing is counted; one left out (v//vn, v/vt) is not.
            badTexCoords += (written & 2u) && corner.vt < 0;
            badNormals += (written & 4u) && corner.vn < 0;
            ++kept;
            mCorners.emplace_back(corner);
        }
    }
    // A face that kept no corner would be an empty polygon: it is dropped.
    const bool keep = tokens >= 3 && !dropped && kept > 0;
    if (!keep) {
        mCorners.truncate(start);
        ++mDroppedFaces;
    } else {
        // Bad indexes are added up for kept faces only, so a dropped face shows up just once in
        // the totals.
        mCutFaces += static_cast<size_t>(kept) < tokens;
        mBadTexCoordCorners += badTexCoords;
        mBadNormalCorners += badNormals;
    }
    // A line with fewer than three corners creates no group, but a dropped face with three or more
    // still does, with nothing added to its list.
    if (tokens < 3)
        return;
    // The group and face list of the last face serve until "g" or "s" changes them.
    if (!mCurrentList) {
        const auto [found, added] = mGroups.try_emplace(mGroupKey);
        if (added)
            found->second.name = mGroupName;
        mCurrentGroup = &found->second;
        // Each smoothing value has its own list in the group. The value is sign-extended, so -1
        // becomes the key 2^64 - 1.
        mCurrentList = &mCurrentGroup->lists[static_cast<uint64_t>(static_cast<int64_t>(mSmoothing))];
    }
    if (!keep)
        return;
    VykObjGroup& group = *mCurrentGroup;
    VykObjFace face;
    face.cornerCount = kept;
    face.materialSlot = MaterialSlot();
    // mFaces.size() is the index the face is about to get, so the list has to be told before
    // emplace_back. The first corner goes to the list as well.
    mCurrentList->Add(mFaces.size(), start);
    mFaces.emplace_back(face);
    // One face without a full set of normals or UVs turns the flag off for its whole group, and no
    // later face turns it on again.
    group.allNormals = group.allNormals && hasNormals;
    group.allUVs = group.allUVs && hasUVs;
    group.allTextured = group.allTextured && mTexture != nullptr;
    group.anyTextured = group.anyTextured || mTexture != nullptr;
    ++group.faceCount;
    group.cornerCount += face.cornerCount;
}

int32_t VykObjReader::MaterialSlot()
{
    // A slot stands for one pair of material and texture, so one material with two textures takes
    // two slots. The last slot is tried first, which spares the search for a run of faces that
    // share the pair.
    if (mMaterialSlot < mMaterialSlots.size() && mMaterialSlots[mMaterialSlot].material == mMaterial
        && mMaterialSlots[mMaterialSlot].texture == mTexture)
        return static_cast<int32_t>(mMaterialSlot);
    // The member itself is the loop counter: when nothing matches it ends at the old size, which
    // is the index of the slot pushed next.
    for (mMaterialSlot = 0; mMaterialSlot < mMaterialSlots.size(); ++mMaterialSlot)
        if (mMaterialSlots[mMaterialSlot].material == mMaterial && mMaterialSlots[mMaterialSlot].texture == mTexture)
            return static_cast<int32_t>(mMaterialSlot);
    mMaterialSlots.push_back({mMaterial, mTexture});
    return static_cast<int32_t>(mMaterialSlot);
}

void VykObjReader::ParseSurfaceLine(VykObjSurface& surface, std::string_view line) const
{
    std::vector<std::string_view> tokens;
    VykObjSplit(line, tokens);
    // The line begins with the ranges s0 s1 t0 t1, and the control points follow. A line with
    // fewer than four words leaves the surface as it was.
    if (tokens.size() < 4)
        return;
    double range[4] = {0.0, 0.0, 0.0, 0.0};
    VykObjScanDoubles(line, range, 4);
    surface.s0 = range[0];
    surface.s1 = range[1];
    surface.t0 = range[2];
    surface.t1 = range[3];
    for (size_t i = 4; i < tokens.size(); ++i) {
        VykObjCorner corner;
        // A token with no readable vertex number ends the list; one naming no vertex is passed
        // over. Texture and normal indexes are not used.
        if (!ParseCorner(tokens[i], corner))
            break;
        if (corner.v >= 0)
            surface.controlPoints.push_back(corner.v);
    }
}

void VykObjReader::ParseParm(VykObjSurface& surface, std::string_view line)
{
    std::vector<std::string_view> tokens;
    VykObjSplit(line, tokens);
    if (tokens.size() < 2)
        return;
    // Only the first letter picks the direction; a word beginning with anything else adds nothing.
    // Several "parm" lines for one direction append to the same list.
    std::vector<double>* target = tokens[0][0] == 'u' ? &surface.uParameters
                                  : tokens[0][0] == 'v' ? &surface.vParameters
                                                        : nullptr;
    if (!target)
        return;
    // A value that cannot be read repeats the one before, so the count stays as written: "u 0 x 1"
    // gives 0, 0, 1.
    double previous = 0.0;
    for (size_t i = 1; i < tokens.size(); ++i) {
        double value = 0.0;
        if (VykObjScanDoubles(tokens[i], &value, 1) == 1)
            previous = value;
        target->push_back(previous);
    }
}

void* VykObjReaderInfo(int request, int)
{
    using namespace vyk_obj_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateObjReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykObjReader>(manager, importer, readerId);
}
