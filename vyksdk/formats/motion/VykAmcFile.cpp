/*
 * Converts between motion text and the curves of a skeleton. Reading takes two passes: ReadHeader
 * scans the whole file for rate, range and frame count and stores them in the import settings,
 * then Read rewinds and turns each frame's bone lines into keys at times computed from those
 * settings. Writing takes one pass: WriteHeader, then WriteFrame per frame, which walks the bones
 * and turns the bound nodes' values back into each bone's own axes and length unit. The skeleton
 * must be bound to its nodes before frames are written.
 */
#include "vyksdk/formats/motion/VykAmcFile.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace vyk_amc_file_detail {

// These are compared with what MatchKeyword returns for mKeywords, so they must follow the
// numbering of that table. A negative answer means the line starts with no keyword.
enum Keyword { kFormat = 0, kSamplesPerSecond = 5, kFrameRange = 6, kAnyColon = 9 };

constexpr const char* kFirstFrameIndexed = "FIRSTFRAME-INDEXED";

// Folds only the letters a to z, so the result does not depend on the locale. The last comparison
// catches a text that is merely the beginning of the other: "abc" and "abcd" differ.
bool AmcSameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
        const char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// The three channel values of a bound curve node at time; without one the
// static value of the bound node's property (a node whose property never
// got a curve node keeps its pose), else zero (one for scaling).
VykVector4 AmcChannels(VykAnimCurveNode* curveNode, VykNode* node, VykNodeProperty property, VykTime time,
                       double unbound)
{
    double values[16] = {};
    if (curveNode && curveNode->EvaluateChannels(values, 16, time))
        return VykVector4(values[0], values[1], values[2], 0.0);
    if (!curveNode && node) {
        const VykDouble3 value = node->GetNodeProperties()[property].GetDouble3();
        return VykVector4(value[0], value[1], value[2], 0.0);
    }
    // Also reached when a curve node exists but gives no values; the node's static pose is not
    // used then.
    return VykVector4(unbound, unbound, unbound, 0.0);
}

VykAffineMatrix AmcRotationInOrder(const VykVector4& perAxis, int32_t order)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, perAxis);
    return m;
}

// The way back from AmcRotationInOrder: with the same order it gives angles that build the same
// rotation, though not always the same numbers.
VykVector4 AmcPerAxis(const VykAffineMatrix& m, int32_t order)
{
    VykVector4 out;
    VykRotationOrder::ToEuler(order, out, m);
    out[3] = 0.0;
    return out;
}

// For a bone's fixed rotations (axis, pre- and post-rotation), which do not follow the order of
// its channels.
VykAffineMatrix AmcEulerMatrix(const VykVector4& xyz)
{
    VykAffineMatrix m;
    m.SetR(xyz);
    return m;
}

// The bones of the tree that have degrees of freedom: the lines a frame of a
// fully specified file holds.
int32_t AmcBonesWithDof(const VykAsfBone* bone)
{
    int32_t count = bone->dofCount > 0 ? 1 : 0;
    for (int i = 0; i < bone->children.GetCount(); ++i)
        count += AmcBonesWithDof(bone->children[i]);
    return count;
}

} // namespace vyk_amc_file_detail

VykAmcFile::VykAmcFile(bool reportEnabled) : VykMotionFile("AMC", " \t,()\r\n", "#", true, reportEnabled) {}

VykAmcFile::~VykAmcFile()
{
    Close();
}

// Frame lines and bone lines are told apart only by whether the text at the cursor scans as a
// number. The cursor stays where it is.
bool VykAmcFile::AtFrameLine() const
{
    double number = 0.0;
    return !IsEndOfFile() && GetCursor() && VykScanDouble(GetCursor(), number) != nullptr;
}

