/*
 * Keeps a file texture's names in step with the first video connected to its root property. Each
 * setter stores the name here first, then passes it on only if that video holds a different one.
 * Copy takes over the names and the media name but pushes nothing to a video.
 */
#include "vyksdk/materials/VykFileTexture.h"

#include "vyksdk/materials/VykVideo.h"
#include "vyksdk/objectmodel/VykCriteria.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykFileTexture)

namespace vyk_file_texture_detail {

VykVideo* FirstVideo(const VykObject* texture)
{
    // No criteria can be built from a class id that is not valid yet, so this counts as having no
    // video.
    if (!VykVideo::ClassId.IsValid())
        return nullptr;
    const VykCriteria videos = VykCriteria::ObjectType(VykVideo::ClassId);
    return static_cast<VykVideo*>(texture->GetRootProperty().GetSrcObjectByCriteria(videos, 0));
}

} // namespace vyk_file_texture_detail

VykFileTexture::VykFileTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykFileTexture::~VykFileTexture() = default;

VykObject& VykFileTexture::Copy(const VykObject& other)
{
    // The exact class match is what makes the static_cast below valid; on a mismatch or self-copy
    // nothing changes.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykTexture::Copy(other);
    const VykFileTexture& texture = static_cast<const VykFileTexture&>(other);
    mFileName = texture.mFileName;
    mRelativeFileName = texture.mRelativeFileName;
    mMediaName = texture.mMediaName;
    return *this;
}

bool VykFileTexture::SetFileName(const char* name)
{
    // A null or empty name is refused and the stored one stays.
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
    if (video && std::strcmp(video->GetRelativeFileName().Buffer(), name) != 0)
        video->SetRelativeFileName(name);
    return true;
}
