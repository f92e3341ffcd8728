// The shading records of a VYK read: materials (class by shading model,
// older property names converted), file textures with the missing-file
// repair, layered and procedural textures, videos, thumbnails,
// implementations, binding tables and binding operators.
#include "vyksdk/formats/vyk/v7/VykShadingRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykRecordClasses.h"

#include "vyksdk/formats/vyk/common/VykClassLookup.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vyk_native_reader7_shading_detail {

// Cuts at the first "::" only: "Video::wood" gives "wood", "A::B::C" gives "B::C", and a text
// without a prefix comes back whole. The result points into the given text, so it is valid only as
// long as that text is; null gives an empty string.
const char* AfterPrefix(const char* text)
{
    if (!text)
        return "";
    const char* cut = std::strstr(text, "::");
    return cut ? cut + 2 : text;
}

// A null object or an invalid class id gives false, so callers can test the result of a failed
// creation or a missing reference source directly before they cast.
bool IsA(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// The value of an older property name, when the material has it.
bool OlderVector(const VykObject* material, const char* name, VykDouble3& value)
{
    const VykProperty property = material->FindProperty(name);
    if (!property.IsValid())
        return false;
    value = property.GetDouble3();
    return true;
}

// The value is left alone when the property is missing, so callers go by the result and not by the
// number.
bool OlderNumber(const VykObject* material, const char* name, double& value)
{
    const VykProperty property = material->FindProperty(name);
    if (!property.IsValid())
        return false;
    value = property.GetDouble();
    return true;
}

// Materials written before the colour and factor pairs: their single
// values set the colour with a factor of 1.
void ConvertOlderMaterial(VykSurfaceMaterial* material)
{
    // Guards the cast below. A phong material has to pass this test too, since its own values are
    // converted further down after the ones it shares with lambert.
    if (!IsA(material, VykSurfaceLambert::ClassId))
        return;
    VykSurfaceLambert* lambert = static_cast<VykSurfaceLambert*>(material);
    VykDouble3 color;
    double number = 0.0;
    // The older single value already is the colour times its factor, which is how the writer
    // computes it for older readers. A factor of 1 therefore keeps the product unchanged. A name
    // the material lacks leaves both properties as they are.
    const auto pair = [&](const char* name, VykProperty& colorProperty, VykProperty& factorProperty) {
        if (OlderVector(material, name, color)) {
            colorProperty.Set(color);
            factorProperty.Set(1.0);
        }
    };
    pair("Emissive", lambert->EmissiveColor, lambert->EmissiveFactor);
    pair("Ambient", lambert->AmbientColor, lambert->AmbientFactor);
    pair("Diffuse", lambert->DiffuseColor, lambert->DiffuseFactor);
    // Opacity is the reverse of transparency: 0.75 sets a transparency factor of 0.25. The
    // transparent colour is not changed.
    if (OlderNumber(material, "Opacity", number))
        lambert->TransparencyFactor.Set(1.0 - number);
    if (!IsA(material, VykSurfacePhong::ClassId))
        return;
    VykSurfacePhong* phong = static_cast<VykSurfacePhong*>(material);
    pair("Specular", phong->SpecularColor, phong->SpecularFactor);
    if (OlderNumber(material, "Shininess", number))
        phong->ShininessExponent.Set(number);
    if (OlderNumber(material, "Reflectivity", number))
        phong->ReflectionFactor.Set(number);
}

// The reverse of the writer's AlphaSourceText. "None", an empty text and an unknown word all give
// 0. The text must not be null, as strcmp reads it directly.
int AlphaSourceOf(const char* text)
{
    if (std::strcmp(text, "RGB_Intensity") == 0)
        return 1;
    if (std::strcmp(text, "Alpha_Black") == 0)
        return 2;
    return 0;
}

} // namespace vyk_native_reader7_shading_detail

