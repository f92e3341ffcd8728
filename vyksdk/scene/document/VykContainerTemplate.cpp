/*
 * Reads template files through libxml2 and gathers the names in their "extends" elements as
 * separately allocated strings. ParseTemplate loads the file, keeps the parsed document in the
 * object and fills the caller's list, charging each entry against a budget that starts at the
 * file's size. The list of extend-template paths is separate: it changes only through its own add
 * and clear calls, not by parsing. Both kinds of list hold strings made by the same helper, so one
 * routine frees them.
 */
#include "vyksdk/scene/document/VykContainerTemplate.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/kernel/VykManager.h"

#include <new>

VYK_OBJECT_IMPLEMENT(VykContainerTemplate)

namespace vyk_container_template_detail {

VykString* NewString(const char* text)
{
    // The string is built in a VykMalloc block, so it must be released through DeleteString, which
    // runs the destructor and then VykFree; a plain delete would not match the allocation.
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

// The fewest bytes an "extends" element takes in a file: "<extends/>".
constexpr int64_t kSmallestExtends = 10;

// Destroys the entries appended to list from index first on.
void DropFrom(VykArray<VykString*>& list, int first)
{
    // Removing from the end leaves the entries before first untouched and in place.
    while (list.GetCount() > first) {
        DeleteString(list[list.GetCount() - 1]);
        list.RemoveLast();
    }
}

// ParseExtends; with a budget, each entry costs the bytes its element needs at
// least, and false is returned (the entry not added) when they run out.
bool AppendExtends(xmlNodePtr element, VykArray<VykString*>& list, int64_t* budget)
{
    if (!element)
        return true;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!IsElementNamed(child, "extends"))
            continue;
        const VykString name = VykContainerTemplate::GetNodeAttribute(child, "template");
        // A name of 3 bytes costs 10 + 3 = 13. With a budget of 20 the first such entry leaves 7,
        // and the second brings it to -6 and is refused. Reaching exactly 0 is still accepted.
        if (budget) {
            *budget -= kSmallestExtends + static_cast<int64_t>(name.GetLen());
            if (*budget < 0)
                return false;
        }
        VykString* path = NewString(nullptr);
        // Until Add succeeds nothing else owns the new string, so it is freed here if the copy or
        // the growth of the list throws.
        try {
            *path = name;
            list.Add(path);
        } catch (...) {
            DeleteString(path);
            throw;
        }
    }
    return true;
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
    // This is the case of a template destroyed on its own: the container must forget it. When the
    // container goes first, it has already cleared mContainer.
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
    namespace detail = vyk_container_template_detail;
    // The old document goes first, so that every failure below leaves none held, even for an empty
    // file name.
    FreeTemplateDocument();
    if (!fileName || !*fileName)
        return false;
    // The file is untrusted: only a regular file of bounded size, parsed from
    // memory; libxml2's messages about it go to the manager's log.
    char* bytes = nullptr;
    int64_t size = 0;
    if (!VykFileUtils::ReadRegularFile(fileName, kVykXmlMaxFileSize, &bytes, &size))
        return false;
    const VykAutoFree<char> holder(bytes);
    VykLogSinkList* log = GetManager() ? GetManager()->GetLogSinkList() : nullptr;
    xmlDocPtr document = VykXmlParseBytes(bytes, static_cast<size_t>(size), fileName, 0, log);
    xmlNodePtr root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root) {
        VykXmlFreeDocument(document);
        return false;
    }
    // From here the object owns the document, and FreeTemplateDocument releases it on the failure
    // path below.
    mTemplateDocument = document;
    // A well-formed file with another root element counts as read: the result is true, the
    // document stays held and nothing is appended.
    if (!detail::IsElementNamed(root, "templates"))
        return true;

    // Each entry stands for an element and its text in the file: entries that
    // the file's bytes could not hold (text grown through entities) are
    // refused, and the list is left as it was.
    const int first = list.GetCount();
    // One budget serves all "template" elements together, so many small ones cannot each start
    // afresh.
    int64_t budget = size;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (detail::IsElementNamed(child, "template") && !detail::AppendExtends(child, list, &budget)) {
            // Only entries added by this call are dropped; those the caller had before stay.
            detail::DropFrom(list, first);
            FreeTemplateDocument();
            if (log)
                log->PostAndDestroy(VykCreateLogMsgError("Template file names more templates than it holds", nullptr));
            return false;
        }
    }
    return true;
}

void VykContainerTemplate::AddExtendTemplatePath(const char* path)
{
    mExtendTemplatePaths.Add(vyk_container_template_detail::NewString(path));
}

const char* VykContainerTemplate::GetExtendTemplatePath(int index) const
{
    if (index < 0 || index >= mExtendTemplatePaths.GetCount())
        return nullptr;
    // The pointer leads into the stored string, so it is valid only until the paths are cleared or
    // the template goes.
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
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return VykString();
    // libxml2 hands over an allocated buffer that the caller must release with xmlFree, so the
    // text is copied out first.
    VykString text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

VykString VykContainerTemplate::GetNodeAttribute(_xmlNode* node, const char* name)
{
    if (!node || !name)
        return VykString();
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    // A missing attribute gives null and an empty one gives an empty buffer; callers see an empty
    // string in both cases.
    if (!value)
        return VykString();
    VykString text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void VykContainerTemplate::ParseExtends(_xmlNode* element, VykArray<VykString*>& list)
{
    // A null budget means no limit, so the result of AppendExtends can only be true and is not
    // needed.
    vyk_container_template_detail::AppendExtends(element, list, nullptr);
}

void VykContainerTemplate::FreeStringList(VykArray<VykString*>& list)
{
    for (VykString* text : list)
        vyk_container_template_detail::DeleteString(text);
    // The entries now point at freed strings, so the list must be emptied before anyone reads it
    // again.
    list.Clear();
}

void VykContainerTemplate::FreeTemplateDocument()
{
    if (!mTemplateDocument)
        return;
    VykXmlFreeDocument(mTemplateDocument);
    // Resetting the pointer lets Destruct and the destructor both call this without freeing the
    // document twice.
    mTemplateDocument = nullptr;
}
