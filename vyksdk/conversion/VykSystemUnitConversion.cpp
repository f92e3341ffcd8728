// Converting the nodes of a scene from one length unit to another: the
// top-level nodes (or a "Vyk_Root" wrapper) take the change on their
// translation and scaling, and everything whose values are global or
// physical (cluster matrices, poses, lights, clip planes) follows.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <cmath>
#include <unordered_set>

namespace vyk_unit_conversion_detail {

constexpr int kSkinDeformer = 1;
constexpr int32_t kInheritRrs = 2;
constexpr const char* kPhotometricNames[] = {"illuminanceAt",   "disc_radius",     "cylinder_radius",
                                             "sphere_radius",   "rectangle_width", "rectangle_length"};

bool IsFinitePositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

VykAffineMatrix Translation(const VykVector4& t)
{
    VykAffineMatrix m;
    m[3][0] = t[0];
    m[3][1] = t[1];
    m[3][2] = t[2];
    return m;
}

VykAffineMatrix Uniform(double k)
{
    return VykScalingMatrix(VykVector4(k, k, k, 0.0));
}

VykVector4 Point(const VykAffineMatrix& m, const VykVector4& p)
{
    return m.MultT(VykVector4(p[0], p[1], p[2], 1.0));
}

VykVector4 Triple(const VykDouble3& value)
{
    return VykVector4(value[0], value[1], value[2], 0.0);
}

void MultiplyTriple(VykProperty property, double factor)
{
    VykDouble3 value = property.GetDouble3();
    for (int i = 0; i < 3; ++i)
        value[i] *= factor;
    property.Set(value);
}

// One conversion from unit F into unit U with the factor k.
class UnitConversion
{
public:
    UnitConversion(const VykSystemUnit& target, double k, const VykUnitConversionOptions& options)
        : mTarget(target), mK(k), mX(Uniform(k)), mOptions(options)
    {
    }

    // The multiplier when it applies: 1 for exactly 1 and for a value that
    // is not finite and positive (it would collapse or poison the scene).
    double Multiplier() const
    {
        const double multiplier = mTarget.GetMultiplier();
        return IsFinitePositive(multiplier) ? multiplier : 1.0;
    }

    // The node's own scaling, or its children's, times the multiplier.
    void ApplyMultiplier(VykNode* node, bool toChildren) const
    {
        const double multiplier = Multiplier();
        if (multiplier == 1.0 || !node)
            return;
        if (!toChildren) {
            MultiplyTriple(node->GetNodeProperties()[VykNodeProperty::LclScaling], multiplier);
            return;
        }
        for (int c = 0; c < node->GetChildCount(); ++c)
            MultiplyTriple(node->GetChild(c)->GetNodeProperties()[VykNodeProperty::LclScaling], multiplier);
    }

