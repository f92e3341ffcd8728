// The base of node attributes: what a node can be (geometry, camera, light,
// null ...). An attribute is a source object of each node that holds it and
// tells its kind by a type code, without a class test.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykNode;

// The kind of a node attribute, as VykNodeAttribute::GetAttributeType gives it.
enum class VykAttributeType : int32_t {
    Unknown = 0, // the base and the intermediate geometry classes
    Null = 1,
    Marker = 2,
    Skeleton = 3,
    Mesh = 4,
    Nurbs = 5,
    Patch = 6,
    Camera = 7,
    CameraStereo = 8,
    CameraSwitcher = 9,
    Light = 10,
    OpticalReference = 11,
    // 12 is not used by any class
    NurbsCurve = 13,
    TrimNurbsSurface = 14,
    Boundary = 15,
    NurbsSurface = 16,
    Shape = 17,
    LODGroup = 18,
    SubDiv = 19,
    CachedEffect = 20,
    Line = 21,
};

class VykNodeAttribute : public VykObject
{
    VYK_OBJECT_DECLARE(VykNodeAttribute, VykObject)

    // The "Color" property, (0.8, 0.8, 0.8) by default.
    VykProperty Color;

    void DefineProperties(bool forceSet) override;

    // The kind of attribute; 0 for the base class. Classes that do not
    // answer for themselves get their kind from the nearest listed class of
    // their class chain.
    virtual int32_t GetAttributeType() const;

    // The number of nodes holding this attribute (VykNode destinations of the root).
    int GetNodeCount() const;
    // The node at that index among them, in connection order; null out of range.
    VykNode* GetNode(int index = 0) const;

    // A holder outside the object graph (the scene's camera settings) that
    // keeps a pointer to this attribute registers a handler called when the
    // attribute is freed, so that it can drop the pointer. Null removes it.
    using ReleaseHandler = void (*)(void* holder, const VykNodeAttribute* attribute);
    void SetReleaseHandler(ReleaseHandler handler, void* holder)
    {
        mReleaseHandler = handler;
        mReleaseHolder = holder;
    }

protected:
    VykNodeAttribute(VykManager* manager, const char* name);
    ~VykNodeAttribute() override;

    // The kind listed for the nearest class of the object's class chain among
    // the attribute classes without their own answer; -1 when none is listed.
    int32_t GetListedAttributeType() const;

private:
    ReleaseHandler mReleaseHandler = nullptr;
    void* mReleaseHolder = nullptr;
};
