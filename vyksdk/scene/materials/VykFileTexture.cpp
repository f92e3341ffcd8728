/*
 * Holds the names of an image file and passes changes of the absolute and relative name on to a
 * connected video. A setter stores the name first, then compares it with that of the first
 * VykVideo among the root's sources and calls the video's setter if they differ. Copy assigns the
 * names directly, without that step.
 */
#include "vyksdk/scene/materials/VykFileTexture.h"

#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykFileTexture)

namespace vyk_file_texture_detail {

VykVideo* FirstVideo(const VykObject* texture)
{
    // While VykVideo's class id is not valid, the texture counts as having no video and no query
    // is made.
    if (!VykVideo::ClassId.IsValid())
        return nullptr;
    const VykCriteria videos = VykCriteria::ObjectType(VykVideo::ClassId);
    // Index 0 takes the first match in source order; further connected videos are not told of name
    // changes.
    return static_cast<VykVideo*>(texture->GetRootProperty().GetSrcObjectByCriteria(videos, 0));
}

using T = VykStandardDataType;
using K = VykMaterialDefault;
using F = VykFileTexture;
using Row = VykMaterialPropertyRow<VykFileTexture>;

// "TextureTypeUse" is defined once more: only forceSet restores its default.
const Row kProperties[] = {
    {&F::TextureTypeUse, {"TextureTypeUse", T::Enum, K::Integer, {0}, nullptr, false, VykEnumNamesOf(kVykTextureUseNames)}},
    {&F::UseMaterial, {"UseMaterial", T::Bool, K::Bool, {0}, nullptr, false, kVykNoEnumNames}},
    {&F::UseMipMap, {"UseMipMap", T::Bool, K::Bool, {0}, nullptr, false, kVykNoEnumNames}},
};

} // namespace vyk_file_texture_detail

VykFileTexture::VykFileTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykFileTexture::~VykFileTexture() = default;

VykObject& VykFileTexture::Copy(const VykObject& other)
{
    // The class ids must be equal, which is what makes the static_cast below valid; an object of
    // another class changes nothing.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykTexture::Copy(other);
    const VykFileTexture& texture = static_cast<const VykFileTexture&>(other);
    mFileName = texture.mFileName;
    mRelativeFileName = texture.mRelativeFileName;
    mMediaName = texture.mMediaName;
    SetUVScaling(texture.GetUVScaling());
    SetUVTranslation(texture.GetUVTranslation());
    return *this;
}

void VykFileTexture::DefineProperties(bool forceSet)
{
    // The base goes first, so the "TextureTypeUse" row in kProperties meets a property that is
    // already defined.
    VykTexture::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_file_texture_detail::kProperties, forceSet);
}

// Values other than 0 collapse into one: after SetMaterialUse(5) the property is false and
// GetMaterialUse answers 1.
void VykFileTexture::SetMaterialUse(int use) { UseMaterial.Set(use == 0); }
int VykFileTexture::GetMaterialUse() const { return UseMaterial.GetBool() ? 0 : 1; }

bool VykFileTexture::operator==(const VykFileTexture& other) const
{
    return VykTexture::operator==(other) && UseMaterial.GetBool() == other.UseMaterial.GetBool() &&
           mFileName == other.mFileName && mMediaName == other.mMediaName;
}

bool VykFileTexture::SetFileName(const char* name)
{
    if (!name || !*name)
        return false;
    mFileName = name;
    // The video may hand the name back; it then finds it equal and stops.
    VykVideo* video = vyk_file_texture_detail::FirstVideo(this);
    if (video && std::strcmp(video->GetFileName().Buffer(), name) != 0)
        video->SetFileName(name);
    return true;
}

bool VykFileTexture::SetRelativeFileName(const char* name)
{
    if (!name || !*name)
        return false;
    mRelativeFileName = name;
    VykVideo* video = vyk_file_texture_detail::FirstVideo(this);
    // The same exchange as in SetFileName, on the relative name: the comparison keeps two setters
    // that call each other from recursing without end.
    if (video && std::strcmp(video->GetRelativeFileName().Buffer(), name) != 0)
        video->SetRelativeFileName(name);
    return true;
}
