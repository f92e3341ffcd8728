#include "vyksdk/kernel/VykSharedPropertyDefinition.h"

#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyValue.h"

VykSharedPropertyDefinition::VykSharedPropertyDefinition(const VykDataType& dataType, const char* name)
{
    const VykPropertyHandle& type = dataType.GetHandle();
    mDefinition = VykPropertyInfo::Create(VykNamePool::Intern(name), 0, type.IsValid() ? type.GetPage() : nullptr);
    // As VykPropertyHandle::Add sets the empty label of CreateOnObject.
    mDefinition->SetLabel(VykNamePool::InternOrNull(""));
    mDefinition->MarkShared();
    mDefinition->AddRef();
    mType = mDefinition->GetType();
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
        value->Release();
        return VykProperty();
    }
    return VykProperty(VykPropertyHandle(root.GetPage(), id));
}
