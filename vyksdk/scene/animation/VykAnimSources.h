// The sources of a property that are objects of one class (curves on a
// channel, curve nodes on a property, layers in a stack), read straight from
// the property's source list in connection order. The answers are those of the
// object-type criteria queries, without composing a query or building the
// filtered view of the list that such a query keeps on the property.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_anim_sources {

// The object whose root the source is, when its class is classId or derives
// from it; null otherwise.
inline VykObject* ObjectOfClass(const VykPropertyHandle& source, const VykClassId& classId)
{
    if (source.GetId() != 0 || !source.GetPage())
        return nullptr;
    VykObject* owner = source.GetOwner();
    return owner && owner->GetRuntimeClassId().Is(classId) ? owner : nullptr;
}

inline int CountSourcesOfClass(const VykProperty& property, const VykClassId& classId)
{
    const VykPropertyHandle& handle = property.GetHandle();
    const int count = handle.GetSrcCount();
    int matching = 0;
    for (int i = 0; i < count; ++i) {
        if (ObjectOfClass(handle.GetSrc(i), classId))
            ++matching;
    }
    return matching;
}

// Source index among those of the class; null past them or for a negative index.
inline VykObject* SourceOfClass(const VykProperty& property, const VykClassId& classId, int index)
{
    if (index < 0)
        return nullptr;
    const VykPropertyHandle& handle = property.GetHandle();
    const int count = handle.GetSrcCount();
    for (int i = 0; i < count; ++i) {
        VykObject* object = ObjectOfClass(handle.GetSrc(i), classId);
        if (object && index-- == 0)
            return object;
    }
    return nullptr;
}

// The object's scene as VykObject::GetScene finds it: an object made in a
// scene has it as the first destination of its root, read here without
// looking through the others; any other object is asked.
inline VykScene* SceneOf(const VykObject* object)
{
    const VykPropertyHandle first = object->GetRootProperty().GetHandle().GetDst(0);
    if (VykObject* scene = ObjectOfClass(first, VykScene::ClassId))
        return static_cast<VykScene*>(scene);
    return object->GetScene();
}

// The property's first curve node that is a member of the layer; null at
// once for a property without sources.
inline VykAnimCurveNode* CurveNodeInLayer(const VykProperty& property, const VykAnimLayer* layer)
{
    const VykPropertyHandle& handle = property.GetHandle();
    const int count = handle.GetSrcCount();
    for (int i = 0; i < count; ++i) {
        VykObject* node = ObjectOfClass(handle.GetSrc(i), VykAnimCurveNode::ClassId);
        if (node && layer->IsMember(node))
            return static_cast<VykAnimCurveNode*>(node);
    }
    return nullptr;
}

// Whether the object is of this very class (no derived class that could
// handle connection notices of its own) and nobody listens to it.
inline bool IsPlainObject(VykObject* object, const VykClassId& classId)
{
    return object && object->GetClassId() == classId && !object->GetListeners().HasHead();
}

// Connects the source object's root to destination as
// VykProperty::ConnectSrcObject does (the default type), without
// the connection notices. For the links the animation objects make among
// themselves where every owner would ignore the notices: a new curve of the
// engine class joining a plain curve node's channel (a curve node acts only
// on links of its root), a new plain curve node without curves joining a
// plain layer of its scene while no evaluator caches anything. The objects'
// base handling acts only on a link of two roots, moving the source into the
// destination's document: there the curve node is already.
inline bool ConnectQuietly(const VykProperty& destination, VykObject* source)
{
    return destination.GetHandle().ConnectSrc(source->GetRootProperty().GetHandle(), VykNormaliseConnectionType(0));
}

// Whether creating an object of the class makes one of the class whose
// allocate callback is made (a class of this very code, not another one put
// in its place).
inline bool MakesWith(const VykClassId& classId, VykAllocateCallback allocate)
{
    const VykClassInfo* info = classId.GetClassInfo();
    return info && info->mAllocate == allocate;
}

// A new object of the class in the scene, linked to it as Create(scene, name)
// links it. With quiet set (the caller knows that the new object would do
// nothing on the link's notices beyond the base's), the link goes without
// them when the scene is of that very class: a scene acts only on a request
// for a second link to an object it holds already, and the base object only
// joins the scene's document, taking its sources along, of which a new object
// has none.
inline VykObject* CreateInScene(VykScene* scene, const VykClassId& classId, const char* name, bool quiet)
{
    VykManager* manager = scene ? scene->GetManager() : nullptr;
    if (!manager)
        return nullptr;
    return manager->CreateObject(classId, name, scene, nullptr, quiet && scene->GetClassId() == VykScene::ClassId);
}

} // namespace vyk_anim_sources