    // start: the node whose children take the change (top level), or whose
    // own scaling took it already (a wrapper: skipTopLevel). parentFactor is
    // the factor by which the scaling of the nodes right below the changed
    // level grew.
    void ConvertNodes(VykNode* start, bool skipTopLevel, double parentFactor) const
    {
        if (!start)
            return;
        std::unordered_set<const VykNode*> topLevel;
        if (!skipTopLevel) {
            VykNodeCollector collector;
            collector.Collect(start, VykNodeCollector::eChildren, nullptr);
            VykArray<VykAffineMatrix> saved;
            for (VykNode* node : collector.nodes)
                saved.Add(node->EvaluateLocalTransform(VykTime(VykTime::kInfinite), 0, false, true));
            ScaleCurveNodes(collector.scalingCurveNodes, mK);
            ScaleCurveNodes(collector.translationCurveNodes, mK);
            for (VykNode* node : collector.nodes) {
                VykNodeProperties& properties = node->GetNodeProperties();
                MultiplyTriple(properties[VykNodeProperty::LclTranslation], mK);
                MultiplyTriple(properties[VykNodeProperty::LclScaling], mK);
                // The limits of the nodes whose values grew grow with them,
                // before the pivots are fitted to the clamped values.
                if (mOptions.ScaleLimits)
                    ScaleLimits(node);
                topLevel.insert(node);
            }
            for (int i = 0; i < collector.nodes.GetCount(); ++i)
                AdjustPivots(collector.nodes[i], saved[i]);
            if (mOptions.ScaleNonInheritingNodes) {
                for (VykNode* node : collector.nodes)
                    ScaleNonInheritingChildren(node, parentFactor);
            }
        } else if (mOptions.ScaleNonInheritingNodes) {
            ScaleNonInheritingChildren(start, parentFactor);
        }
        // Every node below the start, each handled as the walk meets it; only
        // a node with an attribute can hold clusters, a light or a camera, and
        // counting them spares reading the default attribute index.
        if (!mOptions.ScaleClusterMatrices && !mOptions.ScaleLightIntensity && !mOptions.ScalePhotometricValues &&
            !mOptions.ScaleClipPlanes)
            return;
        // The attributes VykNode::GetNodeAttributeCount counts, through one
        // query made for the walk.
        const VykCriteria attributes =
            VykCriteria::ObjectType(VykNodeAttribute::ClassId) && VykCriteria::ObjectType(VykObject::ClassId);
        VykNodeCollector::ForEachBelow(start, [&](VykNode* node) {
            if (node->GetRootProperty().GetSrcCount(attributes) == 0)
                return;
            if (mOptions.ScaleClusterMatrices)
                ScaleClusterMatrices(node);
            if (mOptions.ScaleLightIntensity)
                ScaleLightIntensity(node);
            if (mOptions.ScalePhotometricValues)
                ScalePhotometricValues(node);
            if (mOptions.ScaleClipPlanes)
                ScaleClipPlanes(node);
        });
    }

    // Global entries, and local entries of nodes right under the root, become
    // X x M and move last, in reverse order.
    void ConvertPoses(VykScene* scene) const
    {
        const VykNode* root = scene->GetRootNode();
        for (int p = 0; p < scene->GetPoseCount(); ++p) {
            VykPose* pose = scene->GetPose(p);
            if (!pose)
                continue;
            VykArray<int> positions;
            VykArray<VykMatrix> matrices;
            const VykMatrix x(mX);
            for (int i = 0; i < pose->GetCount(); ++i) {
                const VykNode* node = pose->GetNode(i);
                if (pose->IsLocalMatrix(i) && !(node && node->GetParent() == root))
                    continue;
                positions.Add(i);
                matrices.Add(x * pose->GetMatrix(i));
            }
            if (positions.GetCount() > 0)
                pose->ReplaceEntries(positions, matrices);
        }
    }

private:
    static void ScaleCurveNodes(const VykArray<VykAnimCurveNode*>& curveNodes, double k)
    {
        for (VykAnimCurveNode* curveNode : curveNodes) {
            for (int c = 0; c < 3; ++c) {
                VykProperty channel = curveNode->GetChannel(c);
                if (!channel.IsValid())
                    continue;
                channel.Set(channel.GetDouble() * k);
                VykAnimCurve* curve = curveNode->GetCurve(c, 0);
                if (!curve || curve->GetKeyCount() == 0)
                    continue;
                curve->BeginKeyChanges();
                for (int key = 0; key < curve->GetKeyCount(); ++key) {
                    curve->MultiplyKeyValue(key, static_cast<float>(k));
                    curve->MultiplyKeySlopes(key, static_cast<float>(k));
                }
                curve->EndKeyChanges();
            }
        }
    }

    // The children of a node whose scaling grew by factor that ignore their
    // parent's scaling ("InheritType" 2) grow by it themselves; deeper ones
    // already take the new scale from their parents.
    void ScaleNonInheritingChildren(VykNode* parent, double factor) const
    {
        VykNodeCollector children;
        for (int c = 0; c < parent->GetChildCount(); ++c) {
            VykNode* child = parent->GetChild(c);
            int32_t inherit = 0;
            child->GetInheritType(inherit);
            if (inherit != kInheritRrs)
                continue;
            children.nodes.Add(child);
            children.CollectTransformCurveNodes(child);
        }
        ScaleCurveNodes(children.scalingCurveNodes, mK);
        for (VykNode* child : children.nodes)
            MultiplyTriple(child->GetNodeProperties()[VykNodeProperty::LclScaling], factor);
    }

