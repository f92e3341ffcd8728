// The shading records of a VYK write: materials with the properties older
// readers look for, file textures, layered and procedural textures,
// implementations, binding tables and operators, and thumbnails.
#pragma once
#include "vyksdk/foundation/VykVector4.h"

class VykBindingTableBase;
class VykClassId;
class VykDocument;
class VykFileTexture;
class VykNativeWriter7Impl;
class VykObject;
class VykSurfaceMaterial;
class VykThumbnail;

class VykShadingRecordWriter
{
public:
    explicit VykShadingRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of every savable object of the kind, until the write is
    // cancelled (thumbnails: false then).
    void WriteMaterials(VykDocument* document);
    void WriteFileTextures(VykDocument* document);
    bool WriteThumbnails(VykDocument* document);
    // Implementations, binding tables and operators, layered and procedural
    // textures: every savable object of the class.
    void WriteShadingFamily(VykDocument* document, const VykClassId& classId);
    // One "Entry" field per entry: source, its type, destination, its type.
    void WriteBindingEntries(const VykBindingTableBase* table);
    // The object's type name, empty for none.
    static const char* SubtypeName(const VykObject& object);

private:
    void WriteMaterial(VykSurfaceMaterial* material);
    void WriteTexture(VykFileTexture* texture);
    bool WriteThumbnailObject(VykThumbnail* thumbnail);
    static const char* ShadingFileTypeName(const VykObject& object);

    VykNativeWriter7Impl& mRecords;
};

// The material compatibility arithmetic older layouts share: a colour times
// its factor, and the mean of a colour's three components.
VykDouble3 VykScaleColor(const VykDouble3& color, double factor);
double VykColorMean(const VykDouble3& color);
