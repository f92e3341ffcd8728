// An HTR motion file: a header of keyword lines, the segment hierarchy, each
// segment's base position and one section of frame lines per segment.
// Reading runs in steps (header scan, hierarchy, scene building, frames,
// rest pose); writing offers one operation per kind of output line and
// leaves the walk over the scene to the writer plug-in.
#pragma once

#include "vyksdk/formats/motion/VykMotionFile.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <vector>

class KFCurve;
class VykAnimCurveNode;
class VykIOSettings;
class VykManager;
class VykNode;
class VykPose;
class VykScene;

inline constexpr const char* kVykHtrCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
inline constexpr const char* kVykHtrBaseTInOffset = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset";
inline constexpr const char* kVykHtrBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation";

// One segment of the hierarchy, owned by the file's segment list.
struct VykHtrSegment
{
    static constexpr int32_t kMaxNameLength = 255;

    char name[kMaxNameLength + 1] = {};
    char parentName[kMaxNameLength + 1] = {};
    int32_t dataType = -1;
    VykVector4 baseTranslation; // centimetres
    VykAffineMatrix baseRotation;
    double boneLength = 0.0; // centimetres
    VykAffineMatrix second;
    VykNode* node = nullptr;
    // Translation X, Y, Z, rotation X, Y, Z, scaling X, Y, Z.
    KFCurve* curves[9] = {};
    // Translation, rotation and scaling.
    VykAnimCurveNode* curveNodes[3] = {};
};

// One node of the normalising pass.
struct VykHtrVisit
{
    VykNode* node;
    VykHtrSegment* segment;
};

class VykHtrFile : public VykMotionFile
{
public:
    VykHtrFile();
    ~VykHtrFile() override;

    void SetSettings(VykIOSettings* settings) { mSettings = settings; }

    // The header into the import options (frame count and rate); always sets
    // the reference-node option. False without a valid header.
    bool ReadHeader();
    // Header, hierarchy and base positions, ending on the first frame section.
    bool ReadHierarchy();
    // One node with a skeleton per segment below parent (the root segment's),
    // the anim stack takeName, the curves and the End nodes. False without a
    // single root, or when a parent chain loops.
    bool BuildScene(VykManager* manager, VykScene* scene, VykNode* parent, const char* takeName);
    // The frame sections into keys, the normalising pass and the filters.
    // Advances the read progress per frame line; false when it was cancelled.
    bool ReadMotion(VykNode* parent);
    // Forgets the nodes, curves and curve nodes the segments were given: the
    // parsed segments stay, no pointer into a scene does.
    void DetachFromScene();
    // The pose poseBaseName + "_RESTPOSE" of the base positions, attached to the scene.
    bool CreateRestPose(VykManager* manager, VykScene* scene, const char* poseBaseName);
    static VykPose* FindRestPose(VykScene* scene, const char* poseBaseName);

    void WriteHeader(int32_t segmentCount, int32_t frameCount, int32_t frameRate);
    void WriteHierarchyStart();
    void WriteSegment(const char* name, const char* parentName);
    void WriteBasePositionStart();
    void WriteBasePosition(const char* name, const VykVector4& translation, const VykVector4& rotation,
                           double length);
    void WriteSegmentStart(const char* name);
    void WriteFrame(int32_t frameNumber, const VykVector4& translation, const VykVector4& rotation);
    void WriteEndOfFile();

    const VykArray<VykHtrSegment*>& GetSegments() const { return mSegments; }
    int32_t GetFrameCount() const { return mFrameCount; }
    int32_t GetFrameRate() const { return mFrameRate; }
    int32_t GetRotationOrder() const { return mRotationOrder; }
    double GetLengthScale() const { return mLengthScale; }
    double GetAngleScale() const { return mAngleScale; }
    double GetScaleFactor() const { return mScaleFactor; }

private:
    void FreeSegments();
    // One header keyword at the cursor; false on a failing keyword.
    bool ReadHeaderLine();
    bool ReadSegmentLine();
    bool ReadBasePositionLine();
    bool ReadFrameSection(VykHtrSegment& segment, int32_t frames, int64_t start, int64_t period);
    // The rotation matrix of file angles (degrees) in the file's order.
    VykAffineMatrix FileRotation(const VykVector4& degrees) const;
    // The nodes of the root segment's subtree, depth first, each with its
    // segment (null for an End node); false when a node with children is none.
    bool CollectNormalisePass(VykNode* root, std::vector<VykHtrVisit>& visits);
    // Keys of one frame rewritten in the principal form of a local matrix.
    void NormaliseFrame(const std::vector<VykHtrVisit>& visits, int32_t frame);
    void FinishCurves();

    // The keyword tables, per object since matching counts in them.
    VykMotionKeyword mSectionTable[5] = {
        {"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0}, {"[EndOfFile]", 0}, {"", 0}};
    VykMotionKeyword mHeaderTable[13] = {{"FileType", 0},           {"DataType", 0},
                                         {"FileVersion", 0},        {"NumSegments", 0},
                                         {"NumFrames", 0},          {"DataFrameRate", 0},
                                         {"EulerRotationOrder", 0}, {"CalibrationUnits", 0},
                                         {"RotationUnits", 0},      {"GlobalAxisofGravity", 0},
                                         {"BoneLengthAxis", 0},     {"ScaleFactor", 0},
                                         {"", 0}};
    VykMotionKeyword mFileTypes[2] = {{"htr", 0}, {"", 0}};
    VykMotionKeyword mDataTypes[2] = {{"HTRS", 0}, {"", 0}};
    VykMotionKeyword mOrders[7] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0}, {"YZX", 0}, {"XYZ", 0}, {"", 0}};
    VykMotionKeyword mUnits[4] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
    VykMotionKeyword mRotationUnitTable[3] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
    VykMotionKeyword mAxes[4] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};

    VykIOSettings* mSettings = nullptr;
    int32_t mFileType = 0;
    int32_t mDataType = 0;
    int32_t mFileVersion = 1;
    int32_t mSegmentCount = 0;
    int32_t mFrameCount = 0;
    int32_t mFrameRate = 60;
    int32_t mOrderIndex = 0;
    int32_t mCalibrationUnits = 0;
    int32_t mRotationUnits = 0;
    int32_t mGravityAxis = 1;
    int32_t mBoneLengthAxis = 1;
    double mScaleFactor = 1.0;
    int32_t mRotationOrder = 0;
    double mLengthScale = 0.1;
    double mAngleScale = 1.0;
    int32_t mSection = -1;
    VykArray<VykHtrSegment*> mSegments;
    int32_t mSectionCounter = 0;
    bool mBaseTInOffset = true;
    bool mBaseRInPreRotation = true;
    VykHtrSegment* mRootSegment = nullptr;
};
