/*
 * Answers whether keys drive an object or a single channel by going from a property to its first
 * curve node, then to a channel's first curve. Both public functions share the two helpers and so
 * apply the same test: one walks the root's descendants until a hit, the other looks a single
 * property up by name.
 */
#include "vyksdk/scene/animation/bridge/VykObjectAnimated.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_object_animated_detail {

// The first curve node source of an animatable property; null otherwise.
VykAnimCurveNode* FirstCurveNode(const VykProperty& property)
{
    // An invalid property is turned away before its flag is read.
    if (!property.IsValid() || !property.GetFlag(eVykPropertyAnimatable))
        return nullptr;
    return static_cast<VykAnimCurveNode*>(
        property.GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimCurveNode::ClassId), 0));
}

bool ChannelKeyed(const VykAnimCurveNode* node, int channel)
{
    // A negative channel counts as not keyed, and so does a channel whose keys sit on its second
    // or a later curve.
    const VykAnimCurve* curve = channel >= 0 ? node->GetCurve(channel, 0) : nullptr;
    return curve && curve->GetKeyCount() > 0;
}

} // namespace vyk_object_animated_detail

bool VykIsObjectAnimated(const VykObject* object)
{
    using namespace vyk_object_animated_detail;
    if (!object)
        return false;
    const VykProperty root = object->GetRootProperty();
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        const VykAnimCurveNode* node = FirstCurveNode(property);
        for (int c = 0; node && c < node->GetChannelCount(); ++c) {
            if (ChannelKeyed(node, c))
                return true;
        }
    }
    return false;
}

bool VykIsPropertyChannelAnimated(const VykObject* object, const char* propertyName, const char* channelName)
{
    using namespace vyk_object_animated_detail;
    if (!object || !propertyName)
        return false;
    const VykAnimCurveNode* node = FirstCurveNode(object->GetRootProperty().Find(propertyName, true));
    return node && ChannelKeyed(node, node->GetChannelIndex(channelName));
}