// Works in a fixed order: version and model are read, the object is created, its class is checked,
// then the properties are filled in and older ones converted. The object is not registered here;
// ReadShadingRecord does that with the returned pointer.
VykObject* VykShadingRecordReader::ReadMaterial(const char* name, const char* subtype, VykObject* referenceSource)
{
    using namespace vyk_native_reader7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!mRecords.manager)
        return nullptr;
    const int32_t version = io.ReadIntField("Version", 100);
    // The subtype from the record's header goes before the "ShadingModel" field, which is read
    // only when the subtype is null or empty. A record with neither counts as "Phong".
    const VykString model = (subtype && *subtype) ? VykString(subtype) : VykString(io.ReadStringField("ShadingModel", "Phong"));
    VykObject* object = nullptr;
    // With a reference source the class is the source's own runtime class, and the shading model
    // plays no part in the choice.
    if (referenceSource) {
        object = mRecords.CreateOrCloneObject(referenceSource->GetRuntimeClassId(), name, referenceSource);
        if (object) {
            object->SetInitialName(name);
            object->SetName(name);
        }
    } else {
        // A class registered with the manager under this name is used for all materials without a
        // reference source, whatever their shading model says.
        const VykClassId definition = mRecords.manager->FindClass("QRVNSurfaceMaterialDefinition");
        VykClassId classId;
        bool plain = false;
        if (definition.IsValid())
            classId = definition;
        else if (strcasecmp(model.Buffer(), "Phong") == 0 || strcasecmp(model.Buffer(), "Blinn") == 0)
            classId = VykSurfacePhong::ClassId;
        else if (strcasecmp(model.Buffer(), "Lambert") == 0)
            classId = VykSurfaceLambert::ClassId;
        else {
            // An unknown model may itself be the name of a registered class. If it is not, the
            // base material class is used and plain remembers that no class stands for the model.
            classId = mRecords.manager->FindClass(model.Buffer());
            plain = !classId.IsValid();
            if (plain)
                classId = VykSurfaceMaterial::ClassId;
        }
        object = mRecords.CreateOrCloneObject(classId, name, nullptr);
        // A base-class material does not show its model through its class, so the header's subtype
        // is kept as text in the property. The cast comes before the class check below and relies
        // on plain being set only together with the base material class.
        if (object && plain && subtype && *subtype)
            static_cast<VykSurfaceMaterial*>(object)->ShadingModel.Set(subtype);
    }
    // A class found by name need not be a material, for example when the model text matches some
    // other registered class. Such an object is destroyed here, before the cast, and the record
    // yields no material.
    if (object && !IsA(object, VykSurfaceMaterial::ClassId)) {
        object->Destroy();
        return nullptr;
    }
    if (!object)
        return nullptr;
    VykSurfaceMaterial* material = static_cast<VykSurfaceMaterial*>(object);
    material->MultiLayer.Set(io.ReadIntField("MultiLayer", 0) != 0);
    mRecords.propertyBlocks.ReadObjectProperties(material);
    // Must come after the property block, because the older values are looked up among the
    // properties just read. The limit is the version the writer puts out: from 102 on, the older
    // names are written beside the real pairs. Converting such a record would turn a colour of 0.8
    // with factor 0.5 into 0.4 with factor 1.
    if (version < 102)
        ConvertOlderMaterial(material);
    return material;
}

bool VykShadingRecordReader::ReadTexture(VykFileTexture* texture)
{
    using namespace vyk_native_reader7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // Without the field the texture keeps the name it was created with.
    if (io.GetFieldInstanceCount("TextureName") > 0) {
        const VykString name = AfterPrefix(io.ReadStringField("TextureName", ""));
        texture->SetName(name.Buffer());
    }
    const VykString absolute = io.ReadStringField("FileName", "");
    const VykString relative = io.ReadStringField("RelativeFilename", "");
    // Both names are set as stored first. The repair gets both and, if it returns a name, replaces
    // only the absolute one; an empty result means that the stored name stays.
    texture->SetFileName(absolute.Buffer());
    texture->SetRelativeFileName(relative.Buffer());
    const VykString repaired = mRecords.mediaRecords.RepairMissingFile(absolute, relative);
    if (!repaired.IsEmpty())
        texture->SetFileName(repaired.Buffer());
    if (io.GetFieldInstanceCount("Media") > 0)
        texture->SetMediaName(AfterPrefix(io.ReadStringField("Media", "")));
    mRecords.propertyBlocks.ReadObjectProperties(texture);
    // One buffer serves both fields. It has no initial value, so it may be used only when
    // ReadDoublePair returned true.
    double pair[2];
    if (ReadDoublePair("ModelUVTranslation", pair))
        texture->SetUVTranslation(VykVector2(pair[0], pair[1]));
    if (ReadDoublePair("ModelUVScaling", pair))
        texture->SetUVScaling(VykVector2(pair[0], pair[1]));
    // The count is tested first because a missing field would read as an empty text and set the
    // source to 0 instead of leaving it alone.
    if (io.GetFieldInstanceCount("Texture_Alpha_Source") > 0)
        texture->SetAlphaSource(AlphaSourceOf(io.ReadStringField("Texture_Alpha_Source", "")));
    if (io.BeginReadField("Cropping")) {
        // Stored left, right, top, bottom.
        int32_t values[4] = {texture->GetCroppingLeft(), texture->GetCroppingRight(), texture->GetCroppingTop(),
                             texture->GetCroppingBottom()};
        // The array starts with the texture's current cropping, so a field with fewer than four
        // values changes just the leading ones.
        for (int32_t& value : values) {
            if (io.GetRemainingValueCount() > 0)
                value = io.ReadInt();
        }
        // The setter takes its arguments in another order than the field stores them, so the
        // middle two are swapped: stored values 1, 2, 3, 4 are passed as 1, 3, 2, 4.
        texture->SetCropping(values[0], values[2], values[1], values[3]);
        io.EndReadField();
    }
    return true;
}