// Runs through all frames, not just the top of the file, because the frame count is needed before
// the read. The flag set here keeps Read from scanning again when GetReadOptions has already done
// so.
bool VykAmcFile::ReadHeader()
{
    using namespace vyk_amc_file_detail;
    mHeaderRead = true;
    ResetKeywordCounts(mKeywords);
    if (!Rewind())
        return false;
    int32_t frames = 0;
    bool hasRate = false;
    double rate = 0.0;
    bool hasRange = false;
    int32_t first = 0;
    int32_t last = 0;
    while (!IsEndOfFile()) {
        const int32_t keyword = MatchKeyword(mKeywords);
        if (keyword == kFormat) {
            VykString word;
            if (!ReadWord(word))
                return false;
            // This line format is refused in both passes. The "&& false" makes the result false
            // whatever Error returns.
            if (AmcSameNoCase(word.Buffer(), kFirstFrameIndexed))
                return Error("Unsupported DOF line format\n") && false;
        } else if (keyword == kSamplesPerSecond) {
            double value = 0.0;
            if (ReadDouble(value, 1.0)) {
                hasRate = true;
                rate = value;
            }
        } else if (keyword == kFrameRange) {
            int32_t a = 0, b = 0;
            char dash = 0;
            // "1-120" gives 1 and 120. A range that is malformed or runs backwards, such as
            // "120-1", is ignored as if the file had none.
            if (ReadInt(a) && GetChar(dash) && dash == '-' && ReadInt(b) && a <= b) {
                hasRange = true;
                first = a;
                last = b;
            }
        } else if (keyword < 0) {
            int32_t number = 0;
            if (!ReadInt(number))
                return false;
            if (frames < INT32_MAX)
                ++frames;
            // Steps at least once, to leave the frame line itself, then passes the bone lines up
            // to the next number. The cursor then stands on a fresh line, so the NextLine at the
            // end of the outer loop must be skipped.
            do {
                if (!NextLine())
                    break;
            } while (!AtFrameLine());
            continue;
        }
        NextLine();
    }
    if (!mSettings)
        return true;
    VykMotionFileSettings& motion = mSettings->GetImportMotionSettings();
    if (hasRate)
        motion.SetFrameRate(0, rate);
    // A file holding fewer frames than its range was cut short.
    if (hasRange && static_cast<int64_t>(last) - first + 1 > frames)
        return Error("The file ends before the last frame of its range\n") && false;
    // Frames beyond the range are not counted: a range of 1-100 in a file of 120 frames gives 100.
    if (hasRange && static_cast<int64_t>(last) - first + 1 < frames)
        frames = last - first + 1;
    // Asked for only after the file's rate has been stored above, as the period follows from it.
    VykTime period;
    motion.GetFramePeriod(period);
    int64_t start = 0;
    // The range's first frame sets the start time: frame 15 at 30 per second starts at 0.5 s. A
    // product too large for 64 bits falls back to 0.
    if (__builtin_mul_overflow(static_cast<int64_t>(first), period.Get(), &start))
        start = 0;
    mSettings->SetTime(kVykMotionImportStart, VykTime(start));
    mSettings->SetInt(kVykMotionImportFrameCount, frames);
    return true;
}

// Start, period and frame limit are taken from the settings, not from the file again, so a caller
// may change them between the header scan and this call. Missing settings or a missing skeleton
// end the call before any curve is made.
bool VykAmcFile::Read(VykScene* scene, VykAsfSkeleton* skeleton, bool baseT, bool baseR)
{
    using namespace vyk_amc_file_detail;
    if (!skeleton || !skeleton->root || !mSettings)
        return false;
    if (!mHeaderRead && !ReadHeader())
        return false;
    const int64_t start = mSettings->GetTime(kVykMotionImportStart, VykTime(0)).Get();
    VykTime periodTime;
    mSettings->GetImportMotionSettings().GetFramePeriod(periodTime);
    // A period that is not positive would stack the keys on one time: one
    // frame of the default mode stands in.
    const int64_t period = periodTime.Get() > 0 ? periodTime.Get() : VykTime::GetFrameDuration();
    const int32_t limit = mSettings->GetInt(kVykMotionImportFrameCount, 0);

    ResetKeywordCounts(mKeywords);
    Rewind();
    skeleton->root->CreateCurves(scene);
    bool read = true;
    int32_t frames = 0;
    // The bone lines a frame is expected to hold: the frame before's, or
    // for the first every bone with degrees of freedom.
    int32_t expectedLines = AmcBonesWithDof(skeleton->root);
    while (read && !IsEndOfFile()) {
        const int32_t keyword = MatchKeyword(mKeywords);
        if (keyword >= 0) {
            if (keyword == kFormat) {
                VykString word;
                if (!ReadWord(word)) {
                    read = false;
                    break;
                }
                if (AmcSameNoCase(word.Buffer(), kFirstFrameIndexed)) {
                    read = Error("Unsupported DOF line format\n") && false;
                    break;
                }
            } else if (keyword == kAnyColon) {
                Warning("Ignoring unknown keyword (:%s)\n", GetCursor() ? GetCursor() : "");
            }
            // A keyword line with no line after it cannot be followed by motion, so it ends the
            // read.
            if (!NextLine())
                read = Error("Unexpected end of file\n") && false;
            continue;
        }
        double number = 0.0;
        if (!ReadDouble(number, 1.0)) {
            read = Error("Unknown keyword\n") && false;
            break;
        }
        // Reaching the limit is a normal end: read stays true and the rest of the file is left
        // unread. A limit of 0 means none.
        if (limit > 0 && frames >= limit)
            break;
        // A frame number outside the int range is no frame of this format.
        int64_t time = 0;
        // Frame 1 falls on the start and frame 3 two periods later. The negated range test also
        // rejects a value that is not a number, and the overflow checks reject times that do not
        // fit 64 bits.
        if (!(number - 1.0 >= INT_MIN && number - 1.0 <= INT_MAX) ||
            __builtin_mul_overflow(static_cast<int64_t>(static_cast<int32_t>(number - 1.0)), period, &time) ||
            __builtin_add_overflow(time, start, &time)) {
            read = Error("Bad frame number\n") && false;
            break;
        }
        NextLine();
        int32_t boneLines = 0;
        // A cancel makes AdvanceReadProgress end the loop like an error; the caller tells the two
        // apart by asking the file whether it was cancelled.
        read = ReadFrame(skeleton, time, baseT, baseR, boneLines) && AdvanceReadProgress();
        // A last frame with fewer bones than the one before was cut short.
        if (read && IsEndOfFile() && boneLines < expectedLines)
            read = Error("The file ends inside frame %.0f\n", number) && false;
        expectedLines = boneLines;
        ++frames;
    }
    // Motion is all the file holds: one without a frame was cut in its header.
    if (read && frames == 0)
        read = Error("The file holds no frame\n") && false;
    // Runs after a failed read as well, so the curves created above are finished either way.
    skeleton->root->FinishCurves(mSettings && mSettings->GetImportMotionSettings().ReducesConstantKeys());
    return read;
}

