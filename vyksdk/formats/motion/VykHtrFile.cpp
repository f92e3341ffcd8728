// Parsing of the HTR header, hierarchy and base positions, and the line writers.
#include "vyksdk/formats/motion/VykHtrFile.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <cmath>
#include <cstring>

namespace vyk_htr_file_detail {

// The values are indexes into mSectionTable, in its order, because MatchKeyword's result is
// compared with them. A reordered table needs a reordered enum, and ReadHeader also relies on
// kHeader being the lowest.
enum Section { kHeader = 0, kHierarchy = 1, kBasePosition = 2, kEndOfFile = 3 };
// Indexes into mHeaderTable, entry for entry: ReadHeaderLine switches on the matched index, so a
// new keyword has to take the same place in both.
enum Keyword {
    kFileType = 0,
    kDataType,
    kFileVersion,
    kNumSegments,
    kNumFrames,
    kDataFrameRate,
    kEulerRotationOrder,
    kCalibrationUnits,
    kRotationUnits,
    kGravityAxis,
    kBoneLengthAxis,
    kScaleFactor
};
// Outside a section, and after the last base position.
constexpr int32_t kNoSection = -1;
constexpr int32_t kBasePositionsDone = 100;

// The file's order names the axes last to first: the rotation order of the
// angles has the letters reversed.
constexpr int32_t kReversedOrder[6] = {0, 4, 2, 3, 1, 5};
// Centimetres per file unit, indexed like mUnits (mm, cm, in): 50 mm becomes 5 cm, 2 in becomes
// 5.08 cm.
constexpr double kLengthScales[3] = {0.1, 1.0, 2.54};
constexpr double kAngleScales[2] = {1.0, 57.29577951308232};

} // namespace vyk_htr_file_detail

VykHtrFile::VykHtrFile() : VykMotionFile("HTR", " \t\r\n", "#", true, false) {}

VykHtrFile::~VykHtrFile()
{
    FreeSegments();
    Close();
}

// Only the pointers are cleared, nothing is deleted here. CreateRestPose needs the node pointers,
// so it has to run before this.
void VykHtrFile::DetachFromScene()
{
    for (VykHtrSegment* segment : mSegments) {
        segment->node = nullptr;
        for (KFCurve*& curve : segment->curves)
            curve = nullptr;
        for (VykAnimCurveNode*& curveNode : segment->curveNodes)
            curveNode = nullptr;
    }
}

// mRootSegment points to a record of the list, so it is cleared along with it. This runs in the
// destructor and at each hierarchy heading, so reading again starts from an empty list.
void VykHtrFile::FreeSegments()
{
    for (int i = 0; i < mSegments.GetCount(); ++i)
        delete mSegments[i];
    mSegments.Clear();
    mRootSegment = nullptr;
}

// Takes degrees, so callers multiply by mAngleScale first. The order comes from the header, which
// must be read before.
VykAffineMatrix VykHtrFile::FileRotation(const VykVector4& degrees) const
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(mRotationOrder, m, degrees);
    return m;
}

// Version, calibration units and gravity axis only warn and keep the value they had; the other
// keywords fail the read on a bad value. "!Error(...)" reports and gives false in one expression.
bool VykHtrFile::ReadHeaderLine()
{
    using namespace vyk_htr_file_detail;
    int32_t value = 0;
    switch (MatchKeyword(mHeaderTable)) {
    case kFileType:
        mFileType = MatchKeyword(mFileTypes);
        return mFileType >= 0 || !Error("Unknown file type");
    case kDataType:
        mDataType = MatchKeyword(mDataTypes);
        return mDataType >= 0 || !Error("Unknown data type");
    case kFileVersion:
        if (ReadInt(value))
            mFileVersion = value;
        else
            Warning("Can't read version");
        return true;
    case kNumSegments:
        if (!ReadInt(value) || value < 0)
            return !Error("Can't read segment count");
        mSegmentCount = value;
        return true;
    case kNumFrames:
        if (!ReadInt(value) || value < 0)
            return !Error("Can't read frame count");
        mFrameCount = value;
        if (mSettings)
            mSettings->SetInt(kVykMotionImportFrameCount, value);
        return true;
    case kDataFrameRate:
        if (!ReadInt(value))
            return !Error("Can't read data frame rate");
        mFrameRate = value;
        if (mSettings)
            mSettings->GetImportMotionSettings().SetFrameRate(0, static_cast<double>(value));
        return true;
    case kEulerRotationOrder:
        value = MatchKeyword(mOrders);
        if (value < 0)
            return !Error("Unknown euler rotation order");
        mOrderIndex = value;
        // The table index and the rotation order differ: YXZ matches at index 1 and gives order 4.
        mRotationOrder = kReversedOrder[value];
        return true;
    case kCalibrationUnits:
        value = MatchKeyword(mUnits);
        if (value < 0)
            Warning("Unknown calibration units");
        else
            mCalibrationUnits = value;
        // Computed after a failed match too, from the units kept: on a new object, unknown units
        // are read as mm, scale 0.1.
        mLengthScale = kLengthScales[mCalibrationUnits];
        return true;
    case kRotationUnits:
        value = MatchKeyword(mRotationUnitTable);
        if (value < 0)
            return !Error("Unknown rotation units");
        mRotationUnits = value;
        mAngleScale = kAngleScales[value];
        return true;
    case kGravityAxis:
        value = MatchKeyword(mAxes);
        if (value < 0)
            Warning("Unknown axis of gravity");
        else
            mGravityAxis = value;
        return true;
    case kBoneLengthAxis:
        value = MatchKeyword(mAxes);
        if (value < 0)
            return !Error("Unknown bone length axis");
        mBoneLengthAxis = value;
        return true;
    case kScaleFactor: {
        // The factor divides every length: only a finite positive one will do.
        double factor = 0.0;
        if (!ReadDouble(factor, 1.0) || !std::isfinite(factor) || factor <= 0.0)
            return !Error("Can't read scale factor");
        mScaleFactor = factor;
        return true;
    }
    // A line with no known keyword is passed over, so extra header lines don't stop the read.
    default:
        return true;
    }
}

