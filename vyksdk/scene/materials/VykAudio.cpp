/*
 * Creates audio clips, defines their format properties and maintains the volume kept under the
 * "AnimFX" compound. DefineVolume is the shared step: DefineProperties uses it to set the volume
 * up, and Reset uses it to make sure both properties exist before stripping them. The volume has
 * no member of its own, so GetVolume looks it up by name under AnimFX at each call.
 */
#include "vyksdk/scene/materials/VykAudio.h"

#include <initializer_list>

VYK_OBJECT_IMPLEMENT(VykAudio)

VykAudio::VykAudio(VykManager* manager, const char* name)
    : VykMediaClip(manager, name)
{
}

VykAudio::~VykAudio() = default;

VykAudio* VykAudio::CreateInContainer(VykObject* container, const char* name)
{
    if (!container || !container->GetManager())
        return nullptr;
    VykAudio* audio = Create(container->GetManager(), name);
    // The clip is connected only once it exists; when Create gives null, the container stays
    // unchanged and null is returned.
    if (audio)
        container->GetRootProperty().ConnectSrcObject(audio);
    return audio;
}

VykObject& VykAudio::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    return VykMediaClip::Copy(other);
}

void VykAudio::Construct(const VykObject* source)
{
    VykMediaClip::Construct(source);
    // Set after the base's Construct and whatever the source is, so these two values replace those
    // the base may have left.
    SetOriginalFormat(true);
    SetOriginalFilename("");
}

void VykAudio::DefineProperties(bool forceSet)
{
    using Type = VykStandardDataType;
    VykMediaClip::DefineProperties(forceSet);
    const VykDataType& intType = VykGetStandardDataType(Type::Integer);
    BitRate = VykProperty::DefineOnObject(this, intType, "BitRate", int32_t(0), forceSet);
    SampleRate = VykProperty::DefineOnObject(this, intType, "SampleRate", int32_t(0), forceSet);
    Channels = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::UByte), "Channels", uint8_t(0), forceSet);
    Duration = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::Time), "Duration", VykTime(0), forceSet);
    DefineVolume(forceSet);
}

void VykAudio::DefineVolume(bool setDefault)
{
    AnimFX = VykProperty::CreateOnObject(this, VykGetStandardDataType(VykStandardDataType::Compound), "AnimFX");
    bool found = false;
    VykProperty volume = VykProperty::CreateChild(AnimFX, VykGetStandardDataType(VykStandardDataType::Number),
                                                  "Volume", nullptr, true, &found);
    if (!volume.IsValid())
        return;
    if (!volume.GetFlag(eVykPropertyAnimatable))
        volume.ModifyFlag(eVykPropertyAnimatable, true);
    // A volume that was already there keeps its value unless setDefault asks for the default; a
    // newly made one starts at 0.0.
    if (setDefault || !found)
        volume.Set(0.0);
    volume.ModifyFlag(eVykPropertyDefined, true);
}

void VykAudio::Reset()
{
    BitRate.Set(int32_t(0));
    SampleRate.Set(int32_t(0));
    Channels.Set(uint8_t(0));
    Duration.Set(VykTime(0));

    // The compound is made anew for this clip: its other children go and
    // nothing stays connected to it or to the volume, either way. The
    // volume's definition is shared with every other clip and stays.
    DefineVolume(false);
    VykProperty volume = GetVolume();
    for (VykProperty child = AnimFX.GetChild(); child.IsValid();) {
        // The sibling is fetched before the child is destroyed, since the child cannot be asked
        // for it afterwards.
        const VykProperty next = child.GetSibling();
        if (child != volume)
            child.DestroyRecursively();
        child = next;
    }
    // Both are disconnected as source and as destination, because a connection on the volume is
    // separate from one on its compound.
    for (VykProperty property : {AnimFX, volume}) {
        if (!property.IsValid())
            continue;
        property.DisconnectAllSrc();
        property.DisconnectAllDst();
    }
    if (!volume.IsValid())
        return;
    // Follows the disconnect above, so the flag is cleared once nothing drives the volume any
    // more, and 0.0 is then its plain value.
    volume.ModifyFlag(eVykPropertyAnimated, false);
    volume.Set(0.0);
}

VykProperty VykAudio::GetVolume() const
{
    if (!AnimFX.IsValid())
        return VykProperty();
    return AnimFX.Find("Volume", true);
}
