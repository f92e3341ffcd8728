// A container: a packaged group of scene content described by a template
// file. It names the template and a view, and owns a template object created
// with it, which goes when the container goes.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykContainerTemplate;

class VykContainer : public VykObject
{
    VYK_OBJECT_DECLARE(VykContainer, VykObject)

    VykProperty TemplateName;    // "templateName"
    VykProperty TemplatePath;    // "templatePath"
    VykProperty TemplateVersion; // "templateVersion"
    VykProperty ViewName;        // "viewName"

    // The object-level construct, then a template object of the container's
    // name in the container's manager.
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // Destroys the container's template object, then the object part.
    void Destruct(bool recursive) override;

    // The root's child of that name, created with the data type and label
    // when there is none yet.
    VykProperty CreateProperty(const char* name, const VykDataType& dataType, const char* label);

    // Null once the template object was destroyed on its own.
    VykContainerTemplate* GetContainerTemplate() const { return mContainerTemplate; }

protected:
    VykContainer(VykManager* manager, const char* name);
    ~VykContainer() override;

private:
    friend class VykContainerTemplate;

    VykContainerTemplate* mContainerTemplate = nullptr;
};
