// An audio clip: a media clip that refers to a sound file and records its
// bit rate, sample rate, channel count and duration, with an animatable
// volume under the compound "AnimFX".
#pragma once

#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAudio : public VykMediaClip
{
    VYK_OBJECT_DECLARE(VykAudio, VykMediaClip)

    // Created in the container's manager, then connected as a source of the
    // container's root; null for a null container or one without a manager.
    static VykAudio* CreateInContainer(VykObject* container, const char* name);

    VykProperty BitRate;    // "BitRate", 0
    VykProperty SampleRate; // "SampleRate", 0
    VykProperty Channels;   // "Channels", 0 (unsigned byte)
    VykProperty Duration;   // "Duration", time 0
    VykProperty AnimFX;     // "AnimFX", a compound holding "Volume"

    // Only from a different object of the same class; then the clip's copy.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // Sets this clip's bit rate, sample rate, channels and duration to 0 and
    // makes "AnimFX" anew: only "Volume" stays under it, at 0.0, and neither
    // keeps a connection (the volume's animation included); the clip's file
    // names and other clips are not touched.
    void Reset() override;

    // The child "Volume" of "AnimFX"; invalid when "AnimFX" is missing.
    VykProperty GetVolume() const;

protected:
    VykAudio(VykManager* manager, const char* name);
    ~VykAudio() override;

private:
    // Makes sure "AnimFX" and its animatable "Volume" exist; with setDefault
    // the volume gets 0.0.
    void DefineVolume(bool setDefault);
};
