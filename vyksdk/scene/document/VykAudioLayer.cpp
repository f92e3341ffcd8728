/*
 * Defines the mute, solo, lock, volume and colour properties of an audio track on top of those of
 * its collection base, and lets Reset write the same defaults back; DefineProperties has to run
 * first, since it binds the members that Reset writes through.
 */
#include "vyksdk/scene/document/VykAudioLayer.h"

VYK_OBJECT_IMPLEMENT(VykAudioLayer)

namespace vyk_audio_layer_detail {

constexpr VykDouble3 kDefaultColor(0.8, 0.8, 0.8);

} // namespace vyk_audio_layer_detail

VykAudioLayer::VykAudioLayer(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAudioLayer::~VykAudioLayer() = default;

void VykAudioLayer::DefineProperties(bool forceSet)
{
    using Type = VykStandardDataType;
    VykCollection::DefineProperties(forceSet);
    const VykDataType& boolType = VykGetStandardDataType(Type::Bool);
    Mute = VykProperty::DefineOnObject(this, boolType, "Mute", false, forceSet);
    Solo = VykProperty::DefineOnObject(this, boolType, "Solo", false, forceSet);
    Lock = VykProperty::DefineOnObject(this, boolType, "Lock", false, forceSet);
    Volume = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::Number), "Volume", 0.0, forceSet);
    // The flag is raised only where it is missing, so defining the properties again changes
    // nothing on a volume that is animatable already.
    if (!Volume.GetFlag(eVykPropertyAnimatable))
        Volume.ModifyFlag(eVykPropertyAnimatable, true);
    Color = VykProperty::DefineOnObject(this, VykGetStandardDataType(Type::Color), "Color",
                                        vyk_audio_layer_detail::kDefaultColor, forceSet);
}

void VykAudioLayer::Reset()
{
    Mute.Set(false);
    Solo.Set(false);
    Lock.Set(false);
    Volume.Set(0.0);
    Color.Set(vyk_audio_layer_detail::kDefaultColor);
}
