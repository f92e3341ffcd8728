// A curve node: binds animation curves to one animatable property in one
// animation layer. Its channels, the children of its property "d", mirror the
// property's components ("X", "Y", "Z" for a vector, one channel for a
// number); each channel holds the static value of its component and takes
// VykAnimCurve sources, of which the first drives the channel. Other curve
// nodes connected as sources of the root property are its sub curve nodes.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class KFCurveNode;
class VykAnimCurve;
class VykAnimStack;

class VykAnimCurveNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimCurveNode, VykObject)

    // Transform kinds.
    enum TransformKind : int32_t {
        eTransformNone = 0,
        eTransformTranslation = 1,
        eTransformEulerRotation = 2,
        eTransformScaling = 3,
        eTransformQuaternionRotation = 4,
    };

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    bool ConnectNotify(const VykConnectEvent& event) override;

    // ---- Creation and typing
    // A node in the scene whose channels mirror the property: 2, 3, 4 or 16
    // "Number" channels for the vector and matrix base types, else one channel
    // with the property's name and data type. Null for an invalid property or
    // a scene that is null or has no manager.
    static VykAnimCurveNode* CreateTypedCurveNode(const VykProperty& property, VykScene* scene);
    // "Lcl Translation" "T", "Lcl Rotation" "R", "Lcl Scaling" "S", null "",
    // any other text unchanged.
    static const char* MapPropertyName(const char* name);
    // The kind from the property's data type alone.
    void SetTransformKindFromProperty(const VykProperty& property);
    int32_t GetTransformKind() const { return mTransformKind; }
    int GetTypedChannelCount() const { return mTypedChannelCount; }
    // False for a mode above 4.
    bool SetQuaternionInterpolation(uint16_t mode);
    uint16_t GetQuaternionInterpolation() const { return mQuaternionInterpolation; }

    // ---- Channels. A negative index selects the first channel; an index at
    // or past the end gives an invalid handle.
    int GetChannelCount() const;
    VykProperty GetChannel(int index) const;
    // A null name gives the first channel, an empty name an invalid handle.
    VykProperty GetChannelByName(const char* name) const;
    // 0 for a null or empty name; -1 when no channel has the name.
    int GetChannelIndex(const char* name) const;
    // "" for an index outside the channels.
    const char* GetChannelName(int index) const;
    // The channel's value as a double; false for an invalid channel.
    bool SetChannelValue(int index, double value);
    // The same, under the name the scene passes use.
    bool SetChannelDouble(int index, double value) { return SetChannelValue(index, value); }
    // The channel's static value as a double (0 for an invalid channel).
    double GetChannelValue(int index) const;
    // Destroys the channels beyond the typed ones; returns false.
    bool ResetChannels();

    // ---- Curves
    // False for an invalid channel or a null curve. With first set the curve
    // becomes the channel's first (evaluated) curve; the others keep their order.
    bool ConnectCurveToChannel(VykAnimCurve* curve, int index, bool first = false);
    bool ConnectCurveToChannelByName(VykAnimCurve* curve, const char* name, bool first = false);
    bool DisconnectCurveFromChannel(VykAnimCurve* curve, int index);
    // A curve in this node's scene on the channel of the node that nodeName
    // finds, its default value taken from this node's channel of the same
    // index (or name). Null for a null or empty name, when no node or channel
    // is found, or when this node belongs to no scene.
    VykAnimCurve* CreateCurve(const char* nodeName, int index = 0);
    VykAnimCurve* CreateCurveByChannelName(const char* nodeName, const char* channelName);
    // A new curve on each of this node's first count channels in one pass, as
    // CreateCurve(name, i) makes them for i = 0 to count - 1 with a name that
    // finds this node: each in the node's scene, after the curves the channel
    // has, starting from the channel's value. curves receives them in channel
    // order; returns how many were made, stopping at the channel count or at
    // a curve not made (0 when the node belongs to no scene).
    int CreateChannelCurves(VykAnimCurve** curves, int count);
    // Curves on the channel of the node that nodeName finds (this node when
    // none is found or the name is null).
    int GetCurveCount(int index, const char* nodeName = nullptr) const;
    VykAnimCurve* GetCurve(int index, int curveIndex = 0, const char* nodeName = nullptr) const;

    // ---- Queries
    // This node when its name starts m = MapPropertyName(name); else the first
    // node, depth first from this one, whose mapped name equals m.
    VykAnimCurveNode* FindCurveNode(const char* name);
    int GetSubCurveNodeCount() const;
    VykAnimCurveNode* GetSubCurveNode(int index) const;
    // True when the first curve of some channel has a key; with recursive,
    // also when a sub curve node is animated.
    bool IsAnimated(bool recursive = false) const;
    // Unites span with the key spans of the sub nodes and the channels' first
    // curves; true when any contributed.
    bool GetKeyTimeSpan(VykTimeSpan& span) const;
    // Sub curve nodes, but no curve on the root and no channel.
    bool IsComposite() const;

    // ---- Bridge to the KF curve-node tree
    // The node's KF curve-node tree, rebuilt from the channels: it
    // shares the engines of the channels' curves and makes its own engine
    // (an owned curve) for a channel without one. One channel: the curve sits
    // on the tree's node; several: one child per channel. Without a tree and
    // with noCreate, null.
    KFCurveNode* GetKFCurveNode(bool noCreate = false);
    // The tree as it stands (layers and time warp the caller gave it
    // included), not rebuilt; null when none was built.
    KFCurveNode* GetBoundKFCurveNode() const { return mBoundKFCurveNode; }
    // Detaches the channels' engines from the tree and clears it; the owned
    // engines die with the tree's nodes.
    void UnbindKFCurveNode();
    // Unbinds and destroys the tree.
    void ReleaseKFCurveNode();
    // The engine of channel index is no longer the bridge's; nothing for an
    // index outside the flags.
    void ClearOwnedCurveFlag(int index);
    bool IsOwnedCurve(int index) const
    {
        return index >= 0 && index < mOwnedCurves.GetCount() && mOwnedCurves[index] != 0;
    }

    // ---- Evaluation
    // The channel count, as GetChannelCount gives it, read through the
    // evaluation view of the channels (each channel with the curve driving
    // it), which is worked out again only after a connection or a property
    // tree changed.
    int GetEvaluatedChannelCount();
    // One double per channel: the first curve's value, or the static value
    // of a channel without curves. With quaternion interpolation the KF
    // tree evaluates the channels (static values when there is none). out
    // must hold GetChannelCount() doubles.
    void Evaluate(double* out, const VykTime& time);
    // False (nothing written) for a null out or a capacity below the channel count.
    bool EvaluateChannels(double* out, int capacity, const VykTime& time);
    // Each channel with a curve takes the curve's default value (else the
    // default of the KF tree's curve at that index); returns the channel count.
    int SyncChannelValuesFromCurves();

