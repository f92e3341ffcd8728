/*
 * Narrows the base copy processor to the files a user library has to carry itself. Its only
 * decision is ValidPropertyForXRefCopy, which the inherited DoProcessObject asks before copying.
 * The three switches are tested from broad to narrow, and what remains is settled by where the
 * object lives and which objects it was instanced from.
 */
#include "vyksdk/scene/materials/VykProcessorXRefCopyUserLibrary.h"

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"

VYK_OBJECT_IMPLEMENT(VykProcessorXRefCopyUserLibrary)

namespace vyk_processor_xref_copy_user_library_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using P = VykProcessorXRefCopyUserLibrary;
constexpr VykEnumNames kNone = kVykNoEnumNames;

const VykMaterialPropertyRow<VykProcessorXRefCopyUserLibrary> kProperties[] = {
    {&P::CopyAllAssets, {"CopyAllAssets", T::Bool, K::Bool, {0}, nullptr, false, kNone}},
    {&P::CopyExternalAssets, {"CopyExternalAssets", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
    {&P::CopyAbsoluteUrlAssets, {"CopyAbsoluteUrlAssets", T::Bool, K::Bool, {0}, nullptr, false, kNone}},
};

// Uses a fresh resolver to which no projects were added, so the answer rests on the value and the
// document; the resolved path itself is dropped.
bool ResolvesIn(const char* value, const VykDocument* document)
{
    const VykXRefResolver resolver;
    VykString output;
    return resolver.ResolveUrl(value, document, output);
}

bool InSystemLibrary(const VykObject* object)
{
    // A null object or one without a document counts as outside. The class test must precede the
    // cast, since not every document is a library.
    const VykDocument* document = object ? object->GetDocument() : nullptr;
    return document && VykLibrary::ClassId.IsValid() && document->GetRuntimeClassId().Is(VykLibrary::ClassId) &&
           static_cast<const VykLibrary*>(document)->IsSystemLibrary();
}

} // namespace vyk_processor_xref_copy_user_library_detail

VykProcessorXRefCopyUserLibrary::VykProcessorXRefCopyUserLibrary(VykManager* manager, const char* name)
    : VykProcessorXRefCopy(manager, name)
{
}

VykProcessorXRefCopyUserLibrary::~VykProcessorXRefCopyUserLibrary() = default;

void VykProcessorXRefCopyUserLibrary::DefineProperties(bool forceSet)
{
    VykProcessorXRefCopy::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_processor_xref_copy_user_library_detail::kProperties, forceSet);
}

bool VykProcessorXRefCopyUserLibrary::ValidPropertyForXRefCopy(const VykObject* object,
                                                               const VykProperty& property) const
{
    using namespace vyk_processor_xref_copy_user_library_detail;
    if (!VykProcessorXRefCopy::ValidPropertyForXRefCopy(object, property))
        return false;
    if (CopyAllAssets.GetBool())
        return true;
    const VykString value = property.GetString();
    if (value.IsEmpty())
        return false;
    // Absolute paths are settled here by their own switch and do not reach the library tests
    // below.
    if (!VykPathUtils::IsRelative(value.Buffer()))
        return CopyAbsoluteUrlAssets.GetBool();
    if (!object)
        return false;
    // With external assets off, only files that resolve through the object's own document are
    // copied.
    if (!CopyExternalAssets.GetBool())
        return ResolvesIn(value.Buffer(), object->GetDocument());
    if (InSystemLibrary(object))
        return false;
    const VykDataType dataType = property.GetPropertyDataType();
    // Walks the objects the asset's values are instanced from; a bounded walk
    // so that a malformed chain cannot loop.
    int steps = 0;
    for (const VykObject* source = object->GetReferenceSource(); source && steps < 1024;
         source = source->GetReferenceSource(), ++steps) {
        // A source without this property cannot have supplied the value, so the file is copied.
        const VykProperty same = source->GetRootProperty().Find(property.GetName(), dataType);
        if (!same.IsValid())
            return true;
        // The system library already provides this file. For example, an instance that keeps the
        // library's "maps/wood.png" needs no copy, while a path changed to one the library cannot
        // resolve passes on to the next source.
        if (InSystemLibrary(source) && ResolvesIn(value.Buffer(), source->GetDocument()))
            return false;
    }
    // No system library in the chain supplies the file, or there is no chain, so the library needs
    // its own copy.
    return true;
}
