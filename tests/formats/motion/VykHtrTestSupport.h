// What the HTR tests share: import with a hook after the options step, a
// generator of HTR texts, and the test's own forward kinematics.
#pragma once

#include "VykBvhTestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vyk_htr_test {

using vyk_bvh_test::Mat3;

// The rotation of x, y, z angles (degrees) for an order text such as "ZYX":
// the product of the axis rotations in the text's order, so the last letter
// turns a vector first.
inline Mat3 HtrRotation(const std::string& order, const double degrees[3])
{
    Mat3 m = vyk_bvh_test::Identity3();
    for (char letter : order)
        m = vyk_bvh_test::Multiply(m, vyk_bvh_test::AxisRotation(letter - 'X', degrees[letter - 'X']));
    return m;
}

// One segment of a test file: translation (file units), rotation (degrees), length.
struct HtrTestSegment
{
    std::string name;
    std::string parent;
    double base[7];
    std::vector<std::array<double, 6>> frames;
};

// How a test file states its values.
struct HtrTestLayout
{
    const char* units = "mm";
    double unitScale = 0.1; // centimetres per file unit
    bool radians = false;
    const char* order = "ZYX";
    double scaleFactor = 1.0;
};

// The HTR text of the segments: hierarchy in list order, base positions in
// that order, frame sections in sectionOrder (indexes into the list).
inline std::string HtrText(const std::vector<HtrTestSegment>& segments, const HtrTestLayout& layout,
                           const std::vector<int>& sectionOrder, int rate = 30)
{
    const double angle = layout.radians ? M_PI / 180.0 : 1.0;
    char line[512];
    std::string text = "# written by the test\n[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\n";
    std::snprintf(line, sizeof(line),
                  "NumSegments %zu\nNumFrames %zu\nDataFrameRate %d\nEulerRotationOrder %s\nCalibrationUnits %s\n"
                  "RotationUnits %s\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor %.17g\n",
                  segments.size(), segments.empty() ? 0 : segments[0].frames.size(), rate, layout.order,
                  layout.units, layout.radians ? "Radians" : "Degrees", layout.scaleFactor);
    text += line;
    text += "[SegmentNames&Hierarchy]\n";
    for (const HtrTestSegment& s : segments)
        text += s.name + "\t" + s.parent + "\n";
    text += "[BasePosition]\n";
    for (const HtrTestSegment& s : segments) {
        std::snprintf(line, sizeof(line), "%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\n", s.name.c_str(),
                      s.base[0], s.base[1], s.base[2], s.base[3] * angle, s.base[4] * angle, s.base[5] * angle,
                      s.base[6]);
        text += line;
    }
    for (int index : sectionOrder) {
        const HtrTestSegment& s = segments[static_cast<size_t>(index)];
        text += "[" + s.name + "]\n";
        for (size_t f = 0; f < s.frames.size(); ++f) {
            const auto& v = s.frames[f];
            std::snprintf(line, sizeof(line), "%zu\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t1.5\n", f + 1, v[0],
                          v[1], v[2], v[3] * angle, v[4] * angle, v[5] * angle);
            text += line;
        }
    }
    text += "[EndOfFile]\n";
    return text;
}

// Global rotation (column-vector form) and position (centimetres) of each
// segment at one frame, by the test's own reading of the format.
struct HtrTestPose
{
    std::vector<Mat3> rotation;
    std::vector<std::array<double, 3>> position;
};

inline HtrTestPose HtrForwardKinematics(const std::vector<HtrTestSegment>& segments, const HtrTestLayout& layout,
                                        size_t frame)
{
    HtrTestPose pose;
    pose.rotation.resize(segments.size());
    pose.position.resize(segments.size());
    std::vector<bool> done(segments.size(), false);
    const double length = layout.unitScale / layout.scaleFactor;
    // Parents may come later in the list: repeat until every segment is placed.
    for (size_t pass = 0; pass < segments.size(); ++pass) {
        for (size_t i = 0; i < segments.size(); ++i) {
            if (done[i])
                continue;
            int parent = -1;
            for (size_t p = 0; p < segments.size(); ++p)
                parent = segments[p].name == segments[i].parent ? static_cast<int>(p) : parent;
            if (parent >= 0 && !done[static_cast<size_t>(parent)])
                continue;
            const HtrTestSegment& s = segments[i];
            const auto& v = s.frames[frame];
            const double frameAngles[3] = {v[3], v[4], v[5]};
            const Mat3 local = vyk_bvh_test::Multiply(HtrRotation(layout.order, s.base + 3), HtrRotation(layout.order, frameAngles));
            const double t[3] = {(s.base[0] + v[0]) * length, (s.base[1] + v[1]) * length, (s.base[2] + v[2]) * length};
            Mat3 parentRotation = vyk_bvh_test::Identity3();
            std::array<double, 3> parentPosition{};
            if (parent >= 0) {
                parentRotation = pose.rotation[static_cast<size_t>(parent)];
                parentPosition = pose.position[static_cast<size_t>(parent)];
            }
            for (int r = 0; r < 3; ++r)
                pose.position[i][r] = parentPosition[r] + parentRotation[r][0] * t[0] + parentRotation[r][1] * t[1] +
                                      parentRotation[r][2] * t[2];
            pose.rotation[i] = vyk_bvh_test::Multiply(parentRotation, local);
            done[i] = true;
        }
    }
    return pose;
}

// Three segments, the chest listed before its parent, with turns on every axis.
inline std::vector<HtrTestSegment> HtrTestSkeleton()
{
    std::vector<HtrTestSegment> segments = {
        {"Chest", "Hips", {0, 250, 10, 5, -10, 15, 250}, {}},
        {"Hips", "GLOBAL", {20, 900, -30, 0, 90, 0, 100}, {}},
        {"Head", "Chest", {0, 180, 0, -20, 0, 5, 120}, {}},
    };
    segments[0].frames = {{{0, 0, 0, 10, 20, 30}}, {{1, 2, 3, 40, -50, 60}}, {{0, -5, 2, -170, 80, 100}}};
    segments[1].frames = {{{0, 0, 0, 0, 0, 0}}, {{100, 20, -30, 15, 30, -45}}, {{250, 40, -60, 120, -30, 90}}};
    segments[2].frames = {{{0, 0, 0, 5, 5, 5}}, {{0, 1, 0, -30, 10, 0}}, {{2, 0, 1, 45, 45, 45}}};
    return segments;
}

using vyk_bvh_test::FindNode;
using vyk_bvh_test::ReadText;

// The BVH tests' scene, settings and folder, with a hook between the
// importer's options step and its read.
class HtrSceneTest : public vyk_bvh_test::BvhSceneTest
{
protected:
    using Hook = std::function<void(VykIOSettings&)>;

    // Imports path into scene (the test's scene by default); afterOptions
    // runs between the options step and the read.
    bool ImportWith(const std::string& path, const Hook& afterOptions, VykScene* scene = nullptr)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        if (afterOptions)
            afterOptions(*mSettings);
        imported = imported && importer->Import(scene ? scene : mScene);
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }
    bool ImportHtr(const std::string& text, const std::string& name = "run.htr", const Hook& afterOptions = {})
    {
        return ImportWith(mFolder.WriteFile(name, text), afterOptions);
    }
};

} // namespace vyk_htr_test
