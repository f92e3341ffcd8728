/*
 * Creates and looks up the binding tables and operators connected to an implementation's root, and
 * tests implementations against a filter. The add methods make an object with a numbered name,
 * fill its text properties and then connect it. No separate list is kept: counts and lookups query
 * the root's sources on each call, so the connections are the record. Lookups by text go through
 * FindSource, which compares a property's value and not the object's name.
 */
#include "vyksdk/scene/materials/VykImplementation.h"

#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <atomic>
#include <cstring>
#include <utility>

VYK_OBJECT_IMPLEMENT(VykImplementation)

namespace vyk_implementation_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using I = VykImplementation;
using Row = VykMaterialPropertyRow<VykImplementation>;
constexpr VykEnumNames kNone = kVykNoEnumNames;

const Row kProperties[] = {
    {&I::ShaderLanguage, {"ShaderLanguage", T::KString, K::Text, {}, "MentalRaySL", false, kNone}},
    {&I::ShaderLanguageVersion, {"ShaderLanguageVersion", T::KString, K::Text, {}, "", false, kNone}},
    {&I::RenderAPI, {"RenderAPI", T::KString, K::Text, {}, "MentalRay", false, kNone}},
    {&I::RenderAPIVersion, {"RenderAPIVersion", T::KString, K::Text, {}, "", false, kNone}},
    {&I::RootBindingName, {"RootBindingName", T::KString, K::Text, {}, "", false, kNone}},
};

// Process-wide and never reset: names stay unique across managers.
constinit std::atomic<int> gTableCounter{1};
// Separate from the table counter, so a table and an operator for the same target can both be
// named "T 1".
constinit std::atomic<int> gOperatorCounter{1};

// The number counts calls, not uses of one target: if the first table is for "Diffuse" and the
// second for "Normal", they are named "Diffuse 1" and "Normal 2". A null target gives a name that
// starts with the space.
VykString NumberedName(const char* targetName, std::atomic<int>& counter)
{
    VykString name(targetName ? targetName : "");
    name += " ";
    // fetch_add returns the value before the increment, so numbering starts at 1. Relaxed order is
    // enough, because the atomic step alone gives concurrent callers different numbers and no
    // other data is published through the counter.
    name += counter.fetch_add(1, std::memory_order_relaxed);
    return name;
}

// The first source of the class whose text property equals text.
VykObject* FindSource(const VykImplementation* implementation, const VykClassId& classId, const char* property,
                      const char* text)
{
    // A null text finds nothing, while an empty one is searched for like any other and can match a
    // source whose property is empty.
    if (!text || !classId.IsValid())
        return nullptr;
    const VykCriteria criteria = VykCriteria::ObjectType(classId);
    const VykProperty& root = implementation->GetRootProperty();
    const int count = root.GetSrcObjectCountByCriteria(criteria);
    for (int i = 0; i < count; ++i) {
        VykObject* object = root.GetSrcObjectByCriteria(criteria, i);
        const VykProperty value = object ? object->GetRootProperty().Find(property) : VykProperty();
        // The validity test comes first so that a source without the property is skipped instead
        // of being read. Among several matches the first in source order wins.
        if (value.IsValid() && std::strcmp(value.GetString().Buffer(), text) == 0)
            return object;
    }
    return nullptr;
}

} // namespace vyk_implementation_detail

VykImplementation::VykImplementation(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykImplementation::~VykImplementation() = default;

void VykImplementation::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_implementation_detail::kProperties, forceSet);
    // Filled by whoever fills the implementation; found again by name.
    VykProperty::CreateOnObject(this, VykGetStandardDataType(VykStandardDataType::Compound), "Constants", "");
}

VykBindingTable* VykImplementation::AddNewTable(const char* targetName, const char* targetType)
{
    // The number is used up even if creation fails below, so the sequence can have gaps.
    const VykString name = vyk_implementation_detail::NumberedName(targetName, vyk_implementation_detail::gTableCounter);
    VykDocument* document = GetDocument();
    VykBindingTable* table = document ? VykBindingTable::Create(document, name.Buffer())
                                      : VykBindingTable::Create(GetManager(), name.Buffer());
    if (!table)
        return nullptr;
    // The texts are set before the connection is made, so whoever is notified of the connection
    // finds the table already filled in. Null arguments become empty texts.
    table->TargetName.Set(targetName ? targetName : "");
    table->TargetType.Set(targetType ? targetType : "");
    // This connection is what makes the table visible to GetTableCount, GetTable and the lookups
    // by target; without it the table would exist but not be found here.
    GetRootProperty().ConnectSrcObject(table, 0);
    return table;
}

