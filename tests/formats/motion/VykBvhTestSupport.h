// What the BVH tests share: a scene and IO settings per test, import and
// export through the importer and exporter, and the test's own reading of a
// BVH text with forward kinematics to check the imported curves against.
#pragma once

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_bvh_test {

// Joined at compile time, so VYK_TEST_DATA_DIR has to expand to a string literal. It ends in a
// slash, and callers add only the file name.
const std::string kBvhData = VYK_TEST_DATA_DIR "/bvh/";

// Four frames of a root with two branches, one of them two joints deep,
// with End Sites and turns past 90 degrees.
inline const std::string kTripBvh = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                                   "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                   "  JOINT Spine\n  {\n    OFFSET 0 10 0\n"
                                   "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                   "    JOINT Neck\n    {\n      OFFSET 0 8 1\n"
                                   "      CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                   "      End Site\n      {\n        OFFSET 0 3 0\n      }\n    }\n  }\n"
                                   "  JOINT Leg\n  {\n    OFFSET 2 -1 0\n"
                                   "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                   "    End Site\n    {\n      OFFSET 0 -9 0\n    }\n  }\n}\n"
                                   "MOTION\nFrames: 4\nFrame Time: 0.0333333\n"
                                   "1 2 3 10 20 30 5 -5 15 40 0 -10 0 0 0\n"
                                   "1.5 2 3 170 -80 60 15 5 25 -30 10 20 1 2 3\n"
                                   "2 2.5 3 -175 85 -100 25 15 35 20 20 10 4 5 6\n"
                                   "2.5 3 3.5 90 -45 135 35 25 45 10 -60 0 7 8 9\n";

using Mat3 = std::array<std::array<double, 3>, 3>;

inline Mat3 Identity3()
{
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// The product a * b applies b first when used on column vectors, which is the order
// ForwardKinematics builds on.
inline Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    // Zeroed because the loop adds into each element.
    Mat3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

// A right-handed rotation about one axis, for column vectors.
inline Mat3 AxisRotation(int axis, double degrees)
{
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    Mat3 m = Identity3();
    // The two other axes in cyclic order, which keeps the sign of the turn the same for all three.
    // For Z, a is X and b is Y, so 90 degrees take X to Y; for Y, a is Z and b is X.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m[a][a] = c;
    m[a][b] = -s;
    m[b][a] = s;
    m[b][b] = c;
    return m;
}

// One joint of the test's own reading of a BVH text.
struct TestJoint
{
    std::string name;
    // Index into TestBvh::joints, always lower than the joint's own because parents are read
    // first; -1 marks a root.
    int parent = -1;
    double offset[3] = {};
    // Kept in file order, since that order decides both which row value belongs to a channel and
    // how the rotations combine.
    std::vector<int> kinds; // 0-2 position X Y Z, 3-5 rotation X Y Z
    bool endSite = false;
};

// Joints stand in file order with End Sites among them. A row holds one value per channel, joint
// after joint, and End Sites take none.
struct TestBvh
{
    std::vector<TestJoint> joints;
    std::vector<std::vector<double>> rows;
    // The count as the file states it; it is not compared with the number of rows.
    int frames = 0;
    double frameTime = 0.0;
};

// Reads a well-formed BVH text token by token.
inline TestBvh ParseTestBvh(const std::string& text)
{
    TestBvh bvh;
    std::istringstream in(text);
    std::string token;
    // Indices of the joints whose braces are open, innermost last. OFFSET and CHANNELS apply to
    // the last one, and its top is read unchecked, so braces must balance.
    std::vector<int> stack;
    // The joint just named, which the next opening brace puts on the stack.
    int pending = -1;
    // Words without a branch, such as HIERARCHY, MOTION and Frame, are passed over.
    while (in >> token) {
        if (token == "ROOT" || token == "JOINT" || token == "End") {
            TestJoint joint;
            if (token == "End") {
                in >> token; // Site
                joint.endSite = true;
                // Built the way the importer names its end nodes, as in LeftHand_End, so that
                // ExpectPoses can find them by name.
                joint.name = bvh.joints[stack.back()].name + "_End";
            } else {
                in >> joint.name;
            }
            // The joint's own brace has not been read yet, so the top of the stack is still its
            // parent.
            joint.parent = stack.empty() ? -1 : stack.back();
            bvh.joints.push_back(joint);
            pending = static_cast<int>(bvh.joints.size()) - 1;
        } else if (token == "{") {
            stack.push_back(pending);
        } else if (token == "}") {
            stack.pop_back();
        } else if (token == "OFFSET") {
            TestJoint& joint = bvh.joints[stack.back()];
            in >> joint.offset[0] >> joint.offset[1] >> joint.offset[2];
        } else if (token == "CHANNELS") {
            int count = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                std::string name;
                in >> name;
                // The first letter gives 0, 1 or 2 for X, Y or Z, and a rotation adds 3: Zrotation
                // is 2 + 3 = 5, Yposition is 1.
                const int axis = name[0] - 'X';
                bvh.joints[stack.back()].kinds.push_back(name.find("rotation") != std::string::npos ? axis + 3 : axis);
            }
        } else if (token == "Frames:") {
            in >> bvh.frames;
        } else if (token == "Time:") {
            in >> bvh.frameTime;
            // Takes the rest of the frame time line. The loop below then reads to the end of the
            // text, which also ends the outer loop.
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                std::istringstream values(line);
                std::vector<double> row;
                for (double v; values >> v;)
                    row.push_back(v);
                // Blank lines make no row, so a row's index equals its frame number.
                if (!row.empty())
                    bvh.rows.push_back(row);
            }
        }
    }
    return bvh;
}

