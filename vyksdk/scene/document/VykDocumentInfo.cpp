#include "vyksdk/scene/document/VykDocumentInfo.h"

#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <iterator>
#include <typeinfo>

VYK_OBJECT_IMPLEMENT(VykDocumentInfo)

namespace vyk_document_info_detail {

// A child of a compound, defined the way root properties are: reused when it
// exists, given its default when forceSet or new, then marked as defined.
VykProperty DefineChild(const VykProperty& parent, const VykDataType& dataType, const char* name,
                        const void* defaultValue, VykType defaultType, bool forceSet)
{
    bool found = false;
    VykProperty property = VykProperty::CreateChild(parent, dataType, name, nullptr, true, &found);
    if (!property.IsValid())
        return property;
    if (forceSet || !found)
        property.Set(defaultValue, defaultType, true);
    property.ModifyFlag(eVykPropertyDefined, true);
    return property;
}

VykProperty DefineTextChild(const VykProperty& parent, const char* name, bool forceSet)
{
    const VykString empty;
    return DefineChild(parent, VykGetStandardDataType(VykStandardDataType::KString), name, &empty, eVykString,
                       forceSet);
}

VykProperty DefineDateChild(const VykProperty& parent, bool forceSet)
{
    const VykDateTime empty;
    return DefineChild(parent, VykGetStandardDataType(VykStandardDataType::DateTime), "DateTime_GMT", &empty,
                       eVykDateTime, forceSet);
}

// The properties in the order DefineProperties defines them. A later
// instance, reading the class page, finds each of them there; the ids found
// are kept with the class page under this table's address while its
// definitions stay as they are.
constexpr VykProperty VykDocumentInfo::*kDefined[] = {
    &VykDocumentInfo::DocumentUrl,
    &VykDocumentInfo::SrcDocumentUrl,
    &VykDocumentInfo::Original,
    &VykDocumentInfo::Original_ApplicationVendor,
    &VykDocumentInfo::Original_ApplicationName,
    &VykDocumentInfo::Original_ApplicationVersion,
    &VykDocumentInfo::Original_DateTime_GMT,
    &VykDocumentInfo::Original_FileName,
    &VykDocumentInfo::LastSaved,
    &VykDocumentInfo::LastSaved_ApplicationVendor,
    &VykDocumentInfo::LastSaved_ApplicationName,
    &VykDocumentInfo::LastSaved_ApplicationVersion,
    &VykDocumentInfo::LastSaved_DateTime_GMT,
    &VykDocumentInfo::EmbeddedUrl,
};
constexpr int kDefinedCount = static_cast<int>(std::size(kDefined));
// The thumbnail's id follows the table's.
constexpr int kRecordedCount = kDefinedCount + 1;
// Then the two halves of the settled generation the pass was found at: a
// change of limits or root flag records since may make a pass store again.
constexpr int kRecordSize = kRecordedCount + 2;

bool IsCurrentGeneration(const int32_t* halves)
{
    const uint64_t generation = static_cast<uint64_t>(static_cast<uint32_t>(halves[0])) |
                                static_cast<uint64_t>(static_cast<uint32_t>(halves[1])) << 32;
    return generation == VykPropertyInfo::GetSettledGeneration();
}

// The object page of a later instance holding nothing of its own (its root's
// entry at most) over a root class page; null otherwise.
VykPropertyPage* BarePageOverClassPage(const VykProperty& root)
{
    const VykPropertyHandle& handle = root.GetHandle();
    if (!handle.IsValid() || handle.GetId() != 0)
        return nullptr;
    VykPropertyPage* page = handle.GetPage();
    const VykPropertyPage* classPage = page->GetInstancedFrom();
    const int entries = page->GetEntryCount();
    if (!classPage || classPage->GetInstancedFrom() || page->HoldsOwnDefinitions() ||
        (entries != 0 && (entries != 1 || !page->FindLocal(0))))
        return nullptr;
    return page;
}

} // namespace vyk_document_info_detail