    // Fits the rotation pivot, rotation offset and scaling offset of pivot
    // set 0 so that the node's local transform becomes X x L with its new
    // translation and scaling.
    void AdjustPivots(VykNode* node, const VykAffineMatrix& l) const
    {
        const VykTime infinite(VykTime::kInfinite);
        const VykVector4 t = node->EvaluateLocalTranslation(infinite, 0, false, true);
        const VykVector4 r = node->EvaluateLocalRotation(infinite, 0, false, true);
        const VykVector4 s = node->EvaluateLocalScaling(infinite, 0, false, true);
        const VykVector4 ro = node->GetRotationOffset(0);
        const VykVector4 rp = node->GetRotationPivot(0);
        const VykVector4 sp = node->GetScalingPivot(0);
        // The rotation as the evaluation builds it (order, pre-rotation,
        // inverted post-rotation), so the fitted offsets reproduce X x L.
        VykAffineMatrix q;
        node->GetTransform().ComputeRotationMatrix(q, r, false);
        VykVector4 tOverK = t;
        for (int i = 0; i < 3; ++i)
            tOverK[i] /= mK;
        const VykAffineMatrix aroundRp = Translation(rp) * q * Translation(rp).Inverse();
        const VykVector4 p = Point(mX * Translation(tOverK) * Translation(ro) * aroundRp, rp);
        const VykVector4 newRp = Point((Translation(t) * Translation(ro) * aroundRp).Inverse(), p);
        const VykAffineMatrix aroundNewRp = Translation(newRp) * q * Translation(newRp).Inverse();
        const VykVector4 newRo = (Translation(ro) * aroundRp * aroundNewRp.Inverse()).GetT();
        const VykAffineMatrix scaling = Translation(sp) * VykScalingMatrix(s) * Translation(sp).Inverse();
        const VykAffineMatrix rotationPart = Translation(t) * Translation(newRo) * aroundNewRp;
        const VykVector4 newSo = (rotationPart.Inverse() * mX * l * scaling.Inverse()).GetT();
        node->SetRotationPivot(0, VykVector4(newRp[0], newRp[1], newRp[2], 1.0));
        node->SetRotationOffset(0, VykVector4(newRo[0], newRo[1], newRo[2], 1.0));
        node->SetScalingOffset(0, VykVector4(newSo[0], newSo[1], newSo[2], 1.0));
    }

    void ScaleLimits(VykNode* node) const
    {
        VykLimitsHelper limits(node);
        for (int kind : {2, 0}) {
            limits.SetMin(kind, limits.GetMin(kind) * mK);
            limits.SetMax(kind, limits.GetMax(kind) * mK);
        }
    }

    void ScaleClusterMatrices(VykNode* node) const
    {
        VykGeometry* geometry = node->GetGeometry();
        if (!geometry)
            return;
        for (int d = 0; d < geometry->GetDeformerCount(kSkinDeformer); ++d) {
            auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(d, kSkinDeformer));
            for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
                VykCluster* cluster = skin->GetCluster(c);
                cluster->SetTransformMatrix(mX * cluster->GetTransformMatrix());
                cluster->SetTransformLinkMatrix(mX * cluster->GetTransformLinkMatrix());
                cluster->SetTransformAssociateModelMatrix(mX * cluster->GetTransformAssociateModelMatrix());
            }
        }
    }

    // Animated intensity follows the light's decay: k, k^2 or k^3.
    void ScaleLightIntensity(VykNode* node) const
    {
        VykLight* light = node->GetLight();
        VykScene* scene = light ? node->GetScene() : nullptr;
        if (!scene)
            return;
        double f = 1.0;
        switch (light->DecayType.GetInt()) {
        case 1: f = mK; break;
        case 2: f = mK * mK; break;
        case 3: f = mK * mK * mK; break;
        default: return;
        }
        if (f == 1.0)
            return;
        const float factor = static_cast<float>(f);
        for (int s = 0; s < scene->GetMemberCount<VykAnimStack>(); ++s) {
            VykAnimStack* stack = scene->GetMember<VykAnimStack>(s);
            for (int l = 0; l < stack->GetMemberCount<VykAnimLayer>(); ++l) {
                VykAnimLayer* layer = stack->GetMember<VykAnimLayer>(l);
                VykAnimCurveNode* curveNode = light->Intensity.GetCurveNodeOfLayer(layer, false);
                if (!curveNode)
                    continue;
                VykProperty channel = curveNode->GetChannel(0);
                if (channel.IsValid())
                    channel.Set(channel.GetFloat() * factor);
                VykAnimCurve* curve = light->Intensity.GetCurve(layer, light->Intensity.GetName(), nullptr, false);
                for (int key = 0; curve && key < curve->GetKeyCount(); ++key) {
                    curve->MultiplyKeyValue(key, factor);
                    curve->MultiplyKeySlopes(key, factor);
                }
            }
        }
    }

    void ScalePhotometricValues(VykNode* node) const
    {
        VykLight* light = node->GetLight();
        if (!light)
            return;
        for (const char* name : kPhotometricNames) {
            VykProperty property = light->FindProperty(name, true);
            if (property.IsValid())
                property.Set(property.GetDouble() * mK);
        }
        VykProperty axis = light->FindProperty("cylinder_axis", true);
        if (axis.IsValid())
            MultiplyTriple(axis, mK);
    }

    void ScaleClipPlanes(VykNode* node) const
    {
        VykCamera* camera = node->GetCamera();
        if (!camera)
            return;
        for (const char* name : {"NearPlane", "FarPlane"}) {
            VykProperty property = camera->FindProperty(name, true);
            if (property.IsValid())
                property.Set(property.GetDouble() * mK);
        }
    }

    const VykSystemUnit& mTarget;
    double mK;
    VykAffineMatrix mX;
    const VykUnitConversionOptions& mOptions;
};

