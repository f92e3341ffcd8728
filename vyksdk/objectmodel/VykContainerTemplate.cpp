/*
 * Reads a container template from an XML file and keeps the parsed document together with a list
 * of extend paths. ParseTemplate replaces the stored document and hands the paths it finds to the
 * caller's list, not to the object's own. Destruct and the destructor both release the document
 * and the own list, which works in either case because each release leaves an empty state behind.
 */
#include "vyksdk/objectmodel/VykContainerTemplate.h"

#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/objectmodel/VykContainer.h"

#include <new>

VYK_OBJECT_IMPLEMENT(VykContainerTemplate)

namespace vyk_container_template_detail {

// The string is built in a VykMalloc block, so it must go back through DeleteString and not
// through delete. Null text gives an empty string.
VykString* NewString(const char* text)
{
    void* block = VykMalloc(sizeof(VykString));
    return new (block) VykString(text ? text : "");
}

void DeleteString(VykString* text)
{
    if (!text)
        return;
    text->~VykString();
    VykFree(text);
}

// Element names are compared exactly; only element nodes count.
bool IsElementNamed(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

} // namespace vyk_container_template_detail

VykContainerTemplate::VykContainerTemplate(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykContainerTemplate::~VykContainerTemplate()
{
    FreeTemplateDocument();
    ClearExtendTemplatePath();
}

void VykContainerTemplate::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    ContainerTemplateName = VykProperty::DefineOnObject(this, text, "containerTemplateName", "", forceSet);
    ContainerTemplatePath = VykProperty::DefineOnObject(this, text, "containerTemplatePath", "", forceSet);
    ContainerTemplatePackageName =
        VykProperty::DefineOnObject(this, text, "containerTemplatePackageName", "", forceSet);
    ContainerTemplateVersion = VykProperty::DefineOnObject(this, text, "containerTemplateVersion", "", forceSet);
}

void VykContainerTemplate::Destruct(bool recursive)
{
    // The link runs both ways, so the container's pointer is cleared too; otherwise it would still
    // point at this template after its destruction.
    if (mContainer) {
        mContainer->mContainerTemplate = nullptr;
        mContainer = nullptr;
    }
    FreeTemplateDocument();
    ClearExtendTemplatePath();
    VykObject::Destruct(recursive);
}

bool VykContainerTemplate::ParseTemplate(const char* fileName, VykArray<VykString*>& list)
{
    using vyk_container_template_detail::IsElementNamed;
    // Runs before the argument check, so a call that fails also leaves no earlier document in
    // place.
    FreeTemplateDocument();
    if (!fileName || !*fileName)
        return false;
    // The file is untrusted: its faults end the parse quietly.
    xmlNodePtr root = VykXmlReadFile(fileName, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!root)
        return false;
    // The document owns the whole node tree, so keeping this one pointer is enough to free
    // everything later.
    mTemplateDocument = root->doc;
    // A well-formed file with another root element still counts as parsed: the document is kept
    // and the list gets nothing.
    if (!IsElementNamed(root, "templates"))
        return true;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (IsElementNamed(child, "template"))
            ParseExtends(child, list);
    }
    return true;
}

void VykContainerTemplate::AddExtendTemplatePath(const char* path)
{
    mExtendTemplatePaths.Add(vyk_container_template_detail::NewString(path));
}

const char* VykContainerTemplate::GetExtendTemplatePath(int index) const
{
    // A bad index gives null. A valid one gives the stored string's own buffer, which must not be
    // used after ClearExtendTemplatePath.
    if (index < 0 || index >= mExtendTemplatePaths.GetCount())
        return nullptr;
    return mExtendTemplatePaths[index]->Buffer();
}

void VykContainerTemplate::ClearExtendTemplatePath()
{
    FreeStringList(mExtendTemplatePaths);
}

VykString VykContainerTemplate::GetNodeText(_xmlNode* node)
{
    if (!node)
        return VykString();
    // libxml2 returns a newly allocated copy here, so the text is copied into a VykString and the
    // original released with xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return VykString();
    VykString text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

VykString VykContainerTemplate::GetNodeAttribute(_xmlNode* node, const char* name)
{
    if (!node || !name)
        return VykString();
    // Also an allocated copy that needs xmlFree. A missing attribute and an empty one both end up
    // as an empty string.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return VykString();
    VykString text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void VykContainerTemplate::ParseExtends(_xmlNode* element, VykArray<VykString*>& list)
{
    if (!element)
        return;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!vyk_container_template_detail::IsElementNamed(child, "extends"))
            continue;
        // An extends element without the attribute still adds an empty string, so two such
        // elements add two entries. The strings are appended, and whoever holds the list must free
        // them.
        VykString* path = vyk_container_template_detail::NewString(nullptr);
        *path = GetNodeAttribute(child, "template");
        list.Add(path);
    }
}

void VykContainerTemplate::FreeStringList(VykArray<VykString*>& list)
{
    // The array holds bare pointers, so the strings are deleted one by one before the list is
    // emptied.
    for (VykString* text : list)
        vyk_container_template_detail::DeleteString(text);
    list.Clear();
}

void VykContainerTemplate::FreeTemplateDocument()
{
    if (!mTemplateDocument)
        return;
    VykXmlFreeDocument(mTemplateDocument);
    // Reset so that a second call returns early instead of freeing the document twice.
    mTemplateDocument = nullptr;
}