VykDocumentInfo::VykDocumentInfo(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykDocumentInfo::~VykDocumentInfo() = default;

VykObject& VykDocumentInfo::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykObject::Copy(other);
    const VykDocumentInfo& info = static_cast<const VykDocumentInfo&>(other);
    mTitle = info.mTitle;
    mSubject = info.mSubject;
    mAuthor = info.mAuthor;
    mKeywords = info.mKeywords;
    mRevision = info.mRevision;
    mComment = info.mComment;
    return *this;
}

bool VykDocumentInfo::TakeSettledProperties()
{
    using namespace vyk_document_info_detail;
    VykPropertyPage* page = BarePageOverClassPage(GetRootProperty());
    const VykPropertyPage* classPage = page ? page->GetInstancedFrom() : nullptr;
    const int32_t* ids = classPage ? classPage->FindTableIds(kDefined, kRecordSize) : nullptr;
    if (!ids || !IsCurrentGeneration(ids + kRecordedCount))
        return false;
    // Each property is found on the class page; every one but the two
    // compounds is marked defined there, so marking it again stores nothing.
    for (int i = 0; i < kRecordedCount; ++i) {
        const VykPageEntry* entry = classPage->FindLocal(ids[i]);
        const bool compound = i < kDefinedCount && (kDefined[i] == &VykDocumentInfo::Original ||
                                                    kDefined[i] == &VykDocumentInfo::LastSaved);
        if (!entry || !entry->definition ||
            (!compound && (!entry->flags.Defines(eVykPropertyDefined) ||
                           (entry->flags.value & eVykPropertyDefined) == 0)))
            return false;
    }
    for (int i = 0; i < kDefinedCount; ++i)
        this->*kDefined[i] = VykProperty(VykPropertyHandle(page, ids[i]));
    mSceneThumbnail = VykProperty(VykPropertyHandle(page, ids[kDefinedCount]));
    return true;
}

void VykDocumentInfo::RecordSettledProperties(uint64_t definitionStamp) const
{
    using namespace vyk_document_info_detail;
    const VykPropertyPage* page = BarePageOverClassPage(GetRootProperty());
    const VykPropertyPage* classPage = page ? page->GetInstancedFrom() : nullptr;
    if (!classPage || classPage->GetDefinitionStamp() != definitionStamp)
        return;
    int32_t ids[kRecordSize];
    for (int i = 0; i < kRecordedCount; ++i) {
        const VykPropertyHandle& handle = (i < kDefinedCount ? this->*kDefined[i] : mSceneThumbnail).GetHandle();
        if (!handle.IsValid() || handle.GetPage() != page)
            return;
        ids[i] = handle.GetId();
    }
    const uint64_t generation = VykPropertyInfo::GetSettledGeneration();
    ids[kRecordedCount] = static_cast<int32_t>(static_cast<uint32_t>(generation));
    ids[kRecordedCount + 1] = static_cast<int32_t>(static_cast<uint32_t>(generation >> 32));
    classPage->RecordTableIds(kDefined, ids, kRecordSize);
}

