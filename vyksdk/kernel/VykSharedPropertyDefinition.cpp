/*
 * Makes property definitions that many properties can hold at once, and either attaches them to
 * objects or keeps them per class. MakeShared builds each one, marks it shared and takes one
 * reference, which belongs to a VykSharedPropertyDefinition until its destructor, or to the class
 * pages' list. CreateOnObject pairs the definition with a fresh default value on the object's root
 * page. VykClassSharedDefinition searches the class's list first and makes a definition only when
 * none matches both name and type page.
 */
#include "vyksdk/kernel/VykSharedPropertyDefinition.h"

#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

namespace {

VykPropertyPage* TypePageOf(const VykDataType& dataType)
{
    const VykPropertyHandle& type = dataType.GetHandle();
    return type.IsValid() ? type.GetPage() : nullptr;
}

// A new shared definition with one reference, for its maker.
VykPropertyInfo* MakeShared(VykPooledName name, VykPropertyPage* typePage)
{
    VykPropertyInfo* definition = VykPropertyInfo::Create(name, 0, typePage);
    // As VykPropertyHandle::Add sets the empty label of CreateOnObject.
    definition->SetLabel(VykNamePool::InternOrNull(""));
    definition->MarkShared();
    definition->AddRef();
    return definition;
}

} // namespace

// mDefinition is declared before mType and so is set first, which lets mType be read from it.
VykSharedPropertyDefinition::VykSharedPropertyDefinition(const VykDataType& dataType, const char* name)
    : mDefinition(MakeShared(VykNamePool::Intern(name), TypePageOf(dataType))), mType(mDefinition->GetType())
{
}

VykSharedPropertyDefinition::~VykSharedPropertyDefinition()
{
    mDefinition->Release();
}

VykProperty VykSharedPropertyDefinition::CreateOnObject(VykObject* object) const
{
    if (!object)
        return VykProperty();
    const VykPropertyHandle root = object->GetRootProperty().GetHandle();
    VykPropertyPage* page = root.GetPage();
    if (!root.IsValid() || !page->FindEntry(root.GetId()))
        return VykProperty();
    VykPropertyValue* value = VykPropertyValue::Create(nullptr, mType);
    const int id = page->AddProperty(root.GetId(), mDefinition, value, nullptr, true);
    if (id < 0) {
        // Create hands out the value with count 0, so for a value no property took, Release
        // reaches -1 and destroys it, as it does at 0 or below.
        value->Release();
        return VykProperty();
    }
    return VykProperty(VykPropertyHandle(root.GetPage(), id));
}

VykPropertyInfo* VykClassSharedDefinition(VykManager* manager, const VykClassId& classId,
                                          const VykDataType& dataType, const char* name)
{
    VykClassPages* pages = manager && name ? classId.GetPages(manager) : nullptr;
    if (!pages)
        return nullptr;
    const VykPooledName pooled = VykNamePool::Intern(name);
    VykPropertyPage* typePage = TypePageOf(dataType);
    for (VykPropertyInfo* definition : pages->mSharedDefinitions) {
        if (definition->GetName() == pooled && definition->GetDataTypePage() == typePage)
            return definition;
    }
    VykPropertyInfo* made = MakeShared(pooled, typePage);
    // The list keeps the reference taken in MakeShared; the caller gets the pointer without one of
    // its own.
    pages->mSharedDefinitions.Add(made);
    return made;
}