bool VykShadingRecordReader::ReadDoublePair(const char* field, double* pair)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField(field))
        return false;
    // Counted before anything is read, so a field with a single value does not leave half a pair
    // behind. The field is closed on both paths.
    const bool whole = io.GetRemainingValueCount() >= 2;
    if (whole) {
        pair[0] = io.ReadDouble();
        pair[1] = io.ReadDouble();
    }
    io.EndReadField();
    return whole;
}

// "BlendModes" has to be read before "Alphas": its number of values sets the texture's input
// count, and that count limits how many alphas are taken.
bool VykShadingRecordReader::ReadLayeredTexture(VykLayeredTexture* texture)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("Version", 100);
    if (io.BeginReadField("BlendModes")) {
        const int32_t count = std::max<int32_t>(0, io.GetRemainingValueCount());
        texture->SetInputCount(count);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t mode = io.ReadInt();
            // The unsigned cast tests both ends at once: -1 becomes a huge number and fails like
            // 31 does. Modes 0 to 30 are kept, others are stored as 5.
            texture->SetTextureBlendMode(i, static_cast<uint32_t>(mode) > 30u ? 5 : mode);
        }
        io.EndReadField();
    }
    if (io.BeginReadField("Alphas")) {
        const int32_t inputs = texture->GetInputCount();
        int32_t count = io.GetRemainingValueCount();
        // Surplus alphas are reported in the status but do not end the read: with 2 inputs and 3
        // values the first 2 are used and the third is skipped when the field is closed.
        if (count > inputs) {
            if (mRecords.status)
                mRecords.status->SetCodeMessage(2, "Invalid parameter while reading layered texture Alphas");
            count = inputs;
        }
        for (int32_t i = 0; i < count; ++i) {
            const double alpha = io.ReadDouble();
            // NaN becomes 0 as well.
            texture->SetTextureAlpha(i, alpha >= 0.0 ? std::min(alpha, 1.0) : 0.0);
        }
        io.EndReadField();
    }
    mRecords.propertyBlocks.ReadObjectProperties(texture);
    return true;
}

bool VykShadingRecordReader::ReadThumbnailObject(VykThumbnail* thumbnail)
{
    mRecords.fieldIO->ReadIntField("Version", 100);
    // The properties first: a custom size is known before the pixels are sized.
    mRecords.propertyBlocks.ReadObjectProperties(thumbnail);
    // The result is ignored on purpose of the flow here: a thumbnail without raw pixels is still a
    // valid object and gets registered by the caller.
    mRecords.sceneInfoRecords.ReadThumbnailPixels(thumbnail);
    return true;
}