protected:
    VykAnimCurveNode(VykManager* manager, const char* name);
    ~VykAnimCurveNode() override;

private:
    // FindCurveNode's answer, or this node for a null name or when nothing matches.
    const VykAnimCurveNode* FindNodeOrThis(const char* name) const;
    // Whether the mapped name designates this node itself.
    bool IsNamed(const char* mapped) const;
    void ClearEvaluationSlots();
    // The channels' static values from channel from on.
    void WriteStaticValues(double* out, int from);
    void EvaluateLegacy(double* out, const VykTime& time);
    // Brings the evaluation view up to date with the graph.
    void UpdateEvaluationSlots();

    // A channel, the curve that drives it (null: the channel's static value)
    // and where the last evaluation of that curve found its key.
    struct EvaluationSlot {
        VykPropertyHandle channel;
        VykAnimCurve* curve;
        int32_t hint;
    };

    // The members are ordered so that no padding falls between them: every
    // animated property of a scene has a curve node.
    VykProperty mChannelRoot;
    int32_t mTransformKind = eTransformNone;
    uint16_t mQuaternionInterpolation = 0;
    uint8_t mTypedChannelCount = 0;
    KFCurveNode* mBoundKFCurveNode = nullptr;
    VykArray<uint8_t> mOwnedCurves; // 1 where the bridge made the channel's engine
    VykArray<EvaluationSlot> mSlots;
    // The graph stamp and channel root the view was made for (0: none yet).
    uint64_t mSlotStamp = 0;
    VykPropertyHandle mSlotRoot;
};

// Empties the array, then appends every curve of every channel of every curve
// node of every layer of the stack, in that nesting order. Nothing more for a
// null stack.
void VykCollectAnimStackCurves(const VykAnimStack* stack, VykArray<VykAnimCurve*>& curves);
// Empties the array, then appends, for every layer of the stack and every
// property below the object's root (in id order), the curves of the
// property's curve node in that layer. Nothing more for a null object or stack.
void VykCollectObjectAnimCurves(const VykObject* object, const VykAnimStack* stack, VykArray<VykAnimCurve*>& curves);
