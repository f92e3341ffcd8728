/*
 * Extends the texture with one blob held in a property. Construct and Reset empty it after the
 * base has done its part, and comparison includes it. The blob methods tolerate an undefined
 * property.
 */
#include "vyksdk/scene/materials/VykProceduralTexture.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykProceduralTexture)

namespace vyk_procedural_texture_detail {

const VykMaterialPropertyRow<VykProceduralTexture> kProperties[] = {
    {&VykProceduralTexture::BlobProp,
     {"BlobProp", VykStandardDataType::Blob, VykMaterialDefault::Blob, {}, nullptr, false, kVykNoEnumNames}},
};

} // namespace vyk_procedural_texture_detail

VykProceduralTexture::VykProceduralTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykProceduralTexture::~VykProceduralTexture() = default;

void VykProceduralTexture::Construct(const VykObject* source)
{
    VykTexture::Construct(source);
    ClearBlob();
}

void VykProceduralTexture::DefineProperties(bool forceSet)
{
    VykTexture::DefineProperties(forceSet);
    // Fills the BlobProp handle from the table; until then SetBlob and ClearBlob do nothing.
    VykDefineMaterialProperties(this, vyk_procedural_texture_detail::kProperties, forceSet);
}

void VykProceduralTexture::Reset()
{
    VykTexture::Reset();
    ClearBlob();
}

void VykProceduralTexture::ClearBlob()
{
    if (BlobProp.IsValid())
        BlobProp.Set(VykBlob());
}

void VykProceduralTexture::SetBlob(const VykBlob& blob)
{
    if (BlobProp.IsValid())
        BlobProp.Set(blob);
}

VykBlob VykProceduralTexture::GetBlob() const
{
    // An undefined property reads as an empty blob, so operator== needs no test of its own.
    return BlobProp.IsValid() ? BlobProp.GetBlob() : VykBlob();
}

bool VykProceduralTexture::operator==(const VykProceduralTexture& other) const
{
    // The blobs are fetched and compared only when the base parts are equal.
    return VykTexture::operator==(other) && GetBlob() == other.GetBlob();
}
