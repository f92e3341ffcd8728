/*
 * Owns a pixel buffer whose size follows from a size code and a data format. SetDataFormat only
 * records the format; SetSize drops the old buffer and allocates a new one, so the format has to
 * be set first. SetThumbnailImage and Copy then fill the buffer, limited by GetSizeInBytes.
 */
#include "vyksdk/scene/materials/VykThumbnail.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"

#include <algorithm>
#include <cstring>

VYK_OBJECT_IMPLEMENT(VykThumbnail)

namespace vyk_thumbnail_detail {

const VykMaterialPropertyRow<VykThumbnail> kProperties[] = {
    {&VykThumbnail::CustomHeight,
     {"CustomHeight", VykStandardDataType::Integer, VykMaterialDefault::Integer, {100}, nullptr, false, kVykNoEnumNames}},
    {&VykThumbnail::CustomWidth,
     {"CustomWidth", VykStandardDataType::Integer, VykMaterialDefault::Integer, {100}, nullptr, false, kVykNoEnumNames}},
};

// The byte count of a custom image; -1 when a side is negative or the count
// does not fit a 32-bit int.
int64_t CustomBytes(int32_t width, int32_t height, int32_t format)
{
    if (width < 0 || height < 0)
        return -1;
    // Widening before multiplying lets 30000 x 30000 RGBA come out as 3600000000, which is over
    // INT32_MAX and so gives -1.
    const int64_t bytes = int64_t(width) * int64_t(height) * (format == VykThumbnail::eRGBA_32 ? 4 : 3);
    return bytes > INT32_MAX ? -1 : bytes;
}

} // namespace vyk_thumbnail_detail

VykThumbnail::VykThumbnail(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykThumbnail::~VykThumbnail()
{
    FreePixels();
}

void VykThumbnail::FreePixels()
{
    VykFree(mPixels);
    // Clearing the pointer and count matters because Destruct and the destructor both call this.
    mPixels = nullptr;
    mPixelBytes = 0;
}

VykObject& VykThumbnail::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykThumbnail& thumbnail = static_cast<const VykThumbnail&>(other);
    // The order counts: the base's copy has brought over the custom sides that SetSize reads, and
    // the format decides how many bytes it allocates.
    SetDataFormat(thumbnail.mDataFormat);
    SetSize(thumbnail.mSize);
    // The source's sides may have changed since its own SetSize, so the two buffers can differ in
    // size.
    const int bytes = std::min(GetSizeInBytes(), thumbnail.GetSizeInBytes());
    if (mPixels && thumbnail.mPixels && bytes > 0)
        std::memcpy(mPixels, thumbnail.mPixels, static_cast<size_t>(bytes));
    return *this;
}

void VykThumbnail::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    FreePixels();
    mDataFormat = eRGB_24;
    mSize = eNotSet;
}

void VykThumbnail::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_thumbnail_detail::kProperties, forceSet);
}

void VykThumbnail::Destruct(bool recursive)
{
    FreePixels();
    mSize = eNotSet;
    VykObject::Destruct(recursive);
}

void VykThumbnail::SetDataFormat(int format)
{
    if (format == eRGB_24 || format == eRGBA_32)
        mDataFormat = format;
}

void VykThumbnail::SetSize(int size)
{
    FreePixels();
    mSize = eNotSet;
    if (size != e64x64 && size != e128x128 && size != eCustomSize)
        return;
    if (size == eCustomSize) {
        const int32_t height = CustomHeight.GetInt();
        const int32_t width = CustomWidth.GetInt();
        // A count that is negative or beyond 32 bits has no buffer to give.
        if (vyk_thumbnail_detail::CustomBytes(width, height, mDataFormat) < 0)
            return;
        // The sides are kept as they are now, so later changes to the two properties do not alter
        // the byte count of this buffer.
        mCustomHeight = height;
        mCustomWidth = width;
    }
    mSize = size;
    const int bytes = GetTableBytes();
    // A custom size with a zero side keeps its size code but gets no buffer.
    if (bytes > 0) {
        mPixels = static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(bytes)));
        mPixelBytes = bytes;
    }
}

int VykThumbnail::GetSizeInBytes() const
{
    // A 64 x 64 RGB buffer holds 12288 bytes; switching to RGBA raises the table's count to 16384,
    // and the smaller number is returned.
    return std::min(GetTableBytes(), mPixelBytes);
}

int VykThumbnail::GetTableBytes() const
{
    const int pixelBytes = mDataFormat == eRGBA_32 ? 4 : 3;
    switch (mSize) {
    case e64x64:
        return 64 * 64 * pixelBytes;
    case e128x128:
        return 128 * 128 * pixelBytes;
    case eCustomSize:
        // Can turn to -1 when the format changes to RGBA after SetSize, which is why the copying
        // methods test for a count above 0.
        return static_cast<int>(vyk_thumbnail_detail::CustomBytes(mCustomWidth, mCustomHeight, mDataFormat));
    default:
        return 0;
    }
}

bool VykThumbnail::SetThumbnailImage(const uint8_t* source)
{
    if (mSize == eNotSet)
        return false;
    const int bytes = GetSizeInBytes();
    if (mPixels && source && bytes > 0)
        std::memcpy(mPixels, source, static_cast<size_t>(bytes));
    return true;
}
