/*
 * Keeps a document's descriptive data in two forms: plain string members such as the title, and
 * properties such as the Original and LastSaved compounds. DefineProperties sets up the
 * properties, parents before children. The scene thumbnail is held as the source connection of an
 * object property, which the getter and setter work through. Destruct first leaves the holding
 * document, then clears the data, then runs the base teardown.
 */
#include "vyksdk/objectmodel/VykDocumentInfo.h"

#include "vyksdk/materials/VykThumbnail.h"
#include "vyksdk/objectmodel/VykDateTime.h"
#include "vyksdk/objectmodel/VykDocument.h"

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
    // An existing child keeps its value unless forceSet is given, so defining the properties again
    // does not wipe stored data.
    if (forceSet || !found)
        property.Set(defaultValue, defaultType, true);
    property.ModifyFlag(eVykPropertyDefined, true);
    return property;
}

VykProperty DefineTextChild(const VykProperty& parent, const char* name, bool forceSet)
{
    // The default travels as an untyped pointer, so the type tag passed with it must match this
    // object's type.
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

} // namespace vyk_document_info_detail

VykDocumentInfo::VykDocumentInfo(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykDocumentInfo::~VykDocumentInfo() = default;

VykObject& VykDocumentInfo::Copy(const VykObject& other)
{
    // Only an object of exactly the same class is copied, which is what makes the static_cast
    // below valid. Otherwise this object stays unchanged.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykObject::Copy(other);
    const VykDocumentInfo& info = static_cast<const VykDocumentInfo&>(other);
    // The base copy cannot know these members, so each needs its own line here; a new string
    // member needs one in Clear as well.
    mTitle = info.mTitle;
    mSubject = info.mSubject;
    mAuthor = info.mAuthor;
    mKeywords = info.mKeywords;
    mRevision = info.mRevision;
    mComment = info.mComment;
    return *this;
}

void VykDocumentInfo::DefineProperties(bool forceSet)
{
    using namespace vyk_document_info_detail;
    VykObject::DefineProperties(forceSet);
    const VykDataType& url = VykGetStandardDataType(VykStandardDataType::Url);
    const VykDataType& compound = VykGetStandardDataType(VykStandardDataType::Compound);

    DocumentUrl = VykProperty::DefineOnObject(this, url, "DocumentUrl", "", forceSet);
    SrcDocumentUrl = VykProperty::DefineOnObject(this, url, "SrcDocumentUrl", "", forceSet);

    // The compound has no default of its own. It must be defined before its children, which take
    // it as their parent.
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

    // The property name differs from the member name; a lookup by name needs
    // "DocumentEmbeddedUrl".
    EmbeddedUrl = VykProperty::DefineOnObject(this, url, "DocumentEmbeddedUrl", "", forceSet);

    bool created = false;
    mSceneThumbnail = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Object),
                                                  "SceneThumbnail", nullptr, eVykUndefined, forceSet, &created);
    if (!mSceneThumbnail.IsValid())
        return;
    if (forceSet || created) {
        // The thumbnail is written as an object of its own, not as this value.
        mSceneThumbnail.ModifyFlag(eVykPropertyNotSavable, true);
        // Only a new or forced definition drops the connected thumbnail; a plain repeat keeps it.
        mSceneThumbnail.DisconnectAllSrcObject();
    }
    mSceneThumbnail.ModifyFlag(eVykPropertyDefined, true);
}

void VykDocumentInfo::Destruct(bool recursive)
{
    // The back link is cleared before the document is told, so a nested call would find no
    // document left to notify.
    if (VykDocument* document = mHoldingDocument) {
        mHoldingDocument = nullptr;
        document->ReleaseDocumentInfo(this);
    }
    // Clear writes to the properties, so it has to come before the base teardown.
    Clear();
    VykObject::Destruct(recursive);
}

VykThumbnail* VykDocumentInfo::GetSceneThumbnail()
{
    // A refused get request is reported as null, just like a missing thumbnail.
    if (!mSceneThumbnail.IsValid() || !mSceneThumbnail.NotifyGetRequest())
        return nullptr;
    VykObject* source = mSceneThumbnail.GetSrcObject(0);
    // The class is checked before the cast, so a source of another class gives null. Only the
    // first source is looked at.
    if (!source || !VykThumbnail::ClassId.IsValid() || !source->GetClassId().Is(VykThumbnail::ClassId))
        return nullptr;
    return static_cast<VykThumbnail*>(source);
}

void VykDocumentInfo::SetSceneThumbnail(VykThumbnail* thumbnail)
{
    if (!mSceneThumbnail.IsValid() || !mSceneThumbnail.NotifySetRequest())
        return;
    // The old source goes first, so thumbnails do not pile up. With null the call ends after this
    // removal, and NotifySet is not reached.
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
    // Goes through the setter, so a refused set request leaves the thumbnail connected.
    SetSceneThumbnail(nullptr);

    const VykDateTime empty;
    // The texts and dates are reset one by one because the compounds hold no value themselves.
    // DocumentUrl and SrcDocumentUrl are not touched and keep their values.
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