VykBindingOperator* VykImplementation::AddNewBindingOperator(const char* targetName, const char* functionName)
{
    const VykString name =
        vyk_implementation_detail::NumberedName(targetName, vyk_implementation_detail::gOperatorCounter);
    VykBindingOperator* op = VykBindingOperator::Create(GetManager(), name.Buffer());
    if (!op)
        return nullptr;
    op->FunctionName.Set(functionName ? functionName : "");
    // Holds the caller's text without the number, so GetOperatorByTargetName has to be asked for
    // "T", not for the object name "T 1".
    op->TargetName.Set(targetName ? targetName : "");
    GetRootProperty().ConnectSrcObject(op, 0);
    return op;
}

int VykImplementation::GetTableCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykBindingTable::ClassId));
}

VykBindingTable* VykImplementation::GetTable(int index)
{
    // The bound is counted anew on each call. An index is a position among the connected tables,
    // so it can come to mean another table once one is disconnected.
    if (index < 0 || index >= GetTableCount())
        return nullptr;
    return static_cast<VykBindingTable*>(
        GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykBindingTable::ClassId), index));
}

const VykBindingTable* VykImplementation::GetTable(int index) const
{
    return const_cast<VykImplementation*>(this)->GetTable(index);
}

VykBindingTable* VykImplementation::GetRootTable()
{
    // Held in a local so that the buffer passed on lives until the search is over.
    const VykString root = RootBindingName.GetString();
    return GetTableByTargetName(root.Buffer());
}

const VykBindingTable* VykImplementation::GetRootTable() const
{
    return const_cast<VykImplementation*>(this)->GetRootTable();
}

VykBindingTable* VykImplementation::GetTableByTargetName(const char* name)
{
    // The cast relies on FindSource having filtered the sources by this same class id.
    return static_cast<VykBindingTable*>(
        vyk_implementation_detail::FindSource(this, VykBindingTable::ClassId, "TargetName", name));
}

const VykBindingTable* VykImplementation::GetTableByTargetName(const char* name) const
{
    return const_cast<VykImplementation*>(this)->GetTableByTargetName(name);
}

VykBindingTable* VykImplementation::GetTableByTargetType(const char* type)
{
    return static_cast<VykBindingTable*>(
        vyk_implementation_detail::FindSource(this, VykBindingTable::ClassId, "TargetType", type));
}

const VykBindingTable* VykImplementation::GetTableByTargetType(const char* type) const
{
    return const_cast<VykImplementation*>(this)->GetTableByTargetType(type);
}

int VykImplementation::GetBindingOperatorCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykBindingOperator::ClassId));
}

VykBindingOperator* VykImplementation::GetOperatorByTargetName(const char* name) const
{
    return static_cast<VykBindingOperator*>(
        vyk_implementation_detail::FindSource(this, VykBindingOperator::ClassId, "TargetName", name));
}

VykProperty VykImplementation::GetConstants() const
{
    return GetRootProperty().Find("Constants");
}

// The API pair comes before the language pair. A null argument becomes an empty text, which
// matches an empty property and does not act as a wildcard the way "*" does.
VykImplementationFilter::VykImplementationFilter(const char* shadingAPI, const char* shadingAPIVersion,
                                                 const char* shadingLanguage, const char* shadingLanguageVersion)
    : mShadingAPI(shadingAPI ? shadingAPI : ""), mShadingAPIVersion(shadingAPIVersion ? shadingAPIVersion : ""),
      mShadingLanguage(shadingLanguage ? shadingLanguage : ""),
      mShadingLanguageVersion(shadingLanguageVersion ? shadingLanguageVersion : "")
{
}

bool VykImplementationFilter::Match(const VykObject* object) const
{
    // The class test has to precede the static_cast below. Null and objects of other classes do
    // not match, so the inherited Fail answers true for them.
    if (!object || !VykImplementation::ClassId.IsValid() ||
        !object->GetRuntimeClassId().Is(VykImplementation::ClassId))
        return false;
    const VykImplementation* implementation = static_cast<const VykImplementation*>(object);
    // Pairs each wanted text with the property it is held against, by pointer, so nothing is
    // copied; the filter and the object both outlive the array.
    const std::pair<const VykString*, const VykProperty*> tests[] = {
        {&mShadingLanguage, &implementation->ShaderLanguage},
        {&mShadingLanguageVersion, &implementation->ShaderLanguageVersion},
        {&mShadingAPI, &implementation->RenderAPI},
        {&mShadingAPIVersion, &implementation->RenderAPIVersion},
    };
    for (const auto& [wanted, property] : tests) {
        // The star counts as a whole text, not as a pattern: "Mental*" is compared literally and
        // rejects "MentalRay".
        if (*wanted == "*")
            continue;
        // Versions are compared as texts too, so "1" does not match "1.0". The first mismatch
        // decides; a filter of four stars reads no property and accepts whatever passed the class
        // test.
        if (!(property->GetString() == *wanted))
            return false;
    }
    return true;
}
