// A thumbnail: an uncompressed RGB or RGBA preview image of 64 x 64,
// 128 x 128 or a custom number of pixels. The class copies bytes only; the
// pixel layout is the caller's.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykThumbnail : public VykObject
{
    VYK_OBJECT_DECLARE(VykThumbnail, VykObject)

    enum DataFormat : int32_t { eRGB_24 = 0, eRGBA_32 = 1 };
    // Size codes; 0 means no image.
    enum ImageSize : int32_t { eNotSet = 0, e64x64 = 64, e128x128 = 128, eCustomSize = -1 };

    VykProperty CustomHeight; // "CustomHeight", 100
    VykProperty CustomWidth;  // "CustomWidth", 100

    // Name, property values, data format and size, then as many pixel bytes
    // as both buffers hold.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;

    // 0 or 1; other values are ignored. Set it before SetSize.
    void SetDataFormat(int format);
    int GetDataFormat() const { return mDataFormat; }
    // Drops the pixels; then 64, 128 or -1 (custom, read from the two
    // properties) get a new, uncleared buffer. Other codes, and custom sizes
    // that are negative or whose byte count exceeds 32 bits, leave no image.
    void SetSize(int size);
    int GetSize() const { return mSize; }
    // The count of the size code and data format, but never more than the
    // buffer holds (a format changed after SetSize does not resize it).
    int GetSizeInBytes() const;
    // Copies GetSizeInBytes bytes from source; false without an image.
    bool SetThumbnailImage(const uint8_t* source);
    uint8_t* GetThumbnailImage() const { return mPixels; }

protected:
    VykThumbnail(VykManager* manager, const char* name);
    ~VykThumbnail() override;

private:
    void FreePixels();
    int GetTableBytes() const;

    int32_t mDataFormat = eRGB_24;
    int32_t mSize = eNotSet;
    uint8_t* mPixels = nullptr;
    int32_t mPixelBytes = 0; // the size of the buffer
    int32_t mCustomHeight = 0;
    int32_t mCustomWidth = 0;
};
