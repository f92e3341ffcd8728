/*
 * Describes an image or movie clip and passes its file paths to the objects that use it.
 * DefineProperties binds the property members that the getters and setters work through, while the
 * mip-map flag is a plain member handled by Copy, Construct and Reset. Paths travel in two ways:
 * ConnectNotify hands them over when the video is connected to a file texture, light or binding
 * table, and the two file name setters pass a later change on to the first connected file texture.
 */
#include "vyksdk/scene/materials/VykVideo.h"

#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <initializer_list>

VYK_OBJECT_IMPLEMENT(VykVideo)

namespace vyk_video_detail {

VykFileTexture* FirstFileTexture(const VykVideo* video)
{
    // Without a valid class id there is no type to search for, so the callers get null and skip
    // the update.
    if (!VykFileTexture::ClassId.IsValid())
        return nullptr;
    const VykCriteria textures = VykCriteria::ObjectType(VykFileTexture::ClassId);
    return static_cast<VykFileTexture*>(video->GetRootProperty().GetDstObjectByCriteria(textures, 0));
}

// Guards the casts in ConnectNotify: a property without an owner, or a class without a valid id,
// gives false.
bool OwnerIs(const VykProperty& property, const VykClassId& classId)
{
    const VykObject* owner = property.GetOwner();
    return owner && classId.IsValid() && owner->GetRuntimeClassId().Is(classId);
}

} // namespace vyk_video_detail

VykVideo::VykVideo(VykManager* manager, const char* name)
    : VykMediaClip(manager, name)
{
}

VykVideo::~VykVideo() = default;

VykObject& VykVideo::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykMediaClip::Copy(other);
    // Not a property, so the base's copy of property values does not cover it.
    mUseMipMap = static_cast<const VykVideo&>(other).mUseMipMap;
    return *this;
}

void VykVideo::Construct(const VykObject* source)
{
    VykMediaClip::Construct(source);
    mUseMipMap = false;
}

void VykVideo::DefineProperties(bool forceSet)
{
    using Type = VykStandardDataType;
    VykMediaClip::DefineProperties(forceSet);
    const VykDataType& boolType = VykGetStandardDataType(Type::Bool);
    const VykDataType& intType = VykGetStandardDataType(Type::Integer);
    ImageSequence = VykProperty::DefineOnObject(this, boolType, "ImageSequence", false, forceSet);
    ImageSequenceOffset = VykProperty::DefineOnObject(this, intType, "ImageSequenceOffset", int32_t(0), forceSet);
    FrameRate = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::Number), "FrameRate", 0.0, forceSet);
    LastFrame = VykProperty::DefineOnObject(this, intType, "LastFrame", int32_t(0), forceSet);
    Width = VykProperty::DefineOnObject(this, intType, "Width", int32_t(0), forceSet);
    Height = VykProperty::DefineOnObject(this, intType, "Height", int32_t(0), forceSet);
    StartFrame = VykProperty::DefineOnObject(this, intType, "StartFrame", int32_t(0), forceSet);
    StopFrame = VykProperty::DefineOnObject(this, intType, "StopFrame", int32_t(0), forceSet);
    // The default eNone goes with "None", the first name added below; keep the names in the order
    // of the enum's values.
    Interlace = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::Enum), "InterlaceMode",
                                            int32_t(eNone), forceSet);
    for (const char* name : {"None", "Fields", "HalfEven", "HalfOdd", "FullEven", "FullOdd", "FullEvenOdd"})
        Interlace.AddEnumValue(name);
}

void VykVideo::Reset()
{
    VykMediaClip::Reset();
    mUseMipMap = false;
}

bool VykVideo::SetFileName(const char* name)
{
    // The texture is updated only if the base accepts the name, yet the result is true either way,
    // so callers cannot detect a refusal. Other connected textures, lights and tables are not
    // updated here.
    if (VykMediaClip::SetFileName(name)) {
        if (VykFileTexture* texture = vyk_video_detail::FirstFileTexture(this))
            texture->SetFileName(name);
    }
    return true;
}

bool VykVideo::SetRelativeFileName(const char* name)
{
    if (VykMediaClip::SetRelativeFileName(name)) {
        // Passes the path as the base stored it in RelPath, not the argument.
        if (VykFileTexture* texture = vyk_video_detail::FirstFileTexture(this))
            texture->SetRelativeFileName(RelPath.GetString().Buffer());
    }
    return true;
}

bool VykVideo::ConnectNotify(const VykConnectEvent& event)
{
    using vyk_video_detail::OwnerIs;
    // Acts only once a connection is complete and when its source is this video's own root
    // property; connections from its other properties fall through to the base call.
    if (event.direction == 0 && event.phase == VykConnectPhase::Connected && event.src && event.dst &&
        *event.src == GetRootProperty() && event.dst->IsValid()) {
        const VykProperty& dst = *event.dst;
        // Textures and lights are connected as whole objects, through their root property. A
        // binding table is connected through its "DescAbsoluteURL" property instead, hence the
        // opposite test further down.
        const bool root = dst.GetHandle().GetId() == 0;
        if (root && OwnerIs(dst, VykFileTexture::ClassId)) {
            VykFileTexture* texture = static_cast<VykFileTexture*>(dst.GetOwner());
            texture->SetFileName(Path.GetString().Buffer());
            texture->SetRelativeFileName(RelPath.GetString().Buffer());
            // The texture gets the video's name as it is now; renaming the video later does not
            // come through here.
            texture->SetMediaName(GetName());
        }
        // The light's property is looked up by name and receives the absolute path only.
        if (root && OwnerIs(dst, VykLight::ClassId))
            dst.GetOwner()->FindProperty("FileName").Set(Path.GetString().Buffer());
        if (!root && OwnerIs(dst, VykBindingTable::ClassId) && std::strcmp(dst.GetName(), "DescAbsoluteURL") == 0) {
            VykBindingTable* table = static_cast<VykBindingTable*>(dst.GetOwner());
            table->DescAbsoluteURL.Set(Path.GetString().Buffer());
            // One connection to the absolute URL fills in the relative one as well.
            table->DescRelativeURL.Set(RelPath.GetString().Buffer());
        }
    }
    return VykObject::ConnectNotify(event);
}

void VykVideo::SetImageSequence(bool value) { ImageSequence.Set(value); }
bool VykVideo::GetImageSequence() const { return ImageSequence.GetBool(); }
void VykVideo::SetImageSequenceOffset(int32_t value) { ImageSequenceOffset.Set(value); }
int32_t VykVideo::GetImageSequenceOffset() const { return ImageSequenceOffset.GetInt(); }
double VykVideo::GetFrameRate() const { return FrameRate.GetDouble(); }
int32_t VykVideo::GetLastFrame() const { return LastFrame.GetInt(); }
int32_t VykVideo::GetWidth() const { return Width.GetInt(); }
int32_t VykVideo::GetHeight() const { return Height.GetInt(); }
void VykVideo::SetStartFrame(int32_t value) { StartFrame.Set(value); }
int32_t VykVideo::GetStartFrame() const { return StartFrame.GetInt(); }
void VykVideo::SetStopFrame(int32_t value) { StopFrame.Set(value); }
int32_t VykVideo::GetStopFrame() const { return StopFrame.GetInt(); }
void VykVideo::SetInterlaceMode(int32_t mode) { Interlace.SetInt(mode); }
int32_t VykVideo::GetInterlaceMode() const { return Interlace.GetInt(); }
