// A BVH motion file: a joint hierarchy followed by one line of channel values
// per frame. Reading runs in steps (header scan, hierarchy, scene building,
// frames); writing offers one operation per kind of output line and leaves
// the walk over the scene to the writer plug-in.
#pragma once

#include "vyksdk/formats/motion/VykMotionFile.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <vector>

class KFCurve;
class VykAnimCurveNode;
class VykIOSettings;
class VykManager;
class VykNode;
class VykScene;

// One joint or End Site of the hierarchy, owned by the file's joint list.
struct VykBvhJoint
{
    static constexpr int32_t kMaxChannels = 6;
    static constexpr int32_t kMaxNameLength = 127;

    VykBvhJoint* parent = nullptr;
    VykArray<VykBvhJoint*> children; // not owned
    char name[kMaxNameLength + 1] = {};
    int32_t channelCount = 0;
    // 0 to 2: X, Y, Z position; 3 to 5: X, Y, Z rotation, in file order.
    int32_t channelKinds[kMaxChannels] = {};
    bool endSite = false;
    VykVector4 offset;
    VykVector4 translation;
    VykVector4 rotation; // Euler XYZ, degrees
    VykVector4 previousRotation;
    VykNode* node = nullptr;
    // Translation X, Y, Z, then rotation X, Y, Z.
    KFCurve* curves[6] = {};
    // The "Lcl Translation" and "Lcl Rotation" curve nodes the curves belong to.
    VykAnimCurveNode* curveNodes[2] = {};
    // Each curve's values, one per frame read, until they become keys.
    std::vector<float> keyValues[6];

    // Whether the frames key the translation: six channels, or any position
    // channel among fewer.
    bool KeysTranslation() const
    {
        if (channelCount == kMaxChannels)
            return true;
        for (int32_t c = 0; c < channelCount && c < kMaxChannels; ++c) {
            if (channelKinds[c] < 3)
                return true;
        }
        return false;
    }
};

class VykBvhFile : public VykMotionFile
{
public:
    // Deeper JOINT nesting fails the read rather than the stack; the writer
    // refuses it.
    static constexpr int32_t kMaxDepth = 1000;

    VykBvhFile();
    ~VykBvhFile() override;

    void SetSettings(VykIOSettings* settings) { mSettings = settings; }

    // The frame count and time of the motion header into the import options;
    // always sets the reference-node option. False without a valid header.
    bool ReadHeader();
    // The joints of the file's hierarchy, ending on the motion header.
    bool ReadHierarchy();
    // The anim stack takeName, one node with a skeleton per joint below
    // parent, their curves and limits. Always true.
    bool BuildScene(VykManager* manager, VykScene* scene, VykNode* parent, const char* takeName);
    // The frame lines into keys, then the rotation and constant-key filters.
    // Advances the read progress per frame; false when it was cancelled.
    bool ReadMotion();
    // Forgets the nodes and curve nodes the joints were given: the parsed
    // joints stay, no pointer into a scene does.
    void DetachFromScene();

    void WriteJointHeader(const char* name, bool isRoot, const VykVector4& offset, int32_t indent,
                          bool rotationOnly);
    void WriteEndSite(const VykVector4& offset, int32_t indent);
    void WriteJointEnd(int32_t indent);
    void WriteMotionHeader(int32_t frameCount, double frameTime);
    // rotation holds the angles in the order applied (Y, X, Z); they are
    // written Z X Y.
    void WriteFrameValues(bool isRoot, const VykVector4& translation, const VykVector4& rotation,
                          bool rotationOnly);
    void BeginFrame() {}
    void EndFrame();

    const VykArray<VykBvhJoint*>& GetJoints() const { return mJoints; }
    int32_t GetTotalChannels() const { return mTotalChannels; }
    int32_t GetFrameCount() const { return mFrameCount; }
    double GetFrameTime() const { return mFrameTime; }

private:
    void FreeJoints();
    VykBvhJoint* AddJoint(VykBvhJoint* parent);
    bool ReadMotionHeader();
    bool ReadJoint(VykBvhJoint* parent, int32_t depth);
    bool ReadJointBody(VykBvhJoint* joint, int32_t depth);
    bool ReadEndSite(VykBvhJoint* parent);
    bool ReadOffset(VykVector4& offset);
    bool ReadChannels(VykBvhJoint* joint);
    void ComposeFrame(VykBvhJoint* joint, const double* values);
    void AppendKeys(const std::vector<int64_t>& times);
    void FinishCurves();
    void WriteOffset(const VykVector4& offset, int32_t indent);

    // The keyword tables, per object since matching counts in them.
    VykMotionKeyword mSections[3] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
    VykMotionKeyword mRoot[2] = {{"ROOT", 0}, {"", 0}};
    VykMotionKeyword mBody[7] = {{"{", 0},        {"OFFSET", 0}, {"CHANNELS", 0}, {"JOINT", 0},
                                 {"End Site", 0}, {"}", 0},      {"", 0}};
    VykMotionKeyword mChannels[7] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0}, {"Xrotation", 0},
                                     {"Yrotation", 0}, {"Zrotation", 0}, {"", 0}};
    VykMotionKeyword mMotionHeader[3] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

    VykIOSettings* mSettings = nullptr;
    VykArray<VykBvhJoint*> mJoints;
    int32_t mTotalChannels = 0;
    int32_t mFrameCount = 0;
    double mFrameTime = 0.0;
};