void VykDocumentInfo::DefineProperties(bool forceSet)
{
    using namespace vyk_document_info_detail;
    VykObject::DefineProperties(forceSet);
    // A later instance holding nothing yet, over a class page that holds its
    // properties settled, finds them all where the last full pass did, and
    // would store nothing on its page.
    if (!forceSet && TakeSettledProperties())
        return;
    const VykPropertyPage* bare = forceSet ? nullptr : BarePageOverClassPage(GetRootProperty());
    const uint64_t definitionStamp = bare ? bare->GetInstancedFrom()->GetDefinitionStamp() : 0;
    const VykDataType& url = VykGetStandardDataType(VykStandardDataType::Url);
    const VykDataType& compound = VykGetStandardDataType(VykStandardDataType::Compound);

    DocumentUrl = VykProperty::DefineOnObject(this, url, "DocumentUrl", "", forceSet);
    SrcDocumentUrl = VykProperty::DefineOnObject(this, url, "SrcDocumentUrl", "", forceSet);

    Original = VykProperty::DefineOnObject(this, compound, "Original", nullptr, eVykUndefined, forceSet);
    Original_ApplicationVendor = DefineTextChild(Original, "ApplicationVendor", forceSet);
    Original_ApplicationName = DefineTextChild(Original, "ApplicationName", forceSet);
    Original_ApplicationVersion = DefineTextChild(Original, "ApplicationVersion", forceSet);
    Original_DateTime_GMT = DefineDateChild(Original, forceSet);
    Original_FileName = DefineTextChild(Original, "FileName", forceSet);

    LastSaved = VykProperty::DefineOnObject(this, compound, "LastSaved", nullptr, eVykUndefined, forceSet);
    LastSaved_ApplicationVendor = DefineTextChild(LastSaved, "ApplicationVendor", forceSet);
    LastSaved_ApplicationName = DefineTextChild(LastSaved, "ApplicationName", forceSet);
    LastSaved_ApplicationVersion = DefineTextChild(LastSaved, "ApplicationVersion", forceSet);
    LastSaved_DateTime_GMT = DefineDateChild(LastSaved, forceSet);

    EmbeddedUrl = VykProperty::DefineOnObject(this, url, "DocumentEmbeddedUrl", "", forceSet);

    bool created = false;
    mSceneThumbnail = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Object),
                                                  "SceneThumbnail", nullptr, eVykUndefined, forceSet, &created);
    if (!mSceneThumbnail.IsValid())
        return;
    if (forceSet || created) {
        // The thumbnail is written as an object of its own, not as this value.
        mSceneThumbnail.ModifyFlag(eVykPropertyNotSavable, true);
        mSceneThumbnail.DisconnectAllSrcObject();
    }
    mSceneThumbnail.ModifyFlag(eVykPropertyDefined, true);
    // A pass that found everything on the class page, leaving the page
    // holding nothing of its own, is what the next instances replay.
    if (bare && !created)
        RecordSettledProperties(definitionStamp);
}

void VykDocumentInfo::Destruct(bool recursive)
{
    if (VykDocument* document = mHoldingDocument) {
        mHoldingDocument = nullptr;
        document->ReleaseDocumentInfo(this);
    }
    // Emptying the values of an information about to go reaches its listeners
    // and the pages instanced from its own (they keep copies of its values
    // when it goes), nothing else: without either, only the thumbnail, which
    // stays, is let go.
    if (typeid(*this) == typeid(VykDocumentInfo) && GetListeners().GetHandlerCount() == 0 && !IsReferenceSource())
        SetSceneThumbnail(nullptr);
    else
        Clear();
    VykObject::Destruct(recursive);
}

VykThumbnail* VykDocumentInfo::GetSceneThumbnail()
{
    if (!mSceneThumbnail.IsValid() || !mSceneThumbnail.NotifyGetRequest())
        return nullptr;
    VykObject* source = mSceneThumbnail.GetSrcObject(0);
    if (!source || !VykThumbnail::ClassId.IsValid() || !source->GetClassId().Is(VykThumbnail::ClassId))
        return nullptr;
    return static_cast<VykThumbnail*>(source);
}

void VykDocumentInfo::SetSceneThumbnail(VykThumbnail* thumbnail)
{
    if (!mSceneThumbnail.IsValid() || !mSceneThumbnail.NotifySetRequest())
        return;
    mSceneThumbnail.DisconnectAllSrcObject();
    if (!thumbnail || !mSceneThumbnail.ConnectSrcObject(thumbnail))
        return;
    mSceneThumbnail.SetValueInheritType(0);
    mSceneThumbnail.NotifySet();
}

void VykDocumentInfo::Clear()
{
    mTitle.Clear();
    mSubject.Clear();
    mAuthor.Clear();
    mKeywords.Clear();
    mRevision.Clear();
    mComment.Clear();
    SetSceneThumbnail(nullptr);

    const VykDateTime empty;
    Original_ApplicationName.Set("");
    Original_ApplicationVendor.Set("");
    Original_ApplicationVersion.Set("");
    Original_FileName.Set("");
    Original_DateTime_GMT.Set(empty);
    LastSaved_ApplicationName.Set("");
    LastSaved_ApplicationVendor.Set("");
    LastSaved_ApplicationVersion.Set("");
    LastSaved_DateTime_GMT.Set(empty);
    EmbeddedUrl.Set("");
}
