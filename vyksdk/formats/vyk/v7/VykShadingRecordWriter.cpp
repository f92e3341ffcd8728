// The shading records of a VYK write: materials with the properties older
// readers look for, file textures (short against a texture they are
// instanced from), layered and procedural textures, thumbnails,
// implementations, binding tables and binding operators.
#include "vyksdk/formats/vyk/v7/VykShadingRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace vyk_native_writer7_shading_detail {

// Null gives false, so a missing reference source can be passed in directly and ends up as "no
// source" in the callers.
bool IsOfClass(const VykObject* object, const VykClassId& classId)
{
    return object && object->GetClassId().Is(classId);
}

// One property older readers look for, and how it was provided for the write.
struct CompatibilityProperty
{
    // The handle through which ReleaseCompatibility later destroys the property or sets its value
    // back.
    VykProperty property;
    // True for a property made just for this write, which is destroyed afterwards.
    bool created = false;
    // True for a property the material already had. Its earlier value is in oldVector or
    // oldNumber, as the vector flag says.
    bool restore = false;
    VykDouble3 oldVector;
    double oldNumber = 0.0;
    bool vector = true;
};

// Gives the single colour older readers expect: (0.8, 0.4, 0.2) with a factor of 0.5 becomes (0.4,
// 0.2, 0.1). The reader's conversion takes such a value back with a factor of 1.
VykDouble3 Scaled(const VykProperty& color, const VykProperty& factor)
{
    return VykScaleColor(color.GetDouble3(), factor.GetDouble());
}

double Average(const VykProperty& color)
{
    return VykColorMean(color.GetDouble3());
}

// Whether the colour and factor (or the single value) equal the source's.
bool SameAsSource(const VykObject* source, const VykProperty& first, const VykProperty* second)
{
    // Without a source nothing can be inherited, so the answer is false and the caller provides
    // the property.
    if (!source)
        return false;
    const VykProperty a = source->FindProperty(first.GetName());
    if (!a.IsValid() || !a.CompareValue(first))
        return false;
    if (!second)
        return true;
    // Both parts have to match. An equal colour with another factor gives another product, so the
    // source's older property would be wrong for this material.
    const VykProperty b = source->FindProperty(second->GetName());
    return b.IsValid() && b.CompareValue(*second);
}

// Gives the material the property with the value for this write. A property
// of that name the user made keeps its value; one made earlier otherwise
// takes the value and gets its own back afterwards.
void ProvideCompatibility(VykSurfaceMaterial* material, const char* name, bool vector, const VykDouble3& vectorValue,
                          double numberValue, std::vector<CompatibilityProperty>& list)
{
    // The entry reaches the list only after the property has been provided, so each listed entry
    // is marked either as created or as to be restored, never both.
    CompatibilityProperty entry;
    entry.vector = vector;
    VykProperty existing = material->FindProperty(name);
    if (existing.IsValid()) {
        const VykType type = existing.GetPropertyType();
        // A property of the name but of another type is left alone as well, because the value
        // could be neither saved nor set in the expected form. It stays off the list, so the
        // release does not touch it.
        if (existing.GetFlag(eVykPropertyUserDefined) || (vector ? type != eVykDouble3 : type != eVykDouble))
            return;
        entry.property = existing;
        entry.restore = true;
        if (vector)
            entry.oldVector = existing.GetDouble3();
        else
            entry.oldNumber = existing.GetDouble();
    } else {
        entry.property = VykProperty::CreateOnObject(
            material, VykGetStandardDataType(vector ? VykStandardDataType::Vector : VykStandardDataType::Number),
            name, "");
        // If the property can't be created, the material is written without it and there is
        // nothing to undo.
        if (!entry.property.IsValid())
            return;
        entry.created = true;
    }
    if (vector)
        entry.property.Set(vectorValue);
    else
        entry.property.Set(numberValue);
    list.push_back(entry);
}