// k for a conversion from source into target; false when the units or k
// are not finite and positive.
bool ConversionFactor(const VykSystemUnit& source, const VykSystemUnit& target, double& k)
{
    if (!IsFinitePositive(source.GetScaleFactor()) || !IsFinitePositive(target.GetScaleFactor()))
        return false;
    k = target.GetConversionFactorFrom(source);
    return IsFinitePositive(k);
}

const VykUnitConversionOptions& OptionsOrDefault(const VykUnitConversionOptions* options)
{
    return options ? *options : DefaultUnitConversionOptions;
}

} // namespace vyk_unit_conversion_detail

void VykSystemUnit::ConvertScene(VykScene* scene, const VykUnitConversionOptions* options) const
{
    namespace detail = vyk_unit_conversion_detail;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings)
        return;
    const VykSystemUnit source = settings->GetSystemUnit();
    double k = 1.0;
    if (!detail::ConversionFactor(source, *this, k))
        return;
    if (*this != source) {
        const detail::UnitConversion conversion(*this, k, detail::OptionsOrDefault(options));
        conversion.ApplyMultiplier(scene->GetRootNode(), true);
        conversion.ConvertNodes(scene->GetRootNode(), false, k * conversion.Multiplier());
        conversion.ConvertPoses(scene);
    }
    settings->SetOriginalSystemUnit(source);
    settings->SetSystemUnit(*this);
}

void VykSystemUnit::ConvertSceneWithRoot(VykScene* scene, VykNode* vykRoot,
                                         const VykUnitConversionOptions* options) const
{
    namespace detail = vyk_unit_conversion_detail;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings || !IsVykRootNode(vykRoot))
        return;
    const VykSystemUnit source = settings->GetSystemUnit();
    double k = 1.0;
    if (*this == source || !detail::ConversionFactor(source, *this, k))
        return;
    const detail::UnitConversion conversion(*this, k, detail::OptionsOrDefault(options));
    vykRoot->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(k, k, k));
    conversion.ApplyMultiplier(vykRoot, false);
    conversion.ConvertNodes(vykRoot, true, k * conversion.Multiplier());
    conversion.ConvertPoses(scene);
    settings->SetSystemUnit(*this);
}

void VykSystemUnit::ConvertChildren(VykNode* node, const VykSystemUnit& source,
                                    const VykUnitConversionOptions* options) const
{
    namespace detail = vyk_unit_conversion_detail;
    double k = 1.0;
    if (!node || *this == source || !detail::ConversionFactor(source, *this, k))
        return;
    const detail::UnitConversion conversion(*this, k, detail::OptionsOrDefault(options));
    conversion.ConvertNodes(node, false, k);
}