bool VykAmcFile::ReadFrame(VykAsfSkeleton* skeleton, int64_t time, bool baseT, bool baseR, int32_t& boneLines)
{
    boneLines = 0;
    // A length unit of 0.5 gives 5.08, and a unit of zero or less counts as 1. WriteBoneValues
    // multiplies by the reciprocal, lengthUnit / 2.54, so the two must change together.
    const double lengthScale = skeleton->lengthUnit > 0.0 ? 2.54 / skeleton->lengthUnit : 2.54;
    bool rootSeen = false;
    while (!IsEndOfFile() && !AtFrameLine()) {
        char name[VykAsfBone::kNameSize];
        if (!ReadWord(name, 50))
            name[0] = '\0';
        VykAsfBone* bone = nullptr;
        // The word "root" means the skeleton's root whatever that bone is called. A second "root"
        // line in one frame leaves bone null and is refused below.
        if (std::strcmp(name, "root") == 0) {
            bone = rootSeen ? nullptr : skeleton->root;
            rootSeen = true;
        } else {
            bone = skeleton->root->FindBone(name);
        }
        if (!bone)
            return Error("Unknown bone name (%s)\n", name) && false;
        double values[VykAsfBone::kMaxDof] = {};
        int32_t count = 0;
        // Stops at the first text that is no number. Values past kMaxDof are counted but not
        // stored, and missing ones stay zero.
        for (double value = 0.0; ReadDouble(value, 1.0);) {
            // A value that is not finite is no motion of this format.
            if (!std::isfinite(value))
                return Error("Bad value for bone (%s)\n", name) && false;
            if (count < VykAsfBone::kMaxDof)
                values[count] = value;
            if (count < INT32_MAX)
                ++count;
        }
        // Values short of the bone's channels on a line the end of the file
        // cuts off are a frame cut short.
        if (count < bone->dofCount && !LastLineEnded())
            return Error("The file ends inside the values of bone (%s)\n", name) && false;
        bone->SetFrameKeys(values, VykTime(time), lengthScale, skeleton->angleUnit, baseT, baseR);
        ++boneLines;
        if (!NextLine())
            break;
    }
    return true;
}

void VykAmcFile::WriteHeader(VykAsfSkeleton*, bool frameRateUsed, double rate, bool frameRange, int32_t first,
                             int32_t last)
{
    // "%g" keeps six significant digits, so a rate of 29.97002997 is written as 29.97.
    if (frameRateUsed)
        Print(0, "%s %g\n", ":SAMPLES-PER-SECOND", rate);
    if (frameRange)
        Print(0, "%s %d-%d\n", ":FRAME-RANGE", first, last);
    Print(0, "%s\n", ":FULLY-SPECIFIED");
    Print(0, "%s\n", ":DEGREES");
}