bool VykHtrFile::ReadHeader()
{
    using namespace vyk_htr_file_detail;
    ResetKeywordCounts(mSectionTable);
    mSection = kNoSection;
    bool read = false;
    if (Rewind()) {
        for (;;) {
            const int32_t section = MatchKeyword(mSectionTable);
            if (section == kHeader) {
                mSection = kHeader;
            } else if (section > kHeader) {
                // Another section heading ends the scan and counts as success only if [Header]
                // came before it. A failing header line or the end of the file leaves read false.
                read = mSection == kHeader;
                break;
            } else if (mSection == kHeader && !ReadHeaderLine()) {
                break;
            }
            if (!NextLine()) {
                Error("Unexpected end of file");
                break;
            }
        }
    }
    if (mSettings)
        mSettings->SetBool(kVykHtrCreateReferenceNode, true);
    return read;
}

bool VykHtrFile::ReadSegmentLine()
{
    VykHtrSegment segment;
    if (!ReadWord(segment.name, VykHtrSegment::kMaxNameLength))
        return !Error("Can't read segment name");
    if (!ReadWord(segment.parentName, VykHtrSegment::kMaxNameLength))
        return !Error("Can't read parent name");
    VykHtrSegment* record = new VykHtrSegment(segment);
    record->dataType = mDataType;
    mSegments.Add(record);
    // With NumSegments 3 the third line brings the counter to 3 and closes the section, so later
    // lines are passed over until the next heading. Too few lines show up as a bad count at
    // [BasePosition].
    if (++mSectionCounter >= mSegmentCount)
        mSection = vyk_htr_file_detail::kNoSection;
    return true;
}

bool VykHtrFile::ReadBasePositionLine()
{
    char name[VykHtrSegment::kMaxNameLength + 1] = {};
    if (!ReadWord(name, VykHtrSegment::kMaxNameLength))
        return !Error("Can't read segment name");
    // The base positions come in hierarchy order.
    if (mSectionCounter >= mSegments.GetCount() || std::strcmp(name, mSegments[mSectionCounter]->name) != 0)
        return !Error("Unexpected segment %s", name);
    const auto readReals = [this](double* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (!ReadDouble(values[i], 1.0) || !std::isfinite(values[i]))
                return false;
        }
        return true;
    };
    double translation[3] = {}, rotation[3] = {}, length = 0.0;
    if (!readReals(translation, 3))
        return !Error("Can't read segment base translation");
    if (!readReals(rotation, 3))
        return !Error("Can't read segment base rotation");
    if (!readReals(&length, 1))
        return !Error("Can't read segment length");
    VykHtrSegment& segment = *mSegments[mSectionCounter];
    // File lengths are divided by the scale factor: mm with a factor of 2 gives 0.1 / 2 = 0.05, so
    // 100 becomes 5 cm. ReadFrameSection scales its translations the same way.
    const double lengthScale = mLengthScale / mScaleFactor;
    segment.baseTranslation =
        VykVector4(translation[0] * lengthScale, translation[1] * lengthScale, translation[2] * lengthScale, 0.0);
    segment.baseRotation = FileRotation(
        VykVector4(rotation[0] * mAngleScale, rotation[1] * mAngleScale, rotation[2] * mAngleScale, 0.0));
    segment.boneLength = length * lengthScale;
    // The last base position switches to a state that makes ReadHierarchy stop at the next line
    // that is no known section heading.
    if (++mSectionCounter >= mSegmentCount)
        mSection = vyk_htr_file_detail::kBasePositionsDone;
    return true;
}

