/*
 * Ties a container to the template object it creates for itself and defines the container's text
 * properties. The two objects hold plain pointers to each other, set in Construct. Whichever is
 * destructed first clears both sides, so either order of destruction works.
 */
#include "vyksdk/scene/document/VykContainer.h"

#include "vyksdk/scene/document/VykContainerTemplate.h"

VYK_OBJECT_IMPLEMENT(VykContainer)

VykContainer::VykContainer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykContainer::~VykContainer() = default;

void VykContainer::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    // The template is not connected to the container; each keeps a pointer to
    // the other and clears it when it goes, so neither points at a freed object.
    mContainerTemplate = VykContainerTemplate::Create(GetManager(), GetName());
    // Without a template object the pointer stays null, which Destruct accepts.
    if (mContainerTemplate)
        mContainerTemplate->mContainer = this;
}

void VykContainer::Destruct(bool recursive)
{
    if (VykContainerTemplate* held = mContainerTemplate) {
        // Both pointers are cleared before Destroy, so the template's own Destruct finds no
        // container and does not reach back into this one while it is being taken down.
        mContainerTemplate = nullptr;
        held->mContainer = nullptr;
        held->Destroy(recursive);
    }
    VykObject::Destruct(recursive);
}

void VykContainer::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    TemplateName = VykProperty::DefineOnObject(this, text, "templateName", "", forceSet);
    TemplatePath = VykProperty::DefineOnObject(this, text, "templatePath", "", forceSet);
    TemplateVersion = VykProperty::DefineOnObject(this, text, "templateVersion", "", forceSet);
    ViewName = VykProperty::DefineOnObject(this, text, "viewName", "", forceSet);
}

VykProperty VykContainer::CreateProperty(const char* name, const VykDataType& dataType, const char* label)
{
    return VykProperty::CreateOnObject(this, dataType, name, label, true);
}