void VykAmcFile::WriteFrame(VykAsfSkeleton* skeleton, VykTime time, int32_t frameNumber,
                            const VykAffineMatrix* parent)
{
    if (!skeleton || !skeleton->root)
        return;
    Print(0, "%d\n", frameNumber);
    WriteBoneValues(skeleton, skeleton->root, time, parent);
}

// Writes the bone's line, then its children's. For the root, parent is the global matrix of the
// node above it, or null; for lower bones it is a matrix that holds scaling only.
void VykAmcFile::WriteBoneValues(VykAsfSkeleton* skeleton, VykAsfBone* bone, VykTime time,
                                 const VykAffineMatrix* parent)
{
    using namespace vyk_amc_file_detail;
    VykAffineMatrix scaling;
    // The children get this bone's scaling curve values or, without such a curve, the scaling
    // handed down from above. A bone's own curve replaces that scaling and is not multiplied with
    // it.
    if (parent)
        scaling.SetS(parent->GetS());
    // A bone without degrees of freedom gets no line, which matches the count of AmcBonesWithDof,
    // but its children are still written.
    if (bone->dofCount > 0) {
        VykVector4 t =
            AmcChannels(bone->translationCurveNode, bone->node, VykNodeProperty::LclTranslation, time, 0.0);
        VykVector4 r = AmcChannels(bone->rotationCurveNode, bone->node, VykNodeProperty::LclRotation, time, 0.0);
        if (bone->scalingCurveNode)
            scaling.SetS(AmcChannels(bone->scalingCurveNode, nullptr, VykNodeProperty::LclScaling, time, 1.0));
        const int32_t order = VykAsfDofRotationOrder(bone->dof, bone->dofCount);
        if (bone == skeleton->root) {
            // The root's rest position and axis are part of its written values, while lower bones
            // have their rest pose taken out further down.
            t = bone->position + t;
            const VykAffineMatrix rotation = AmcEulerMatrix(bone->axis) * AmcRotationInOrder(r, order);
            r = AmcPerAxis(rotation, order);
        }
        if (parent) {
            t = parent->MultT(t);
            // Lengths take the parent's scaling, angles must not: each row is brought to length 1,
            // so (0, 2, 0) becomes (0, 1, 0), and the translation row is cleared. A row of zeros
            // is left alone to avoid a division by zero.
            VykAffineMatrix unit = *parent;
            for (int row = 0; row < 3; ++row) {
                const VykVector4 axis = unit.GetRow(row);
                const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
                if (length > 0.0)
                    unit.SetRow(row, VykVector4(axis[0] / length, axis[1] / length, axis[2] / length, 0.0));
            }
            unit.SetRow(3, VykVector4(0, 0, 0, 1));
            r = AmcPerAxis(unit * AmcRotationInOrder(r, order), order);
        }
        if (bone != skeleton->root) {
            t = t + bone->basePosition;
            // Builds the whole local rotation first, then takes out the bone's rest frame relative
            // to its parent. A bone at rest has a rotation equal to that frame, so its written
            // angles are zero.
            VykAffineMatrix rotation = AmcEulerMatrix(bone->preRotation) * AmcRotationInOrder(r, order) *
                                       AmcEulerMatrix(bone->postRotation).Inverse();
            // Takes out the parent's rest offset, turned into the parent's axes, so that only the
            // movement away from rest is left.
            t = t - bone->parentInverseAxisMatrix.MultT(bone->parentPosition);
            const VykAffineMatrix frame = bone->parentInverseAxisMatrix * bone->axisMatrix;
            rotation = frame.Inverse() * rotation;
            r = AmcPerAxis(rotation, order);
        }
        t = t * (skeleton->lengthUnit / 2.54);
        // Turned out of the parent's axes first and into the bone's own after that; the other
        // order would give a different vector.
        if (bone->parent)
            t = bone->parentAxisMatrix.MultT(t);
        t = bone->inverseAxisMatrix.MultT(t);
        Print(0, "%s ", bone->name);
        for (int32_t i = 0; i < bone->dofCount; ++i) {
            const int32_t code = bone->dof[i];
            // Adding zero writes a negative zero as "0".
            const double value = (code <= eVykAsfTz ? t[code] : r[5 - code]) + 0.0;
            Print(0, " %.10g", value);
        }
        Print(0, "\n");
    }
    for (int i = 0; i < bone->children.GetCount(); ++i)
        WriteBoneValues(skeleton, bone->children[i], time, &scaling);
}
