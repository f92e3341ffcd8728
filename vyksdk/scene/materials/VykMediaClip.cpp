/*
 * Holds a media clip's data in two places: properties, whose handles DefineProperties fills, and
 * two plain members for the original format and file name. The accessors read and write through
 * the handles, so those must be defined first. The plain members are outside the properties, so
 * Construct, Copy and Reset look after them explicitly.
 */
#include "vyksdk/scene/materials/VykMediaClip.h"

#include <algorithm>
#include <cstring>

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykMediaClip)

namespace vyk_media_clip_detail {

const VykDataType& DataType(VykStandardDataType which)
{
    return VykGetStandardDataType(which);
}

// Used when a colour is read, not when it is stored.
double Clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Stores name into the text property unless it already holds exactly that.
bool StoreFileName(VykProperty& property, const char* name)
{
    // An empty name is refused, so the file name setters cannot be used to clear a path.
    if (!name || !*name)
        return false;
    const VykString current = property.GetString();
    // An identical name is not stored again, but the caller still gets true.
    if (std::strcmp(current.Buffer(), name) != 0)
        property.Set(name);
    return true;
}

} // namespace vyk_media_clip_detail

VykMediaClip::VykMediaClip(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykMediaClip::~VykMediaClip() = default;

VykObject& VykMediaClip::Copy(const VykObject& other)
{
    // Copying from itself or from an object of another class changes nothing. The class test also
    // makes the cast below valid.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykMediaClip& clip = static_cast<const VykMediaClip&>(other);
    // These members are not properties, so they are copied by hand; a new plain member needs a
    // line here too.
    mOriginalFormat = clip.mOriginalFormat;
    mOriginalFilename = clip.mOriginalFilename;
    return *this;
}

void VykMediaClip::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    // The same starting values as in Reset; keep the two in step.
    mOriginalFormat = true;
    mOriginalFilename = "";
}

void VykMediaClip::DefineProperties(bool forceSet)
{
    using vyk_media_clip_detail::DataType;
    using Type = VykStandardDataType;
    // The base defines its properties first, then the clip's own handles are filled in.
    VykObject::DefineProperties(forceSet);
    Path = VykProperty::DefineOnObject(this, DataType(Type::XRefUrl), "Path", "", forceSet);
    RelPath = VykProperty::DefineOnObject(this, DataType(Type::XRefUrl), "RelPath", "", forceSet);
    Color = VykProperty::DefineOnObject(this, DataType(Type::Color), "Color", VykDouble3(0.8, 0.8, 0.8), forceSet);
    ClipIn = VykProperty::DefineOnObject(this, DataType(Type::Time), "ClipIn", VykTime(0), forceSet);
    ClipOut = VykProperty::DefineOnObject(this, DataType(Type::Time), "ClipOut", VykTime(0), forceSet);
    Offset = VykProperty::DefineOnObject(this, DataType(Type::Time), "Offset", VykTime(0), forceSet);
    PlaySpeed = VykProperty::DefineOnObject(this, DataType(Type::Number), "PlaySpeed", 0.0, forceSet);
    FreeRunning = VykProperty::DefineOnObject(this, DataType(Type::Bool), "FreeRunning", false, forceSet);
    Loop = VykProperty::DefineOnObject(this, DataType(Type::Bool), "Loop", false, forceSet);
    Mute = VykProperty::DefineOnObject(this, DataType(Type::Bool), "Mute", false, forceSet);
    // The names added below must keep the order of AccessMode, since the stored number is the
    // position in the list: "Disk" is 0, "Memory" 1 and "DiskAsync" 2.
    Access = VykProperty::DefineOnObject(this, DataType(Type::Enum), "AccessMode", int32_t(eDisk), forceSet);
    // The list refuses names it already holds, so redefinition keeps three values.
    Access.AddEnumValue("Disk");
    Access.AddEnumValue("Memory");
    Access.AddEnumValue("DiskAsync");
}

VykStringList VykMediaClip::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Clip");
    return flags;
}

// Leaves the properties alone, so paths, colour and times survive a reset.
void VykMediaClip::Reset()
{
    mOriginalFormat = true;
    mOriginalFilename = "";
}

bool VykMediaClip::SetFileName(const char* name)
{
    return vyk_media_clip_detail::StoreFileName(Path, name);
}

bool VykMediaClip::SetRelativeFileName(const char* name)
{
    return vyk_media_clip_detail::StoreFileName(RelPath, name);
}

VykString VykMediaClip::GetFileName() const { return Path.GetString(); }
VykString VykMediaClip::GetRelativeFileName() const { return RelPath.GetString(); }

void VykMediaClip::SetColor(const VykColor& color)
{
    // Alpha is dropped, which is why GetColor has to supply one.
    Color.Set(VykDouble3(color.GetRed(), color.GetGreen(), color.GetBlue()));
}

VykColor VykMediaClip::GetColor() const
{
    using vyk_media_clip_detail::Clamp01;
    // The property can hold components outside the range, so they are limited here: a stored (1.5,
    // -0.2, 0.8) is returned as (1, 0, 0.8), while the property keeps its own values.
    const VykDouble3 rgb = Color.GetDouble3();
    return VykColor(Clamp01(rgb[0]), Clamp01(rgb[1]), Clamp01(rgb[2]), 1.0);
}

// The accessors from here on pass values straight to the properties. In and out points are not
// compared with one another here.
void VykMediaClip::SetClipIn(const VykTime& time) { ClipIn.Set(time); }
VykTime VykMediaClip::GetClipIn() const { return ClipIn.GetTime(); }
void VykMediaClip::SetClipOut(const VykTime& time) { ClipOut.Set(time); }
VykTime VykMediaClip::GetClipOut() const { return ClipOut.GetTime(); }
void VykMediaClip::SetOffset(const VykTime& time) { Offset.Set(time); }
VykTime VykMediaClip::GetOffset() const { return Offset.GetTime(); }
void VykMediaClip::SetPlaySpeed(double speed) { PlaySpeed.Set(speed); }
double VykMediaClip::GetPlaySpeed() const { return PlaySpeed.GetDouble(); }
void VykMediaClip::SetFreeRunning(bool value) { FreeRunning.Set(value); }
bool VykMediaClip::GetFreeRunning() const { return FreeRunning.GetBool(); }
void VykMediaClip::SetLoop(bool value) { Loop.Set(value); }
bool VykMediaClip::GetLoop() const { return Loop.GetBool(); }
void VykMediaClip::SetMute(bool value) { Mute.Set(value); }
bool VykMediaClip::GetMute() const { return Mute.GetBool(); }
// The mode is handed on without a check against AccessMode.
void VykMediaClip::SetAccessMode(int32_t mode) { Access.SetInt(mode); }
int32_t VykMediaClip::GetAccessMode() const { return Access.GetInt(); }
