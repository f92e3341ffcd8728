// What a scene holds that the VYK 6 layout cannot: each kind is posted once
// to the issue log as a warning that names what is lost.
#include "vyksdk/formats/vyk/v6/VykVyk6LayoutLimits.h"

#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/document/VykScene.h"

#include <string>
#include <vector>

namespace {

// One kind of loss: the text that opens its warning and what it names.
struct Loss
{
    // Ends in a colon, because Post appends a space and the joined names directly after it.
    const char* text;
    // In the order found, repeats included; Post drops a name only when it directly follows an
    // equal one.
    std::vector<std::string> names;

    void Add(std::string name) { names.push_back(std::move(name)); }
};

// The names a geometry's blend shapes come back with: one target per
// channel, held as one name per target; the first target's name gives the
// one blend shape its name.
void CheckBlendShapes(VykGeometry& geometry, Loss& targetNames, Loss& shapeNames, Loss& extraTargets)
{
    // Declared outside both loops, since the geometry gets one blend shape back. The name taken
    // from its first usable target is compared with every later blend shape and channel as well.
    std::string readBlendShape;
    bool first = true;
    for (int d = 0; d < geometry.GetDeformerCount(); ++d) {
        VykDeformer* deformer = geometry.GetDeformer(d);
        // The class check is what makes the cast below valid; deformers of other classes are
        // passed over.
        if (!deformer || !deformer->GetClassId().Is(VykBlendShape::ClassId))
            continue;
        auto* blendShape = static_cast<VykBlendShape*>(deformer);
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            VykShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            // A channel without a first target has no record name to compare. It is skipped before
            // first is cleared, so the next channel that has a target can still give the blend
            // shape its name.
            if (!shape)
                continue;
            // Starts at 1 because target 0 is the one the layout holds; each further target is
            // reported by its own name.
            for (int t = 1; t < channel->GetTargetShapeCount(); ++t) {
                if (VykShape* extra = channel->GetTargetShape(t))
                    extraTargets.Add(extra->GetName());
            }
            const std::string record = VykSceneDowngrade::ShapeRecordName(*blendShape, *channel, *shape);
            // Split at the last dot: "Face.Smile" gives blend shape "Face" and channel "Smile",
            // while "A.B.C" gives "A.B" and "C".
            const size_t dot = record.rfind('.');
            if (first && dot != std::string::npos)
                readBlendShape = record.substr(0, dot);
            first = false;
            // A record name without a dot stands for the channel name as a whole.
            const std::string readChannel = dot == std::string::npos ? record : record.substr(dot + 1);
            if (record != shape->GetName())
                targetNames.Add(std::string(shape->GetName()) + " -> " + record);
            if (readChannel != channel->GetName())
                shapeNames.Add(std::string(channel->GetName()) + " -> " + readChannel);
            // Tested once per channel, so a blend shape can add the same text several times. With
            // "Face" read first, a second blend shape "Body" adds "Body -> Face" for each of its
            // channels that has a first target.
            if (readBlendShape != blendShape->GetName())
                shapeNames.Add(std::string(blendShape->GetName()) + " -> " + readBlendShape);
        }
    }
}

// A curve node counts as keyed as soon as one curve on one of its channels has a key. Curves
// without keys lose nothing in the write, so nodes that hold only those are not reported.
bool HasKeys(VykAnimCurveNode& curveNode)
{
    for (int c = 0; c < curveNode.GetChannelCount(); ++c) {
        for (int i = 0; i < curveNode.GetCurveCount(c); ++i) {
            VykAnimCurve* curve = curveNode.GetCurve(c, i);
            if (curve && curve->GetKeyCount() > 0)
                return true;
        }
    }
    return false;
}

// The keyed curve nodes of the later layers go into the legacy layers of the
// first layer's channel records: a property without a curve node in the
// first layer, or an object the first layer does not animate, has no record.
void CheckLaterLayers(VykAnimStack& stack, Loss& layers)
{
    VykAnimLayer* first = stack.GetLayer(0);
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    // Starts at the second layer, so a stack with one layer reports nothing; a null first layer
    // ends the loop before its first pass.
    for (int l = 1; first && l < stack.GetLayerCount(); ++l) {
        VykAnimLayer* layer = stack.GetLayer(l);
        for (int n = 0; layer && n < layer->GetMemberCount(curveNodes); ++n) {
            auto* curveNode = static_cast<VykAnimCurveNode*>(layer->GetMember(curveNodes, n));
            if (!curveNode || !HasKeys(*curveNode))
                continue;
            const VykProperty root = curveNode->GetRootProperty();
            // One curve node can drive several properties, and each is judged on its own: some may
            // find a record in the first layer while others do not.
            for (int d = 0; d < root.GetDstPropertyCount(); ++d) {
                const VykProperty property = root.GetDstProperty(d);
                VykObject* owner = property.GetOwner();
                // Both conditions must hold for the keys to be kept: the first layer has a curve
                // node for this very property, and it animates the owner. Failing either one
                // reports the property. A property without an owner is passed over, as the entry
                // needs the owner's name.
                if (!owner || (property.GetCurveNodeOfLayer(first, false) && VykHasAnimatedProperty(owner, first)))
                    continue;
                // Gives a path such as "Take/Layer2/Cube.Lcl Rotation", so that the same property
                // lost from two layers appears as two entries.
                layers.Add(std::string(stack.GetName()) + "/" + layer->GetName() + "/" + owner->GetName() + "." +
                           property.GetName());
            }
        }
    }
}

