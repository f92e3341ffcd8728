// The abstract base of audio and video clips: a media file placed on the
// timeline with its paths, colour, in and out points, offset, play speed,
// switches and access mode, and the name and form the file had when read.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykMediaClip : public VykObject
{
    VYK_OBJECT_DECLARE(VykMediaClip, VykObject)

    // How the clip's file is accessed ("AccessMode").
    enum AccessMode : int32_t { eDisk = 0, eMemory = 1, eDiskAsync = 2 };

    VykProperty Color;       // "Color", (0.8, 0.8, 0.8)
    VykProperty ClipIn;      // "ClipIn", time 0
    VykProperty ClipOut;     // "ClipOut", time 0
    VykProperty Offset;      // "Offset", time 0
    VykProperty PlaySpeed;   // "PlaySpeed", 0.0
    VykProperty FreeRunning; // "FreeRunning", false
    VykProperty Loop;        // "Loop", false
    VykProperty Mute;        // "Mute", false
    VykProperty Access;      // "AccessMode", 0 ("Disk", "Memory", "DiskAsync")
    VykProperty Path;        // "Path", the absolute file name
    VykProperty RelPath;     // "RelPath", the relative file name

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // "Clip".
    VykStringList GetTypeFlags() const override;

    // ---- Virtual interface after the object's 23 slots, order fixed
    // Sets the original-format flag to true and the original file name to empty text.
    virtual void Reset();
    // Stores the name into "Path"; false for a null or empty name.
    virtual bool SetFileName(const char* name);
    // Stores the name into "RelPath"; false for a null or empty name.
    virtual bool SetRelativeFileName(const char* name);

    VykString GetFileName() const;
    VykString GetRelativeFileName() const;
    // Stores red, green and blue.
    void SetColor(const VykColor& color);
    // The stored red, green and blue, each clamped to [0, 1], with alpha 1.0.
    VykColor GetColor() const;
    void SetClipIn(const VykTime& time);
    VykTime GetClipIn() const;
    void SetClipOut(const VykTime& time);
    VykTime GetClipOut() const;
    void SetOffset(const VykTime& time);
    VykTime GetOffset() const;
    void SetPlaySpeed(double speed);
    double GetPlaySpeed() const;
    void SetFreeRunning(bool value);
    bool GetFreeRunning() const;
    void SetLoop(bool value);
    bool GetLoop() const;
    void SetMute(bool value);
    bool GetMute() const;
    void SetAccessMode(int32_t mode);
    int32_t GetAccessMode() const;

    // The form and name the file had where it was read from (file keys
    // "OriginalFormat" and "OriginalFilename").
    void SetOriginalFormat(bool value) { mOriginalFormat = value; }
    bool GetOriginalFormat() const { return mOriginalFormat; }
    void SetOriginalFilename(const char* name) { mOriginalFilename = name; }
    const char* GetOriginalFilename() const { return mOriginalFilename.Buffer(); }

protected:
    VykMediaClip(VykManager* manager, const char* name);
    ~VykMediaClip() override;

private:
    bool mOriginalFormat = true;
    VykString mOriginalFilename;
};
