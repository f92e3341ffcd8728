/*
 * Wraps objects by their schema, flattens their properties into one scalar and one array list, and
 * works out times and matrices along the parents. VykAlembicObjectFactory chooses the wrapper and
 * fills its lists, which the look-ups by index and name then search. A look-up that finds nothing
 * gives a default-made property rather than an error. The walks for timing and animation end at
 * the first parent that is not a transform, while the world matrix passes over such parents and
 * goes on to the root.
 */
#include "components/alembic/archive/VykAlembicObject.h"

namespace vyk_alembic_object_detail {

bool IsTransform(const vykabc::IObject& object)
{
    return object.valid() && vykabc::IXform::matches(object.getMetaData());
}

// The invalid property the look-ups answer with.
template <typename Property>
Property PropertyAt(const std::vector<Property>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : Property();
}

template <typename Property>
Property PropertyNamed(const std::vector<Property>& list, const char* name)
{
    if (!name)
        return Property();
    // Flattening can bring equal names from different compounds into one list; the first one
    // collected wins.
    for (const Property& property : list)
        if (property.getName() == name)
            return property;
    return Property();
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values beyond Unicode become U+FFFD. This has to come before the length is
    // chosen, since the replacement takes three bytes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace vyk_alembic_object_detail

// Descends into compounds where they stand and adds their members to the same two lists, under
// their bare names without the compound's. The channel records refer to properties by position in
// these lists, so the order must not change after a scan.
void VykAlembicObject::CollectProperties(const vykabc::ICompoundProperty& compound)
{
    for (size_t i = 0; i < compound.getNumProperties(); ++i) {
        const VykAbcPropertyHeader* header = compound.getPropertyHeader(i);
        if (!header)
            continue;
        if (header->IsScalar())
            mScalarProperties.emplace_back(compound, header->name);
        else if (header->IsArray())
            mArrayProperties.emplace_back(compound, header->name);
        else
            CollectProperties(vykabc::ICompoundProperty(compound, header->name));
    }
}

vykabc::IScalarProperty VykAlembicObject::GetScalarProperty(int index) const
{
    return vyk_alembic_object_detail::PropertyAt(mScalarProperties, index);
}

vykabc::IScalarProperty VykAlembicObject::FindScalarProperty(const char* name) const
{
    return vyk_alembic_object_detail::PropertyNamed(mScalarProperties, name);
}

vykabc::IArrayProperty VykAlembicObject::GetArrayProperty(int index) const
{
    return vyk_alembic_object_detail::PropertyAt(mArrayProperties, index);
}

vykabc::IArrayProperty VykAlembicObject::FindArrayProperty(const char* name) const
{
    return vyk_alembic_object_detail::PropertyNamed(mArrayProperties, name);
}

// Finds the series that gives an object its time range. An object with fewer than two samples
// takes the series of the nearest transform above that has more: with 1 sample on the mesh, 1 on
// its parent and 50 on the grandparent, the grandparent's is used. If none has two, the result is
// the last transform reached, not own.
VykAlembicObject::Series VykAlembicObject::TimingSource(const Series& own) const
{
    using namespace vyk_alembic_object_detail;
    Series source = own;
    vykabc::IObject current = GetObject();
    while (source.count < 2) {
        vykabc::IObject parent = current.getParent();
        if (!IsTransform(parent))
            break;
        const vykabc::IXform transform(parent);
        const vykabc::IXformSchema& schema = transform.getSchema();
        source.count = schema.getNumSamples();
        const vykabc::TimeSamplingPtr sampling = schema.getTimeSampling();
        source.sampling = sampling ? sampling->core() : VykAbcTimeSampling();
        current = parent;
    }
    return source;
}

VykTime VykAlembicObject::StartOf(const Series& series)
{
    VykTime time;
    time.SetSecondDouble(series.sampling.TimeOf(0));
    return time;
}

VykTime VykAlembicObject::EndOf(const Series& series)
{
    VykTime time;
    // The last of 50 samples is number 49. An empty series uses sample 0, so start and end are
    // equal.
    time.SetSecondDouble(series.sampling.TimeOf(series.count > 0 ? series.count - 1 : 0));
    return time;
}

bool VykAlembicObject::TransformAboveIsAnimated() const
{
    using namespace vyk_alembic_object_detail;
    for (vykabc::IObject parent = GetObject().getParent(); IsTransform(parent); parent = parent.getParent())
        if (!vykabc::IXform(parent).getSchema().isConstant())
            return true;
    return false;
}

// A transform that is constant itself still counts as animated when one above it moves.
bool VykAlembicXform::IsAnimated() const
{
    return !mSchemaObject.getSchema().isConstant() || TransformAboveIsAnimated();
}

VykAlembicObject::Series VykAlembicXform::OwnSeries() const
{
    const vykabc::IXformSchema& schema = mSchemaObject.getSchema();
    const vykabc::TimeSamplingPtr sampling = schema.getTimeSampling();
    return Series{schema.getNumSamples(), sampling ? sampling->core() : VykAbcTimeSampling()};
}

vykabc::IScalarProperty VykAlembicObjectEntry::GetScalarProperty(int index) const
{
    return object ? object->GetScalarProperty(index) : vykabc::IScalarProperty();
}

vykabc::IScalarProperty VykAlembicObjectEntry::FindScalarProperty(const char* name) const
{
    return object ? object->FindScalarProperty(name) : vykabc::IScalarProperty();
}

vykabc::IArrayProperty VykAlembicObjectEntry::GetArrayProperty(int index) const
{
    return object ? object->GetArrayProperty(index) : vykabc::IArrayProperty();
}

void VykAlembicObjectFactory(VykAlembicObjectEntry& entry, const vykabc::IObject& obj)
{
    entry.imported = nullptr;
    const VykAbcMetadata& metadata = obj.getMetaData();
    VykAlembicObject* wrapper = nullptr;
    if (vykabc::IXform::matches(metadata))
        wrapper = new VykAlembicXform(obj);
    else if (vykabc::IPolyMesh::matches(metadata))
        wrapper = new VykAlembicPolyMesh(obj);
    else if (vykabc::ICurves::matches(metadata))
        wrapper = new VykAlembicCurves(obj);
    else if (vykabc::ISubD::matches(metadata))
        wrapper = new VykAlembicSubD(obj);
    else if (vykabc::INuPatch::matches(metadata))
        wrapper = new VykAlembicNuPatch(obj);
    else if (vykabc::IMaterial::matches(metadata))
        wrapper = new VykAlembicMaterial(obj);
    if (!wrapper)
        return;
    // The properties are collected before the old wrapper is replaced, so the entry does not hold
    // one with unfilled lists.
    wrapper->CollectProperties(wrapper->GetObject().getProperties());
    delete entry.object;
    entry.object = wrapper;
}

// Multiplies the transforms from obj, itself included, up to the root. Imath treats points as row
// vectors, so the matrix on the left applies first and each parent goes on the right: a child
// moved by 1 under a parent scaled by 2 ends up at 2.
Imath::M44d VykAlembicGetWorldMatrix(const vykabc::IObject& obj, double seconds)
{
    using namespace vyk_alembic_object_detail;
    Imath::M44d world;
    vykabc::XformSample sample;
    for (vykabc::IObject current = obj; current.valid(); current = current.getParent()) {
        if (!IsTransform(current))
            continue;
        // A double picks the selector's time constructor, with the nearest sample as its rule. A
        // transform whose sample cannot be read adds nothing to the product.
        if (vykabc::IXform(current).getSchema().get(sample, vykabc::ISampleSelector(seconds)))
            world = world * sample.getMatrix();
    }
    return world;
}

std::string VykWideToNarrow(const std::u32string& wide)
{
    std::string out;
    // Reserves one byte per character, which is exact for ASCII; other characters take two to four
    // bytes and may make the string grow.
    out.reserve(wide.size());
    for (char32_t c : wide) {
        // The text ends at the first null character, even when wide is longer.
        if (c == 0)
            break;
        vyk_alembic_object_detail::AppendUtf8(out, c);
    }
    return out;
}
