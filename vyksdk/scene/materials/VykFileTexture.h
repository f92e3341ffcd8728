// A texture read from an image file, named by an absolute and a relative file
// name and by the name of the video clip that carries the image.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykFileTexture : public VykTexture
{
    VYK_OBJECT_DECLARE(VykFileTexture, VykTexture)

    VykProperty UseMaterial; // "UseMaterial", false
    VykProperty UseMipMap;   // "UseMipMap", false

    // Names, property values and the three texts, from a file texture.
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;

    // False, nothing changed, for a null or empty name. A connected video
    // whose name differs is given the new name too.
    bool SetFileName(const char* name);
    bool SetRelativeFileName(const char* name);
    const char* GetFileName() const { return mFileName.Buffer(); }
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
    // The name of the video clip; stored as given.
    void SetMediaName(const char* name) { mMediaName = name ? name : ""; }
    const char* GetMediaName() const { return mMediaName.Buffer(); }
    // 0 sets "UseMaterial" true, any other value false; the getter answers 0
    // while it is true, else 1.
    void SetMaterialUse(int use);
    int GetMaterialUse() const;

    // Equal as textures, in "UseMaterial", absolute file name and media name;
    // the relative name and "UseMipMap" are not compared.
    bool operator==(const VykFileTexture& other) const;

protected:
    VykFileTexture(VykManager* manager, const char* name);
    ~VykFileTexture() override;

private:
    VykString mFileName;
    VykString mRelativeFileName;
    VykString mMediaName;
};