// Starts again from the top of the file and reads the header lines itself. Each heading moves
// mSection on, and the hierarchy and base positions are accepted only after the section they
// depend on; the lines between go to the reader of the current section.
bool VykHtrFile::ReadHierarchy()
{
    using namespace vyk_htr_file_detail;
    ResetKeywordCounts(mSectionTable);
    mSection = kNoSection;
    bool header = false;
    bool hierarchy = false;
    if (!Rewind())
        return !Error("Unexpected end of file");
    for (;;) {
        switch (MatchKeyword(mSectionTable)) {
        case kHeader:
            mSection = kHeader;
            header = true;
            break;
        case kHierarchy:
            if (!header)
                return !Error("Header not found");
            FreeSegments();
            mSection = kHierarchy;
            mSectionCounter = 0;
            hierarchy = true;
            break;
        case kBasePosition:
            if (!hierarchy)
                return !Error("Hierarchy not found");
            // The counts must agree here, since base positions are matched to segments by their
            // place in the list.
            if (mSegments.GetCount() != mSegmentCount)
                return !Error("Bad segment count");
            mSection = kBasePosition;
            mSectionCounter = 0;
            break;
        case kEndOfFile:
            return !Error("Animation data not found");
        default:
            // Checked before NextLine, so the cursor stays on the first "[name]" line, which
            // ReadMotion reads without advancing.
            if (mSection == kBasePositionsDone)
                return true;
            // At most one of the three handles a line: ReadSegmentLine can only switch to
            // kNoSection, which the test after it doesn't match.
            if (mSection == kHeader && !ReadHeaderLine())
                return false;
            if (mSection == kHierarchy && !ReadSegmentLine())
                return false;
            if (mSection == kBasePosition && !ReadBasePositionLine())
                return false;
            break;
        }
        if (!NextLine())
            return !Error("Unexpected end of file");
    }
}

// Units, order and axes are fixed text and nothing is converted here, so the caller must pass
// lengths in millimetres and angles in degrees.
void VykHtrFile::WriteHeader(int32_t segmentCount, int32_t frameCount, int32_t frameRate)
{
    Print(0, "[Header]\n");
    Print(0, "FileType HTR\n");
    Print(0, "DataType HTRS\n");
    Print(0, "FileVersion 1\n");
    Print(0, "NumSegments %d\n", segmentCount);
    Print(0, "NumFrames %d\n", frameCount);
    Print(0, "DataFrameRate %d\n", frameRate);
    Print(0, "EulerRotationOrder ZYX\n");
    Print(0, "CalibrationUnits mm\n");
    Print(0, "RotationUnits Degrees\n");
    Print(0, "GlobalAxisofGravity Y\n");
    Print(0, "BoneLengthAxis Y\n");
    Print(0, "ScaleFactor 1.0\n");
}

void VykHtrFile::WriteHierarchyStart()
{
    Print(0, "[SegmentNames&Hierarchy]\n");
}

void VykHtrFile::WriteSegment(const char* name, const char* parentName)
{
    // GLOBAL marks the root: on reading, BuildScene takes a segment whose parent name matches no
    // segment as the root.
    Print(0, "%s\t%s\n", name, parentName ? parentName : "GLOBAL");
}

void VykHtrFile::WriteBasePositionStart()
{
    Print(0, "[BasePosition]\n");
}

void VykHtrFile::WriteBasePosition(const char* name, const VykVector4& translation, const VykVector4& rotation,
                                   double length)
{
    Print(0, "%s\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n", name, translation[0], translation[1],
          translation[2], rotation[0], rotation[1], rotation[2], length);
}

void VykHtrFile::WriteSegmentStart(const char* name)
{
    // ReadMotion strips the brackets and looks the rest up among the segment names, so the name
    // must be the one given to WriteSegment.
    Print(0, "[%s]\n", name);
}

void VykHtrFile::WriteFrame(int32_t frameNumber, const VykVector4& translation, const VykVector4& rotation)
{
    // The closing 1.0 is the scale, the seventh value ReadFrameSection expects on a line.
    Print(0, "%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t1.0\n", frameNumber, translation[0], translation[1],
          translation[2], rotation[0], rotation[1], rotation[2]);
}

void VykHtrFile::WriteEndOfFile()
{
    Print(0, "[EndOfFile]\n");
}
