// The base of textures: how an image is placed and combined on a surface
// (texture use, mapping type and planar normal, wrap modes, UV transform, UV
// set, blend mode, alpha, cropping). The mapping members and the enum property
// "CurrentMappingType" are kept in step both ways.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykObjectClass.h"

// The names of the "TextureTypeUse" values, one table for every texture class.
inline constexpr const char* kVykTextureUseNames[] = {"Color",      "Spherical Reflection Map", "Sphere Map",
                                                      "Shadow Map", "Light Map",                "Bump Map (NormalMap)"};

class VykTexture : public VykObject
{
    VYK_OBJECT_DECLARE(VykTexture, VykObject)

    enum AlphaSource : int32_t { eNone = 0, eRGBIntensity = 1, eBlack = 2 };
    enum MappingType : int32_t {
        eNull = 0, ePlanar = 1, eSpherical = 2, eCylindrical = 3, eBox = 4, eFace = 5, eUV = 6, eEnvironment = 7
    };
    enum PlanarMappingNormal : int32_t { ePlanarNormalX = 0, ePlanarNormalY = 1, ePlanarNormalZ = 2 };
    // API codes of the texture use; "TextureTypeUse" stores them in another order.
    enum TextureUse : int32_t {
        eStandard = 0, eShadowMap = 1, eLightMap = 2, eSphericalReflectionMap = 3, eSphereReflectionMap = 4,
        eBumpNormalMap = 5
    };

    VykProperty TextureTypeUse;
    VykProperty Alpha; // "Texture alpha"
    VykProperty CurrentMappingType;
    VykProperty WrapModeU;
    VykProperty WrapModeV;
    VykProperty UVSwap;
    VykProperty PremultiplyAlpha;
    VykProperty Translation;
    VykProperty Rotation;
    VykProperty Scaling;
    VykProperty RotationPivot; // "TextureRotationPivot"
    VykProperty ScalingPivot;  // "TextureScalingPivot"
    VykProperty CurrentTextureBlendMode;
    VykProperty UVSet;

    // Name and property values, then alpha source, mapping type, planar
    // normal and the UV vectors; the cropping stays this texture's own.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // A set "CurrentMappingType" moves the mapping members.
    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override;
    // The member defaults; properties are left alone.
    virtual void Reset();

    // A code outside 0 to 5 stores 0.
    void SetTextureUse(int use);
    int GetTextureUse() const;
    void SetMappingType(int type);
    int GetMappingType() const { return mMappingType; }
    void SetPlanarMappingNormal(int normal);
    int GetPlanarMappingNormal() const { return mPlanarNormal; }
    void SetAlphaSource(int source) { mAlphaSource = source; }
    int GetAlphaSource() const { return mAlphaSource; }
    void SetCropping(int left, int top, int right, int bottom);
    int GetCroppingLeft() const { return mCropping[0]; }
    int GetCroppingRight() const { return mCropping[1]; }
    int GetCroppingTop() const { return mCropping[2]; }
    int GetCroppingBottom() const { return mCropping[3]; }
    void SetSwapUV(bool swap);
    bool GetSwapUV() const;
    void SetPremultipliedAlpha(bool premultiplied);
    bool GetPremultipliedAlpha() const;
    void SetWrapMode(int u, int v);
    int GetWrapModeU() const;
    int GetWrapModeV() const;
    void SetBlendMode(int mode);
    int GetBlendMode() const;
    void SetDefaultAlpha(double alpha);
    double GetDefaultAlpha() const;
    void SetTranslation(double u, double v);
    void SetRotation(double u, double v, double w);
    void SetScale(double u, double v);
    // The property's three components with w = 1.
    VykVector4 GetTranslation() const;
    VykVector4 GetRotation() const;
    VykVector4 GetScaling() const;
    double GetTranslationU() const { return GetTranslation()[0]; }
    double GetTranslationV() const { return GetTranslation()[1]; }
    double GetRotationU() const { return GetRotation()[0]; }
    double GetRotationV() const { return GetRotation()[1]; }
    double GetRotationW() const { return GetRotation()[2]; }
    double GetScaleU() const { return GetScaling()[0]; }
    double GetScaleV() const { return GetScaling()[1]; }
    void SetUVTranslation(const VykVector2& translation) { mUVTranslation = translation; }
    VykVector2& GetUVTranslation() { return mUVTranslation; }
    const VykVector2& GetUVTranslation() const { return mUVTranslation; }
    void SetUVScaling(const VykVector2& scaling) { mUVScaling = scaling; }
    VykVector2& GetUVScaling() { return mUVScaling; }
    const VykVector2& GetUVScaling() const { return mUVScaling; }
    // Always "TextureVideoClip", the texture type text the writers store.
    VykString GetTextureType() const;

    // Names equal once trailing digits and white space are cut; the UV
    // transform (not its z), alpha, cropping, alpha source, mapping, use,
    // swap and premultiplication equal. Wrap and blend modes, the UV set and
    // the pivots are not compared.
    bool operator==(const VykTexture& other) const;

    // The API texture use of a "TextureTypeUse" value and back (the same swap).
    static int ConvertTextureUse(int value);

protected:
    // A texture that goes leaves the layered textures it is an input of as a
    // disconnection from their side would.
    void Destruct(bool recursive) override;
    VykTexture(VykManager* manager, const char* name);
    ~VykTexture() override;

private:
    int32_t mCropping[4] = {0, 0, 0, 0}; // left, right, top, bottom
    int32_t mAlphaSource = eNone;
    int32_t mMappingType = eUV;
    int32_t mPlanarNormal = ePlanarNormalX;
    VykVector2 mUVScaling{0.0, 0.0};
    VykVector2 mUVTranslation{0.0, 0.0};
};