// Each "Entry" field becomes one row of the table. Its four texts are source, source type,
// destination and destination type, the order in which the writer's WriteBindingEntries puts them.
bool VykShadingRecordReader::ReadBindingEntries(VykBindingTableBase* table)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const int32_t entries = io.GetFieldInstanceCount("Entry");
    for (int32_t i = 0; i < entries; ++i) {
        if (!io.BeginReadFieldInstance("Entry", i))
            continue;
        VykString texts[4];
        // A short entry is still added: one with two values gives a row whose destination and
        // destination type are empty texts.
        for (VykString& text : texts) {
            if (io.GetRemainingValueCount() > 0)
                text = io.ReadString();
        }
        VykBindingTableEntry& entry = table->AddNewEntry();
        entry.SetSource(texts[0].Buffer());
        entry.SetEntryType(texts[1].Buffer(), true);
        entry.SetDestination(texts[2].Buffer());
        entry.SetEntryType(texts[3].Buffer(), false);
        io.EndReadField();
    }
    return true;
}

// The result tells whether the record name belongs to this reader, not whether an object came of
// it. A failed creation or a rejected class also returns true, so that the caller does not take
// the record for an unknown one.
bool VykShadingRecordReader::ReadShadingRecord(VykDocument* container, const char* recordName, const char* subtype,
                                               const char* name, int64_t id, VykObject* referenceSource)
{
    using namespace vyk_native_reader7_shading_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const auto create = [&](const VykClassId& classId) {
        return mRecords.CreateOrCloneObject(classId, name, referenceSource);
    };
    if (std::strcmp(recordName, "Material") == 0) {
        // A material whose id is already registered is not read a second time, so the registered
        // object stays in place.
        if (mRecords.objectsById.count(id) != 0)
            return true;
        // A source that is not a material is dropped, and the class is then chosen by shading
        // model as for a record without a source.
        VykObject* source = IsA(referenceSource, VykSurfaceMaterial::ClassId) ? referenceSource : nullptr;
        if (VykObject* material = ReadMaterial(name, subtype, source))
            mRecords.RegisterObject(id, material, container);
        return true;
    }
    if (std::strcmp(recordName, "Texture") == 0) {
        VykClassId classId = mRecords.manager ? mRecords.manager->FindClass("QRVNTextureDefinition") : VykClassId();
        if (!classId.IsValid())
            classId = VykFileTexture::ClassId;
        VykObject* texture = create(classId);
        // The class found through the manager may not be a file texture. The object is destroyed
        // before ReadTexture would cast it, and nothing is registered under the id.
        if (texture && !IsA(texture, VykFileTexture::ClassId)) {
            texture->Destroy();
            return true;
        }
        if (texture) {
            ReadTexture(static_cast<VykFileTexture*>(texture));
            mRecords.RegisterObject(id, texture, container);
        }
        return true;
    }
    // These records need no choice of class: the name alone gives it. A name outside the table is
    // the one case that returns false.
    const VykRecordClass rows[] = {
        {"Thumbnail", &VykThumbnail::ClassId},         {"Video", &VykVideo::ClassId},
        {"Implementation", &VykImplementation::ClassId}, {"BindingTable", &VykBindingTable::ClassId},
        {"BindingOperator", &VykBindingOperator::ClassId}, {"LayeredTexture", &VykLayeredTexture::ClassId},
        {"ProceduralTexture", &VykProceduralTexture::ClassId},
    };
    const VykClassId* classId = VykFindRecordClass(rows, recordName);
    if (!classId)
        return false;
    VykObject* object = create(*classId);
    if (!object)
        return true;
    // The body is chosen by the class of the created object, not by the record name. Each branch
    // reads its own version field if it needs one; the procedural branch reads just the
    // properties.
    if (IsA(object, VykThumbnail::ClassId)) {
        ReadThumbnailObject(static_cast<VykThumbnail*>(object));
    } else if (IsA(object, VykVideo::ClassId)) {
        mRecords.mediaRecords.ReadVideo(static_cast<VykVideo*>(object));
    } else if (IsA(object, VykLayeredTexture::ClassId)) {
        ReadLayeredTexture(static_cast<VykLayeredTexture*>(object));
    } else if (IsA(object, VykProceduralTexture::ClassId)) {
        mRecords.propertyBlocks.ReadObjectProperties(object);
    } else {
        io.ReadIntField("Version", 100);
        mRecords.propertyBlocks.ReadObjectProperties(object);
        // Tested against the base class, so each kind of table derived from it gets its entries.
        if (IsA(object, VykBindingTableBase::ClassId))
            ReadBindingEntries(static_cast<VykBindingTableBase*>(object));
    }
    // Registered last, when the object has been filled in completely.
    mRecords.RegisterObject(id, object, container);
    return true;
}
