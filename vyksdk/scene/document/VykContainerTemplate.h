// The template of a container: its identification as properties, and the
// reader of template files, which collects the names of the templates that a
// template extends. A template file is read as untrusted input.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykContainer;
struct _xmlDoc;
struct _xmlNode;

class VykContainerTemplate : public VykObject
{
    VYK_OBJECT_DECLARE(VykContainerTemplate, VykObject)

    VykProperty ContainerTemplateName;        // "containerTemplateName"
    VykProperty ContainerTemplatePath;        // "containerTemplatePath"
    VykProperty ContainerTemplatePackageName; // "containerTemplatePackageName"
    VykProperty ContainerTemplateVersion;     // "containerTemplateVersion"

    void DefineProperties(bool forceSet) override;
    // Frees the held document and the extend-template paths and leaves the
    // container that holds this template, then the object part.
    void Destruct(bool recursive) override;

    // Reads the template file: for every "template" child of the root
    // "templates", each of its "extends" children appends to list a new
    // string holding its "template" attribute, empty when absent; the strings
    // belong to the caller (FreeStringList releases them).
    // The list is only appended to. The parsed document replaces the one held
    // before. Only a regular file of at most kVykXmlMaxFileSize bytes is read;
    // libxml2's messages go to the manager's log. False, with the list
    // unchanged and no document held, when the file cannot be read, is not
    // well-formed XML, or names more or longer templates than its bytes could
    // hold (text grown through entities).
    bool ParseTemplate(const char* fileName, VykArray<VykString*>& list);

    // Appends a copy of the text (null as empty text).
    void AddExtendTemplatePath(const char* path);
    int GetExtendTemplateCount() const { return mExtendTemplatePaths.GetCount(); }
    // Null when index is outside 0..count-1.
    const char* GetExtendTemplatePath(int index) const;
    // Frees every path.
    void ClearExtendTemplatePath();

    // The node's text content; empty for a null node.
    static VykString GetNodeText(_xmlNode* node);
    // The attribute's value; empty for a null node or name, or a missing attribute.
    static VykString GetNodeAttribute(_xmlNode* node, const char* name);
    // For each element child of element named "extends", in document order,
    // appends a new string with its "template" attribute (empty when absent).
    static void ParseExtends(_xmlNode* element, VykArray<VykString*>& list);

    // Frees every string of a list filled by ParseTemplate or ParseExtends
    // and empties the list.
    static void FreeStringList(VykArray<VykString*>& list);

    // Whether a parsed document is held.
    bool HasTemplateDocument() const { return mTemplateDocument != nullptr; }

protected:
    VykContainerTemplate(VykManager* manager, const char* name);
    ~VykContainerTemplate() override;

private:
    friend class VykContainer;

    void FreeTemplateDocument();

    // The container that created this template; null for a template of its own.
    VykContainer* mContainer = nullptr;
    _xmlDoc* mTemplateDocument = nullptr;
    VykArray<VykString*> mExtendTemplatePaths;
};