// Undoes ProvideCompatibility for each entry: created properties go, earlier ones get their old
// value back. The list is emptied, so the handles of destroyed properties are not used again.
void ReleaseCompatibility(std::vector<CompatibilityProperty>& list)
{
    for (CompatibilityProperty& entry : list) {
        if (entry.created)
            entry.property.Destroy();
        else if (entry.restore && entry.vector)
            entry.property.Set(entry.oldVector);
        else if (entry.restore)
            entry.property.Set(entry.oldNumber);
    }
    list.clear();
}

// The texts match the reader's AlphaSourceOf. A number other than 1 or 2 is written as "None" and
// therefore reads back as 0.
const char* AlphaSourceText(int source)
{
    if (source == 1)
        return "RGB_Intensity";
    if (source == 2)
        return "Alpha_Black";
    return "None";
}

} // namespace vyk_native_writer7_shading_detail

// The factor is applied as it is, with no limit, so a factor above 1 can give components above 1.
VykDouble3 VykScaleColor(const VykDouble3& color, double factor)
{
    return VykDouble3(color[0] * factor, color[1] * factor, color[2] * factor);
}

// All three channels weigh the same: (0.9, 0.6, 0.3) gives 0.6.
double VykColorMean(const VykDouble3& color)
{
    return (color[0] + color[1] + color[2]) / 3.0;
}

// The scene material itself is changed for a short time: the older properties are added, the
// property block is written with them, and they are taken away again before the block is closed.
// What is added between these steps must not return early.
void VykShadingRecordWriter::WriteMaterial(VykSurfaceMaterial* material)
{
    using namespace vyk_native_writer7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteObjectHeader(material, "Material", SubtypeName(*material));
    io.BeginWriteBlock();
    // This number keeps the reader from converting the older properties. It does so for records
    // below 102, while here the colour and factor pairs are the real values.
    io.WriteIntField("Version", 102);
    VykObject* rawSource = material->GetReferenceSource();
    // Null when there is no source or it is not a material; the fields compared with it below are
    // then written in any case.
    const VykSurfaceMaterial* source =
        IsOfClass(rawSource, VykSurfaceMaterial::ClassId) ? static_cast<VykSurfaceMaterial*>(rawSource) : nullptr;
    if (!source || !source->ShadingModel.CompareValue(material->ShadingModel)) {
        VykString model = material->ShadingModel.GetString();
        // Lower case is made in the local string, and the reader compares "phong", "blinn" and
        // "lambert" ignoring case. The cast to unsigned char is needed because tolower is
        // undefined for negative values, which a plain char can hold.
        for (char* c = model.Buffer(); c && *c; ++c)
            *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        io.WriteStringField("ShadingModel", model.Buffer());
    }
    if (!source || !source->MultiLayer.CompareValue(material->MultiLayer))
        io.WriteIntField("MultiLayer", material->MultiLayer.GetBool() ? 1 : 0);

    std::vector<CompatibilityProperty> compatibility;
    // A material outside the lambert family has no colour and factor pairs to derive the older
    // values from, so its list stays empty.
    if (IsOfClass(material, VykSurfaceLambert::ClassId)) {
        VykSurfaceLambert* lambert = static_cast<VykSurfaceLambert*>(material);
        // A source of the same class with equal values supplies the property.
        const VykObject* same = rawSource && rawSource->GetClassId() == material->GetClassId() ? rawSource : nullptr;
        // Passes the product of colour and factor as the vector value; the number argument is
        // unused for vectors.
        const auto pair = [&](const char* name, const VykProperty& color, const VykProperty& factor) {
            if (!SameAsSource(same, color, &factor))
                ProvideCompatibility(material, name, true, Scaled(color, factor), 0.0, compatibility);
        };
        pair("Emissive", lambert->EmissiveColor, lambert->EmissiveFactor);
        pair("Ambient", lambert->AmbientColor, lambert->AmbientFactor);
        pair("Diffuse", lambert->DiffuseColor, lambert->DiffuseFactor);
        VykSurfacePhong* phong =
            IsOfClass(material, VykSurfacePhong::ClassId) ? static_cast<VykSurfacePhong*>(material) : nullptr;
        // Shininess needs no calculation, since the exponent is the older value itself. It is
        // compared alone, without a factor.
        if (phong) {
            pair("Specular", phong->SpecularColor, phong->SpecularFactor);
            if (!SameAsSource(same, phong->ShininessExponent, nullptr))
                ProvideCompatibility(material, "Shininess", false, VykDouble3(), phong->ShininessExponent.GetDouble(),
                                     compatibility);
        }
        // Opacity is one number, so the transparent colour is reduced to its mean: (0.5, 0.5, 0.5)
        // with a factor of 0.5 gives 1 - 0.25 = 0.75.
        if (!SameAsSource(same, lambert->TransparentColor, &lambert->TransparencyFactor))
            ProvideCompatibility(material, "Opacity", false, VykDouble3(),
                                 1.0 - Average(lambert->TransparentColor) * lambert->TransparencyFactor.GetDouble(),
                                 compatibility);
        // The mean of the reflection colour times its factor: white with a factor of 0.3 gives
        // 0.3.
        if (phong && !SameAsSource(same, phong->ReflectionColor, &phong->ReflectionFactor))
            ProvideCompatibility(material, "Reflectivity", false, VykDouble3(),
                                 Average(phong->ReflectionColor) * phong->ReflectionFactor.GetDouble(), compatibility);
    }
    // Has to stand between providing and releasing. Earlier the older properties would be missing
    // from the block, and later they would be gone or back at their former values.
    mRecords.WriteObjectProperties(material);
    ReleaseCompatibility(compatibility);
    io.EndWriteBlockAndField();
}

