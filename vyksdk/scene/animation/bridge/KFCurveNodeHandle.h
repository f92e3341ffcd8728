// A handle over a KF curve node with the creation, lookup, storage and
// time-warp operations the readers and writers of the older layouts need.
// Copied by value; it owns nothing except through Destroy, and is valid only
// while its node lives. Every operation of an empty handle gives null, 0 or
// nothing.
#pragma once

#include <cstdint>

class KFCurve;
class KFCurveNode;
class VykAnimCurveNode;
class VykFieldIO;
class VykObject;
class VykTimeWarpSet;

class KFCurveNodeHandle
{
public:
    KFCurveNodeHandle() = default;
    explicit KFCurveNodeHandle(KFCurveNode* node) : mNode(node) {}

    void Clear() { mNode = nullptr; }
    KFCurveNode* Get() const { return mNode; }
    bool IsEmpty() const { return mNode == nullptr; }
    const char* GetUserName() const;
    KFCurveNodeHandle GetTimeWarp() const;
    KFCurveNodeHandle GetLayerNode(int32_t id) const;
    int GetChildCount() const;
    // Empty for an index (taken as unsigned) at or past the child count.
    KFCurveNodeHandle GetChild(int32_t index) const;
    // Index -1: the node's own curve; otherwise child index's (null past the count).
    KFCurve* GetCurve(int32_t index) const;
    // Attaches curve to the node (index -1) or to child index without
    // destroying the former curve; nothing past the count.
    void SetCurve(KFCurve* curve, int32_t index);
    // Empty for a null name.
    KFCurveNodeHandle FindRecursive(const char* name) const;

    // A new node without data type, layer type 0, layer id 0.
    static KFCurveNodeHandle Create(const char* name);
    // Reads the next "Channel" field as a new tree (no colours).
    static KFCurveNodeHandle RetrieveNew(VykFieldIO* io);
    // Reads the next "Channel" field into parent's child of that name,
    // creating it when missing (no colours).
    static KFCurveNodeHandle RetrieveChannel(VykFieldIO* io, const KFCurveNodeHandle& parent, bool defaultOnly);
    // Reads the current field's block into the node.
    void RetrieveBody(VykFieldIO* io);
    // Writes the node as "Channel" with short names, no user name, colours
    // and key version 4005; false when empty or the write fails.
    bool Store(VykFieldIO* io) const;

    // A "TimeWarp" node over the engine of curveObject (a VykAnimCurveKFCurve),
    // named after the object (name when the object's is empty). It shares
    // the engine and holds one extra reference, so that it outlives every node
    // warped by it: free it with Destroy.
    static KFCurveNodeHandle CreateTimeWarp(VykObject* curveObject, const char* name);
    // The curve node's KF tree, built from its channels.
    static KFCurveNodeHandle FromCurveNode(VykAnimCurveNode* node);
    // Hands the tree's curves back to the channels and destroys the tree.
    static void ReleaseCurveNode(VykAnimCurveNode* node);
    // Destroys the node; a leaf's curve is detached first and survives, the
    // children's curves go with them. The handle is emptied.
    void Destroy();
    // The time-warp set KF nodes store and read their warp ids through
    // (null: none).
    static void SetTimeWarpSet(VykTimeWarpSet* set);
    // Gives handle's node the warp node registered in warps under the id with
    // which the scene's warp set of the curve node's take holds the curve
    // node's first curve.
    static void AssignTimeWarp(VykAnimCurveNode* curveNode, const KFCurveNodeHandle& handle, VykTimeWarpSet* warps);

private:
    KFCurveNode* mNode = nullptr;
};