// Whether any setting of the layer differs from a new layer's.
bool HasOwnSettings(VykAnimLayer& layer)
{
    const VykDouble3 color = layer.Color.GetDouble3();
    // The literals are the values taken for a new layer, compared exactly: a colour component of
    // 0.81 already counts as a setting. A weight that still reads 100 counts too when a source
    // object is connected to it.
    return layer.Weight.GetDouble() != 100.0 || layer.Weight.GetSrcObjectCount() > 0 || layer.Mute.GetBool() ||
           layer.Solo.GetBool() || layer.Lock.GetBool() || color[0] != 0.8 || color[1] != 0.8 || color[2] != 0.8 ||
           layer.BlendMode.GetInt() != 0 || layer.RotationAccumulationMode.GetInt() != 0 ||
           layer.ScaleAccumulationMode.GetInt() != 0 || layer.BlendModeBypass.GetUInt64() != 0;
}

// Turns one loss into one log entry, however many names it holds; a loss without names posts
// nothing.
void Post(VykIssueLog& log, const Loss& loss)
{
    if (loss.names.empty())
        return;
    std::string text = loss.text;
    std::string last;
    for (const std::string& name : loss.names) {
        // Compares with the previous name only: "a", "a", "b", "a" is posted as "a, b, a". The
        // entries are not sorted, so equal names that lie apart both stay.
        if (name == last)
            continue;
        // An empty last marks the start of the list: the first name follows the text after a
        // space, later ones after a comma.
        text += last.empty() ? " " : ", ";
        text += name;
        last = name;
    }
    log.AddDetail(VykIssueLog::eConversionLimit, VykString(text.c_str()), eVykIssueWarning);
}

} // namespace

void VykPostVyk6LayoutLimits(VykScene& scene)
{
    VykIssueLog* log = scene.GetManager() ? scene.GetManager()->GetUserNotification() : nullptr;
    // Without a manager or an issue log there is nowhere to post, so the scene is not walked at
    // all.
    if (!log)
        return;
    Loss targetNames{"VYK 6 holds one name per blend-shape target; target shapes come back renamed:", {}};
    Loss shapeNames{"VYK 6 holds one blend shape per geometry named by its first target; names come back changed:", {}};
    Loss extraTargets{"VYK 6 holds the first target of each blend-shape channel only; not written:", {}};
    Loss layers{"VYK 6 holds a later animation layer's keys only where the first layer animates the object and the "
                "property; not written:",
                {}};
    // The three blend-shape losses gather over all geometries before anything is posted, which
    // keeps it to one warning per kind instead of one per geometry.
    for (VykObject* object : VykSourcesOfClass(scene, VykGeometry::ClassId))
        CheckBlendShapes(*static_cast<VykGeometry*>(object), targetNames, shapeNames, extraTargets);
    Loss settings{"VYK 6 holds no animation layer settings (weight, mute, solo, lock, colour, blend and accumulation "
                  "modes); not written for:",
                  {}};
    for (VykObject* object : VykSourcesOfClass(scene, VykAnimStack::ClassId)) {
        auto* stack = static_cast<VykAnimStack*>(object);
        CheckLaterLayers(*stack, layers);
        // Starts at layer 0, unlike CheckLaterLayers: the first layer keeps its keys in this
        // layout but loses its settings like the others.
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            VykAnimLayer* layer = stack->GetLayer(l);
            if (layer && HasOwnSettings(*layer))
                settings.Add(std::string(stack->GetName()) + "/" + layer->GetName());
        }
    }
    // Posting waits until both walks are done; the order of this list is the order of the warnings
    // in the log.
    for (const Loss* loss : {&targetNames, &shapeNames, &extraTargets, &layers, &settings})
        Post(*log, *loss);
}