void VykShadingRecordWriter::WriteMaterials(VykDocument* root)
{
    mRecords.ForEachSavable(root, VykSurfaceMaterial::ClassId,
                            [this](VykObject* object) { WriteMaterial(static_cast<VykSurfaceMaterial*>(object)); });
}

// Against a source that is a file texture, a field is written only where the two differ; without
// one, all fields are. The version and the property block do not depend on the source.
void VykShadingRecordWriter::WriteTexture(VykFileTexture* texture)
{
    using namespace vyk_native_writer7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    VykObject* rawSource = texture->GetReferenceSource();
    const VykFileTexture* source =
        IsOfClass(rawSource, VykFileTexture::ClassId) ? static_cast<VykFileTexture*>(rawSource) : nullptr;
    mRecords.WriteObjectHeader(texture, "Texture", SubtypeName(*texture));
    io.BeginWriteBlock();
    const VykString type = texture->GetTextureType();
    if (!source || source->GetTextureType() != type)
        io.WriteStringField("Type", type.Buffer());
    io.WriteIntField("Version", 202);
    // Written with its prefix, which the reader cuts off again up to the first "::".
    const VykString name = texture->GetNameWithPrefix();
    if (!source || source->GetNameWithPrefix() != name)
        io.WriteStringField("TextureName", name.Buffer());
    mRecords.WriteObjectProperties(texture);
    // The comparison uses the bare media names; the "Video::" prefix is added just for the file
    // and removed by the reader.
    if (!source || std::strcmp(source->GetMediaName(), texture->GetMediaName()) != 0) {
        VykString media = "Video::";
        media += texture->GetMediaName();
        io.WriteStringField("Media", media.Buffer());
    }
    // The source's name goes through the same function, so the comparison is between the names as
    // they would be written, not as the textures hold them. The flag asks for the absolute name
    // here and for the relative one below.
    const char* fileName = mRecords.mediaRecords.WrittenTextureName(texture, false);
    if (!source || std::strcmp(mRecords.mediaRecords.WrittenTextureName(source, false), fileName) != 0)
        io.WriteStringField("FileName", fileName);
    const char* relativeName = mRecords.mediaRecords.WrittenTextureName(texture, true);
    if (!source || std::strcmp(mRecords.mediaRecords.WrittenTextureName(source, true), relativeName) != 0)
        io.WriteStringField("RelativeFilename", relativeName);
    // Compared exactly, without a tolerance. A difference in one component writes both, because
    // the reader ignores a field with fewer than two values.
    const VykVector2& translation = texture->GetUVTranslation();
    if (!source || source->GetUVTranslation()[0] != translation[0] ||
        source->GetUVTranslation()[1] != translation[1]) {
        io.BeginWriteField("ModelUVTranslation");
        io.WriteDouble(translation[0]);
        io.WriteDouble(translation[1]);
        io.EndWriteField();
    }
    const VykVector2& scaling = texture->GetUVScaling();
    if (!source || source->GetUVScaling()[0] != scaling[0] || source->GetUVScaling()[1] != scaling[1]) {
        io.BeginWriteField("ModelUVScaling");
        io.WriteDouble(scaling[0]);
        io.WriteDouble(scaling[1]);
        io.EndWriteField();
    }
    if (!source || source->GetAlphaSource() != texture->GetAlphaSource())
        io.WriteStringField("Texture_Alpha_Source", AlphaSourceText(texture->GetAlphaSource()));
    // The field is read by position, so a change on one side writes all four.
    if (!source || source->GetCroppingLeft() != texture->GetCroppingLeft() ||
        source->GetCroppingRight() != texture->GetCroppingRight() ||
        source->GetCroppingTop() != texture->GetCroppingTop() ||
        source->GetCroppingBottom() != texture->GetCroppingBottom()) {
        VykWriteCroppingField(io, *texture);
    }
    io.EndWriteBlockAndField();
}