// Global rotations (column-vector form) and positions of every joint for one row.
struct TestPose
{
    std::vector<Mat3> local;
    std::vector<Mat3> global;
    std::vector<std::array<double, 3>> position;
};

// Walks the joints once in file order and relies on each parent coming before its children. The
// row must hold a value for every channel, as it is read without a bounds check.
inline TestPose ForwardKinematics(const TestBvh& bvh, const std::vector<double>& row)
{
    TestPose pose;
    // Runs on across all joints, because the row is one flat list of channel values.
    size_t at = 0;
    for (const TestJoint& joint : bvh.joints) {
        Mat3 r = Identity3();
        double t[3] = {joint.offset[0], joint.offset[1], joint.offset[2]};
        // A position value replaces the offset on its axis and leaves the others. Rotations are
        // multiplied on the right in file order, so Z X Y gives Rz * Rx * Ry.
        for (int kind : joint.kinds) {
            const double value = row[at++];
            if (kind < 3)
                t[kind] = value;
            else
                r = Multiply(r, AxisRotation(kind - 3, value));
        }
        pose.local.push_back(r);
        if (joint.parent < 0) {
            pose.global.push_back(r);
            pose.position.push_back({t[0], t[1], t[2]});
            continue;
        }
        // These refer into the vectors that grow below, and growth may move the elements, so the
        // new position is worked out before anything is added.
        const Mat3& pr = pose.global[joint.parent];
        const auto& pp = pose.position[joint.parent];
        // Parent position plus the parent's global rotation applied to the local translation. The
        // joint's own rotation moves only its children.
        std::array<double, 3> p{};
        for (int i = 0; i < 3; ++i)
            p[i] = pp[i] + pr[i][0] * t[0] + pr[i][1] * t[1] + pr[i][2] * t[2];
        pose.global.push_back(Multiply(pr, r));
        pose.position.push_back(p);
    }
    return pose;
}

// Depth first, the node itself before its children; the first match wins and null means no such
// name.
inline VykNode* FindNode(VykNode* node, const std::string& name)
{
    if (!node)
        return nullptr;
    if (name == node->GetName())
        return node;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (VykNode* found = FindNode(node->GetChild(i), name))
            return found;
    }
    return nullptr;
}

// Binary mode keeps CR LF as it is in the file. A file that cannot be opened reads as an empty
// string.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BvhSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager comes first, since the scene and the settings are created on it.
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
    }
    // Only the manager is destroyed here; scene and settings pointers must not be used afterwards.
    void TearDown() override { mManager->Destroy(); }

    // Imports path into scene (the test's scene by default) with the test's settings.
    bool Import(const std::string& path, VykScene* scene = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        imported = imported && importer->Import(scene ? scene : mScene);
        // Taken before Destroy, after which the importer can no longer be asked. It is set on
        // success and failure alike, and a failed Initialize skips the import.
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }
    // The name matters to callers: it becomes the stack's name and appears in error messages.
    bool ImportText(const std::string& text, const std::string& name = "take.bvh")
    {
        return Import(mFolder.WriteFile(name, text));
    }
    // Exports the scene; optionsStep runs the writer's options step first and
    // beforeWrite then sets what the test wants.
    template <typename Before>
    bool Export(const std::string& path, bool optionsStep, Before beforeWrite, VykScene* scene = nullptr)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        bool written = exporter->Initialize(path.c_str(), -1, mSettings);
        if (written && optionsStep)
            written = exporter->GetExportOptions();
        // Runs even when an earlier step failed, and after the options step, so its values are the
        // ones in place when the export starts.
        beforeWrite(*mSettings);
        written = written && exporter->Export(scene ? scene : mScene);
        mStatus = exporter->GetStatus();
        exporter->Destroy();
        return written;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    // The status of the latest Import or Export; each call overwrites it.
    VykStatus mStatus;
    VykTestTempFolder mFolder{"vyk-bvh"};
};

} // namespace vyk_bvh_test
