// What the marker-file tests share: the scene test of the motion tests, the
// curves an import made for one marker node, and a scene of markers to export.
#pragma once

#include "tests/formats/motion/VykBvhTestSupport.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <string>
#include <vector>

namespace vyk_marker_test {

using MarkerSceneTest = vyk_bvh_test::BvhSceneTest;
using vyk_bvh_test::FindNode;
using vyk_bvh_test::ReadText;

constexpr const char* kCorrupted = "File is corrupted (or invalid)";

// The keys of one marker node in the first layer of the take's stack.
struct MarkerKeys
{
    std::vector<double> times; // seconds
    std::vector<double> x, y, z, occlusion;
    // Every translation key cubic with automatic tangents (the default
    // attribute), every occlusion key constant.
    bool keyKindsAsImported = true;
};

inline KFCurve* MarkerChannel(VykProperty property, VykAnimLayer* layer, const char* channel)
{
    if (!property.IsValid())
        return nullptr;
    const VykString name = property.GetNameString();
    VykAnimCurve* curve = property.GetCurve(layer, name.Buffer(), channel, false);
    return curve ? curve->GetKFCurve() : nullptr;
}

inline MarkerKeys KeysOf(VykScene* scene, VykNode* node, const std::string& take)
{
    MarkerKeys keys;
    VykAnimStack* stack = scene->FindAnimStack(take.c_str());
    VykAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    if (!layer || !node)
        return keys;
    VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
    KFCurve* curves[4] = {MarkerChannel(translation, layer, "X"), MarkerChannel(translation, layer, "Y"),
                          MarkerChannel(translation, layer, "Z"),
                          node->GetMarker() ? MarkerChannel(node->GetMarker()->GetOcclusionProperty(), layer, nullptr)
                                            : nullptr};
    std::vector<double>* values[4] = {&keys.x, &keys.y, &keys.z, &keys.occlusion};
    for (int c = 0; c < 4; ++c) {
        if (!curves[c])
            continue;
        for (int i = 0; i < curves[c]->GetKeyCount(); ++i) {
            values[c]->push_back(curves[c]->GetKeyValue(i));
            const int32_t interpolation = curves[c]->GetKeyFlags(i) & eVykKeyInterpolationMask;
            if (c < 3 ? curves[c]->GetKeyAttribute(i) != KFCurve::GetDefaultAttribute()
                      : interpolation != eVykKeyConstant)
                keys.keyKindsAsImported = false;
            if (c == 0)
                keys.times.push_back(curves[c]->GetKeyTime(i).GetSecondDouble());
        }
    }
    return keys;
}

// The names of the children of the segment node, in order.
inline std::vector<std::string> ChildNames(VykNode* segment)
{
    std::vector<std::string> names;
    for (int i = 0; segment && i < segment->GetChildCount(); ++i)
        names.push_back(segment->GetChild(i)->GetName());
    return names;
}

// Export options for count frames from start seconds at rate.
inline void SetExportRange(VykIOSettings& settings, double start, int count, double rate)
{
    VykTime time;
    time.SetSecondDouble(start);
    settings.SetTime("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", time);
    settings.SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", count);
    settings.GetExportMotionSettings().SetFrameRate(0, rate);
}

// Selects every child of segment (the marker nodes of an import).
inline void SelectChildren(VykNode* segment)
{
    for (int i = 0; segment && i < segment->GetChildCount(); ++i)
        segment->GetChild(i)->SetSelected(true);
}

// One marker of a scene to export.
struct SceneMarker
{
    const char* name;
    VykDouble3 position; // centimetres
    bool selected;
    bool occludedFromFrame2; // from 1/60 s on
};

// A selected segment node named segmentName with the markers, in the layer
// of the active take "take".
inline void BuildMarkerScene(VykManager* manager, VykScene* scene, const char* segmentName,
                             const std::vector<SceneMarker>& markers)
{
    scene->CreateAnimStackWithLayer("take");
    scene->ActiveAnimStackName.Set("take");
    VykAnimLayer* layer = scene->FindAnimStack("take")->GetLayer(0);
    VykNode* segment = VykNode::Create(manager, segmentName);
    segment->SetNodeAttribute(VykOpticalReference::Create(manager, ""));
    segment->SetSelected(true);
    scene->GetRootNode()->AddChild(segment);
    for (const SceneMarker& m : markers) {
        VykNode* node = VykNode::Create(manager, m.name);
        VykMarker* marker = VykMarker::Create(manager, "");
        marker->SetType(VykMarker::eOptical);
        node->SetNodeAttribute(marker);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(m.position);
        node->SetSelected(m.selected);
        segment->AddChild(node);
        if (!m.occludedFromFrame2)
            continue;
        VykProperty occlusion = marker->GetOcclusionProperty();
        occlusion.GetCurveNodeOfLayer(layer, true);
        KFCurve* curve = occlusion.GetCurve(layer, "Occlusion", nullptr, true)->GetKFCurve();
        VykTime second;
        second.SetSecondDouble(1.0 / 60.0);
        curve->AppendKeyFast(VykTime(0), 0.0f);
        curve->AppendKeyFast(second, 1.0f);
        curve->SetKeyInterpolation(0, eVykKeyConstant);
    }
}

} // namespace vyk_marker_test
