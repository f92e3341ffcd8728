// A video clip, image sequence or still picture: the image source of file
// textures, light gobos and shader binding tables.
#pragma once

#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykVideo : public VykMediaClip
{
    VYK_OBJECT_DECLARE(VykVideo, VykMediaClip)

    // Interlacing of the frames ("InterlaceMode").
    enum InterlaceMode : int32_t {
        eNone = 0, eFields, eHalfEven, eHalfOdd, eFullEven, eFullOdd, eFullEvenOdd
    };

    VykProperty ImageSequence;       // "ImageSequence", false
    VykProperty ImageSequenceOffset; // "ImageSequenceOffset", 0
    VykProperty FrameRate;           // "FrameRate", 0.0
    VykProperty LastFrame;           // "LastFrame", 0
    VykProperty Width;               // "Width", 0
    VykProperty Height;              // "Height", 0
    VykProperty StartFrame;          // "StartFrame", 0
    VykProperty StopFrame;           // "StopFrame", 0
    VykProperty Interlace;           // "InterlaceMode", 0 ("None")

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // Connected from the destination side as a source of a file texture, a
    // light or a binding table's "DescAbsoluteURL", the video hands over its
    // file names.
    bool ConnectNotify(const VykConnectEvent& event) override;
    // The clip's reset, then the mip-map flag false.
    void Reset() override;
    // The clip's store of the names, handed on to the first file texture the
    // video feeds; true also when the clip refused the name.
    bool SetFileName(const char* name) override;
    bool SetRelativeFileName(const char* name) override;

    void SetImageSequence(bool value);
    bool GetImageSequence() const;
    void SetImageSequenceOffset(int32_t value);
    int32_t GetImageSequenceOffset() const;
    double GetFrameRate() const;
    int32_t GetLastFrame() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    void SetStartFrame(int32_t value);
    int32_t GetStartFrame() const;
    void SetStopFrame(int32_t value);
    int32_t GetStopFrame() const;
    void SetInterlaceMode(int32_t mode);
    int32_t GetInterlaceMode() const;
    // File key "UseMipMap".
    void SetUseMipMap(bool value) { mUseMipMap = value; }
    bool GetUseMipMap() const { return mUseMipMap; }

protected:
    VykVideo(VykManager* manager, const char* name);
    ~VykVideo() override;

private:
    bool mUseMipMap = false;
};