void VykShadingRecordWriter::WriteFileTextures(VykDocument* root)
{
    mRecords.ForEachSavable(root, VykFileTexture::ClassId,
                            [this](VykObject* object) { WriteTexture(static_cast<VykFileTexture*>(object)); });
}

// Writes the objects of one class per call. The flags are worked out once from the class asked
// for: layered and procedural need exactly that class, while a table may be any class derived from
// the table base.
void VykShadingRecordWriter::WriteShadingFamily(VykDocument* root, const VykClassId& classId)
{
    using namespace vyk_native_writer7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const bool layered = classId == VykLayeredTexture::ClassId;
    const bool procedural = classId == VykProceduralTexture::ClassId;
    const bool table = classId.Is(VykBindingTableBase::ClassId);
    // Depends on the format being written and is used twice: as the version number in the record
    // and to decide whether the alphas are written.
    const int32_t layeredVersion = mRecords.layout.LayeredTextureVersion(mRecords.TargetFormatNumber());
    mRecords.ForEachSavable(root, classId, [&](VykObject* object) {
        mRecords.WriteObjectHeader(object, ShadingFileTypeName(*object), SubtypeName(*object));
        io.BeginWriteBlock();
        // The version field has a different name in layered and procedural records, so these two
        // can't share the general "Version" line.
        if (layered)
            io.WriteIntField("LayeredTexture", layeredVersion);
        else if (procedural)
            io.WriteIntField("ProceduralTexture", 100);
        else
            io.WriteIntField("Version", 100);
        mRecords.WriteObjectProperties(object);
        if (layered) {
            const VykLayeredTexture* texture = static_cast<VykLayeredTexture*>(object);
            // One blend mode is written per input, even for a mode of 0, because the reader takes
            // the texture's input count from the number of values.
            const int inputs = texture->GetInputCount();
            io.BeginWriteField("BlendModes");
            for (int i = 0; i < inputs; ++i) {
                // The starting value is what gets written if the call below does not set one; for
                // the alpha further down it is 1, fully opaque.
                int mode = 0;
                texture->GetTextureBlendMode(i, mode);
                io.WriteInt(mode);
            }
            io.EndWriteField();
            // Layouts with a lower version get blend modes only.
            if (layeredVersion >= 101) {
                io.BeginWriteField("Alphas");
                for (int i = 0; i < inputs; ++i) {
                    double alpha = 1.0;
                    texture->GetTextureAlpha(i, alpha);
                    io.WriteDouble(alpha);
                }
                io.EndWriteField();
            }
        }
        // The entries go inside the same block, after the properties, so they must be written
        // before it is closed.
        if (table)
            WriteBindingEntries(static_cast<VykBindingTableBase*>(object));
        io.EndWriteBlockAndField();
    });
}

