/*
 * Holds a bone's type in a plain member and its size, limb length and colour in properties. The
 * type steers the rest: it decides the type name and flags, whether a colour may be set, and
 * whether "Color" is saved. Type changes therefore go through SetSkeletonType, which keeps the
 * save flag in step, while Reset restores the Root state that Construct and Copy start from.
 */
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/scene/nodes/VykNode.h"

VYK_OBJECT_IMPLEMENT(VykSkeleton)

namespace vyk_skeleton_detail {

using T = VykStandardDataType;
using K = VykTableDefault;

// clang-format off
const VykMemberPropertyRow<VykSkeleton> kProperties[] = {
    {&VykSkeleton::Size, {"Size", T::Number, K::Number, {100.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykSkeleton::LimbLength, {"LimbLength", T::Number, K::Number, {1.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

bool KeepsColor(int32_t type)
{
    // The one test for which types own a colour; copying, setting and saving all rely on it.
    return type == VykSkeleton::eLimb || type == VykSkeleton::eLimbNode;
}

} // namespace vyk_skeleton_detail

VykSkeleton::VykSkeleton(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykSkeleton::~VykSkeleton() = default;

VykObject& VykSkeleton::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    const VykSkeleton& source = static_cast<const VykSkeleton&>(other);
    // Reset comes first, so that nothing of the old state remains where the source's type has no
    // value to give.
    Reset(true);
    VykNodeAttribute::Copy(other);
    // Set through the method rather than the member, so that "Color" gets the save flag that fits
    // the copied type.
    SetSkeletonType(source.mSkeletonType);
    if (source.mSkeletonType == eLimb)
        LimbLength.Set(source.LimbLength.GetDouble());
    if (vyk_skeleton_detail::KeepsColor(source.mSkeletonType))
        Color.Set(source.Color.GetDouble3());
    limbLengthSet = source.limbLengthSet;
    limbNodeColorSet = source.limbNodeColorSet;
    return *this;
}

void VykSkeleton::Construct(const VykObject* source)
{
    VykNodeAttribute::Construct(source);
    if (!source)
        Reset(true);
}

void VykSkeleton::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_skeleton_detail::kProperties, forceSet);
    LimbLength.ModifyFlag(eVykPropertyHidden, true);
}

const char* VykSkeleton::GetTypeName() const
{
    switch (mSkeletonType) {
    // An effector shares the name and flags of a root, so neither tells the two apart;
    // GetSkeletonType does.
    case eRoot:
    case eEffector:
        return "Root";
    case eLimb:
        return "Limb";
    case eLimbNode:
        return "LimbNode";
    default:
        return "";
    }
}

VykStringList VykSkeleton::GetTypeFlags() const
{
    VykStringList flags;
    switch (mSkeletonType) {
    case eRoot:
    case eEffector:
        flags.Add("Null");
        flags.Add("Skeleton");
        flags.Add("Root");
        break;
    case eLimb:
    case eLimbNode:
        flags.Add("Skeleton");
        break;
    default:
        break;
    }
    return flags;
}

int32_t VykSkeleton::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::Skeleton);
}

void VykSkeleton::SetSkeletonType(int32_t type)
{
    mSkeletonType = type;
    skeletonTypeSet = true;
    // The flag is the inverse of the test: Limb and LimbNode clear it, Root and Effector set it.
    Color.ModifyFlag(eVykPropertyNotSavable, !vyk_skeleton_detail::KeepsColor(type));
}

bool VykSkeleton::SetLimbNodeColor(const VykColor& color)
{
    if (!vyk_skeleton_detail::KeepsColor(mSkeletonType))
        return false;
    // The property holds three numbers, so the alpha given is dropped and GetLimbNodeColor answers
    // with 1.0.
    Color.Set(VykDouble3(color.GetRed(), color.GetGreen(), color.GetBlue()));
    limbNodeColorSet = true;
    return true;
}

VykColor VykSkeleton::GetLimbNodeColor() const
{
    return VykColor(Color.GetDouble3(), 1.0);
}

bool VykSkeleton::IsSkeletonRoot() const
{
    const VykNode* node = GetNode(0);
    if (!node)
        return false;
    VykNode* parent = const_cast<VykNode*>(node)->GetParent();
    // Only the direct parent is looked at: a bone under a plain node counts as a root even when a
    // bone stands higher up.
    return !parent || !parent->GetSkeleton();
}

void VykSkeleton::Reset(bool resetValues)
{
    mSkeletonType = eRoot;
    // Without resetValues the property values and the save flag of "Color" stay as they are; only
    // the type and the markers go back.
    if (resetValues) {
        Color.Set(VykDouble3(0.8, 0.8, 0.8));
        Color.ModifyFlag(eVykPropertyNotSavable, true);
        Size.Set(GetSizeDefaultValue());
        LimbLength.Set(GetLimbLengthDefaultValue());
    }
    limbLengthSet = false;
    limbNodeColorSet = false;
    skeletonTypeSet = false;
}