// One "Entry" field per row, in table order; an empty table writes none. The true and false
// arguments select the type of the source and of the destination, and the reader depends on this
// order of the four texts.
void VykShadingRecordWriter::WriteBindingEntries(const VykBindingTableBase* table)
{
    VykFieldIO& io = *mRecords.fieldIO;
    for (size_t i = 0; i < table->GetEntryCount(); ++i) {
        const VykBindingTableEntry& row = table->GetEntry(i);
        io.BeginWriteField("Entry");
        io.WriteString(row.GetSource());
        io.WriteString(row.GetEntryType(true));
        io.WriteString(row.GetDestination());
        io.WriteString(row.GetEntryType(false));
        io.EndWriteField();
    }
}

// Uses the runtime class, which can differ from the class the objects were collected by. A missing
// name becomes an empty string, so callers get no null.
const char* VykShadingRecordWriter::ShadingFileTypeName(const VykObject& object)
{
    const char* name = object.GetRuntimeClassId().GetFileTypeName(true);
    return name ? name : "";
}

const char* VykShadingRecordWriter::SubtypeName(const VykObject& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// False means that the write was cancelled. A thumbnail that is skipped because it has no size or
// is not savable counts as done and returns true.
bool VykShadingRecordWriter::WriteThumbnailObject(VykThumbnail* thumbnail)
{
    using namespace vyk_native_writer7_shading_detail;
    if (!thumbnail || thumbnail->GetSize() == VykThumbnail::eNotSet ||
        !thumbnail->GetObjectFlags(eVykObjectSavable))
        return true;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteObjectHeader(thumbnail, "Thumbnail", SubtypeName(*thumbnail));
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    const VykObject* rawSource = thumbnail->GetReferenceSource();
    const VykThumbnail* source =
        IsOfClass(rawSource, VykThumbnail::ClassId) ? static_cast<const VykThumbnail*>(rawSource) : nullptr;
    const int32_t bytes = thumbnail->GetSizeInBytes();
    // The cheap comparisons come first and also protect the memcmp: it runs only when both byte
    // counts are equal and both images exist. Two thumbnails with 0 bytes count as the same
    // without a look at their images.
    const bool same = source && source->GetDataFormat() == thumbnail->GetDataFormat() &&
                      source->GetSize() == thumbnail->GetSize() && source->GetSizeInBytes() == bytes &&
                      (bytes == 0 || (source->GetThumbnailImage() && thumbnail->GetThumbnailImage() &&
                                      std::memcmp(source->GetThumbnailImage(), thumbnail->GetThumbnailImage(),
                                                  static_cast<size_t>(bytes)) == 0));
    // Equal pixels leave out the format, size and encoding fields too, since WriteThumbnailPixels
    // writes them together.
    if (!same)
        mRecords.sceneInfoRecords.WriteThumbnailPixels(thumbnail);
    mRecords.WriteObjectProperties(thumbnail);
    io.EndWriteBlockAndField();
    return !mRecords.cancelled;
}

// The thumbnails are collected first and written afterwards. A cancel during one of them is
// noticed before the next is started, and the rest of the list is then dropped.
bool VykShadingRecordWriter::WriteThumbnails(VykDocument* root)
{
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykThumbnail::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain, nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        if (mRecords.cancelled)
            return false;
        WriteThumbnailObject(static_cast<VykThumbnail*>(entry.object));
    }
    return true;
}
