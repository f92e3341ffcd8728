/*
 * Reads scene information, thumbnails, global settings, documents and binary data of a VYK file
 * through the field cursor fieldIO. Each reader opens a field, then its block, and closes both in
 * reverse order on every path, since a level left open would misplace whatever is read next. Scene
 * information, thumbnails, global settings and documents all end up in ReadPropertyBlock, which
 * matches entries to properties, creates those that are lacking and sets flags, values and limits.
 * The member layout6 switches to the older record layout throughout.
 */
#include "vyksdk/fileio/vyk7/VykNativeReader7Impl.h"

#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykProgressTracker.h"
#include "vyksdk/fileio/vyk7/VykChunkSink.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/materials/VykThumbnail.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykDocumentInfo.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"
#include "vyksdk/objectmodel/VykStatistics.h"
#include "vyksdk/objectmodel/VykTakeInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vyk_native_reader7_impl_detail {

// Flag letters of a "P" record; "L" and "M" carry a four-bit group value
// whose digit is optional (a missing digit means 15).
struct PropertyFlags
{
    bool animatable = false;
    bool animated = false;
    bool userDefined = false;
    bool hidden = false;
    // "N": the entry belongs to the node's attribute (VYK 6 layout).
    bool attribute = false;
    uint32_t groupL = 0;
    uint32_t groupM = 0;
};

// Maps '1' to '9' to 1 to 9 and 'a' to 'e' to 10 to 14. Anything else, the terminator included,
// gives 15, which the caller takes as a missing digit.
uint32_t GroupDigit(char c)
{
    if (c >= '1' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'e')
        return static_cast<uint32_t>(c - 'a' + 10);
    return 15;
}

PropertyFlags ParseFlags(const char* text)
{
    PropertyFlags flags;
    // A null text gives no flags. "AL3+" sets animatable, takes 3 for groupL and steps over the
    // digit, then sets animated; "LM" gives 15 to both groups.
    for (const char* c = text; c && *c; ++c) {
        switch (*c) {
        case 'A': flags.animatable = true; break;
        case '+': flags.animated = true; break;
        case 'U': flags.userDefined = true; break;
        case 'H': flags.hidden = true; break;
        case 'N': flags.attribute = true; break;
        case 'L':
        case 'M': {
            const uint32_t value = GroupDigit(c[1]);
            (*c == 'L' ? flags.groupL : flags.groupM) = value;
            // A digit is consumed; any other character is read as a letter.
            if (value != 15)
                ++c;
            break;
        }
        default: break;
        }
    }
    return flags;
}

void SetFlagIfDifferent(VykProperty& property, uint32_t bit, bool value)
{
    if (property.GetFlag(bit) != value)
        property.ModifyFlag(bit, value);
}

// Compares the whole group first, then writes it bit by bit. With mask 0x780 and shift 7 a value
// of 5 sets bits 7 and 9 and clears bits 8 and 10. The mask must cover exactly the four bits from
// shift on, or the early test goes wrong.
void SetGroup(VykProperty& property, uint32_t mask, int shift, uint32_t value)
{
    if (((property.GetFlags() & mask) >> shift) == value)
        return;
    for (int bit = 0; bit < 4; ++bit)
        property.ModifyFlag(1u << (shift + bit), ((value >> bit) & 1u) != 0);
}

// The data types of the type names met in one property block; the texts
// compared are the file's, as given.
struct DataTypesByName
{
    // Refers to a list kept by the caller, so a type looked up for one block is found at once in
    // later ones.
    std::vector<std::pair<std::string, VykDataType>>& entries;

    VykDataType Find(VykManager* manager, const char* name)
    {
        if (!manager || !name || !*name)
            return VykDataType();
        const size_t length = std::strlen(name);
        for (const auto& [text, type] : entries) {
            if (text.size() == length && text[0] == name[0] && std::memcmp(text.data(), name, length) == 0)
                return type;
        }
        const VykDataType type = manager->FindDataTypeByName(name);
        // Only valid types are kept; an unknown name is asked of the manager again each time.
        if (type.IsValid())
            entries.emplace_back(name, type);
        return type;
    }
};

// A copy of a record's text that outlives the next read: on the stack when
// short, as most property names are.
class RecordText
{
public:
    explicit RecordText(const char* text)
    {
        const size_t length = text ? std::strlen(text) : 0;
        // 127 characters and the terminator just fit the 128-byte array; a text of 128 or more
        // goes to mLong.
        if (length < sizeof(mShort)) {
            if (length)
                std::memcpy(mShort, text, length);
            mShort[length] = '\0';
        } else {
            mLong = text;
            mText = mLong.Buffer();
        }
    }
    // mText can point into the object itself, so a copy would keep pointing at the source's
    // buffer.
    RecordText(const RecordText&) = delete;
    RecordText& operator=(const RecordText&) = delete;

    const char* Buffer() const { return mText; }
    bool IsEmpty() const { return *mText == '\0'; }

private:
    char mShort[128];
    VykString mLong;
    const char* mText = mShort;
};

// The values of the entry being read, counted once: those it does not
// carry read as zero.
class EntryValues
{
public:
    // The count is taken here, so the object has to be made right after the entry is opened, and
    // the entry's own values read through it alone.
    explicit EntryValues(VykFieldIO& io) : mIo(io), mLeft(io.GetRemainingValueCount()) {}

    // Calls the given read method while values are left and otherwise returns T(): 0 for numbers,
    // null for ReadString. The caller picks the type, and calls must follow the order of the
    // values in the file.
    template <typename T>
    T Next(T (VykFieldIO::*read)())
    {
        if (mLeft <= 0)
            return T();
        --mLeft;
        return (mIo.*read)();
    }

private:
    VykFieldIO& mIo;
    int32_t mLeft;
};

// Whether entries of a data type carry no value, remembered for the few
// types a block uses.
class ValuelessTypes
{
public:
    // The answer depends on the exact type name, upper and lower case included. Past 16 distinct
    // types nothing more is stored, and further types have their names compared on each call.
    bool Is(const VykDataType& type)
    {
        for (int i = 0; i < mCount; ++i) {
            if (mTypes[i] == type)
                return mValueless[i];
        }
        const char* name = type.GetName();
        const bool valueless = std::strcmp(name, "Action") == 0 || std::strcmp(name, "event") == 0 ||
                               std::strcmp(name, "Compound") == 0;
        if (mCount < kSlots) {
            mTypes[mCount] = type;
            mValueless[mCount++] = valueless;
        }
        return valueless;
    }

private:
    static constexpr int kSlots = 16;
    VykDataType mTypes[kSlots];
    bool mValueless[kSlots] = {};
    int mCount = 0;
};

} // namespace vyk_native_reader7_impl_detail

VykNativeReader7HeaderInfo::~VykNativeReader7HeaderInfo()
{
    if (sceneInfo)
        sceneInfo->Destroy();
}

// Points the shared reader at the extension's field cursor for the length of ReadSceneInfo and
// then puts the former one back, as the other methods go on using it. Info from an earlier call is
// destroyed first, and a header without scene info leaves a null pointer.
bool VykNativeReader7HeaderInfo::OnReadExtension(VykFieldIO* fieldIO)
{
    VykFieldIO* previous = mImpl.fieldIO;
    mImpl.fieldIO = fieldIO;
    if (sceneInfo)
        sceneInfo->Destroy();
    sceneInfo = mImpl.ReadSceneInfo();
    mImpl.fieldIO = previous;
    return true;
}

VykNativeReader7Impl::VykNativeReader7Impl(VykManager* manager_, VykImporter* importer_, VykFileReader* reader_,
                                           VykStatus* status_, VykFieldIO*& fieldIO_)
    : fieldIO(fieldIO_), manager(manager_), importer(importer_), reader(reader_), status(status_)
{
}

// Creates the settings on the first call and hands out the same object afterwards. They stay owned
// here until the destructor destroys them, and the result is null without a manager.
VykGlobalSettings* VykNativeReader7Impl::UseTempGlobalSettings()
{
    if (!tempGlobalSettings && manager)
        tempGlobalSettings = VykGlobalSettings::Create(manager, "TempGlobalSettings");
    return tempGlobalSettings;
}

// Objects of the SDK are given back through Destroy, while take infos and statistics are released
// with delete.
VykNativeReader7Impl::~VykNativeReader7Impl()
{
    DestroyTemplates();
    for (VykTakeInfo* take : takeInfos)
        delete take;
    delete statistics;
    if (headerSceneInfo)
        headerSceneInfo->Destroy();
    if (sceneInfoCopy)
        sceneInfoCopy->Destroy();
    if (tempGlobalSettings)
        tempGlobalSettings->Destroy();
}

bool VykNativeReader7Impl::GetBoolOption(const char* path, bool fallback) const
{
    return settings ? settings->GetBool(path, fallback) : fallback;
}

VykString VykNativeReader7Impl::GetStringOption(const char* path, const char* fallback) const
{
    return settings ? settings->GetString(path, fallback) : VykString(fallback);
}

void VykNativeReader7Impl::ReportCorrupt()
{
    if (status)
        status->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", fieldIO ? fieldIO->GetFileName() : "");
}

// Returns null when the record or its block is absent or the type is not handled. The caller owns
// the result.
VykDocumentInfo* VykNativeReader7Impl::ReadSceneInfo()
{
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadField("SceneInfo"))
        return nullptr;
    VykDocumentInfo* info = nullptr;
    if (io.BeginReadBlock()) {
        // Type is copied into a VykString first because the body reads more strings, and the next
        // read replaces the text handed out before.
        info = ReadSceneInfoBody(VykString(io.ReadStringField("Type", "")).Buffer());
        io.EndReadBlock();
    }
    io.EndReadField();
    return info;
}

// Accepts only type "UserData", in any letter case. The block has to be open already, and the
// steps run from the thumbnail through MetaData to the property block; a missing MetaData leaves
// those members as created.
VykDocumentInfo* VykNativeReader7Impl::ReadSceneInfoBody(const char* type)
{
    VykFieldIO& io = *fieldIO;
    if (VykString(type).CompareNoCase("UserData") != 0 || !manager)
        return nullptr;
    VykDocumentInfo* info = VykDocumentInfo::Create(manager, "");
    if (!info)
        return nullptr;
    io.ReadIntField("Version", 100);
    info->SetSceneThumbnail(ReadThumbnail());
    if (io.BeginReadField("MetaData")) {
        if (io.BeginReadBlock()) {
            io.ReadIntField("Version", 100);
            info->mTitle = io.ReadStringField("Title", "");
            info->mSubject = io.ReadStringField("Subject", "");
            info->mAuthor = io.ReadStringField("Author", "");
            info->mKeywords = io.ReadStringField("Keywords", "");
            info->mRevision = io.ReadStringField("Revision", "");
            info->mComment = io.ReadStringField("Comment", "");
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (progress && !progressSuppressed)
        progress->Advance(1.0f, info->GetName());
    ReadPropertyBlock(info);
    return info;
}

// A thumbnail is handed out only if ReadThumbnailPixels accepts it; one without a usable size or
// with a nonzero ImageEncoding is destroyed here and the result is null.
VykThumbnail* VykNativeReader7Impl::ReadThumbnail()
{
    VykFieldIO& io = *fieldIO;
    if (!manager || !io.BeginReadField("Thumbnail"))
        return nullptr;
    VykThumbnail* thumbnail = nullptr;
    if (io.BeginReadBlock()) {
        thumbnail = VykThumbnail::Create(manager, "");
        bool keep = false;
        if (thumbnail) {
            io.ReadIntField("Version", 100);
            // The properties first: a custom size is known before the pixels are sized.
            ReadPropertyBlock(thumbnail);
            keep = ReadThumbnailPixels(thumbnail);
        }
        if (!keep && thumbnail) {
            thumbnail->Destroy();
            thumbnail = nullptr;
        }
        io.EndReadBlock();
    }
    io.EndReadField();
    return thumbnail;
}

bool VykNativeReader7Impl::ReadThumbnailPixels(VykThumbnail* thumbnail)
{
    VykFieldIO& io = *fieldIO;
    // Format and size come before GetThumbnailImage, because they decide how large the pixel
    // buffer is.
    thumbnail->SetDataFormat(io.ReadIntField("Format", 0));
    thumbnail->SetSize(io.ReadIntField("Size", 0));
    const bool raw = io.ReadIntField("ImageEncoding", 0) == 0;
    uint8_t* pixels = thumbnail->GetThumbnailImage();
    if (thumbnail->GetSize() == VykThumbnail::eNotSet || !pixels)
        return false;
    // The bytes of every value, at most size; zeros after them.
    const int32_t size = thumbnail->GetSizeInBytes();
    int32_t copied = 0;
    if (io.BeginReadField("ImageData")) {
        // Copies value after value and cuts the last to fit. With size 12 and two raw values of 8
        // bytes, the first gives 8 and the second 4. An empty or unreadable raw value ends the
        // loop.
        while (copied < size && io.GetRemainingValueCount() > 0) {
            if (layout6 && io.GetNextValueType() != 'R') {
                // The older layouts store one int value per pixel byte.
                pixels[copied++] = static_cast<uint8_t>(io.ReadInt() & 0xFF);
                continue;
            }
            int32_t length = 0;
            const void* bytes = io.ReadRaw(&length);
            if (!bytes || length <= 0)
                break;
            const int32_t take = std::min(length, size - copied);
            std::memcpy(pixels + copied, bytes, static_cast<size_t>(take));
            copied += take;
        }
        io.EndReadField();
    }
    std::memset(pixels + copied, 0, static_cast<size_t>(size - copied));
    return raw;
}

bool VykNativeReader7Impl::ReadGlobalSettings(VykGlobalSettings* globalSettings)
{
    VykFieldIO& io = *fieldIO;
    io.ReadIntField("Version", 1000);
    if (progress && !progressSuppressed)
        progress->Advance(1.0f, globalSettings->GetName());
    ReadPropertyBlock(globalSettings);
    return true;
}

// Opens the main section for this record alone and closes it again afterwards. False only means
// that there was no target or no main section; a file without the record leaves the settings
// untouched and still gives true.
bool VykNativeReader7Impl::ReadGlobalSettingsAtOpen(VykGlobalSettings* globalSettings)
{
    VykFieldIO& io = *fieldIO;
    if (!globalSettings || !io.OpenMainSection())
        return false;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    VykFieldIO::SplitVersion(io.GetCurrentSectionVersion(), &major, &minor, &revision);
    // Version 7.0 files hold the record inside "Objects".
    bool inObjects = false;
    if (minor == 0 && io.BeginReadField("Objects")) {
        // When Objects has no block it is closed at once, and the record is then sought at the top
        // of the section as for other minor versions.
        inObjects = io.BeginReadBlock();
        if (!inObjects)
            io.EndReadField();
    }
    if (io.BeginReadField("GlobalSettings")) {
        if (io.BeginReadBlock()) {
            ReadGlobalSettings(globalSettings);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (inObjects) {
        io.EndReadBlock();
        io.EndReadField();
    }
    io.CloseSection();
    return true;
}

// True says that the object exists, not that a property block was found; ReadDocuments goes on to
// the scene info either way.
bool VykNativeReader7Impl::ReadObjectProperties(VykObject* object)
{
    if (!object)
        return false;
    if (progress && !progressSuppressed)
        progress->Advance(1.0f, object->GetName());
    ReadPropertyBlock(object);
    return true;
}

// The first entry describes the document passed in and the later ones create further documents. A
// file without the record or its block is accepted with true. A failure ends the loop through ok,
// while the open entry is still closed below.
bool VykNativeReader7Impl::ReadDocuments(VykDocument* document)
{
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadField("Documents"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    bool ok = true;
    // Count only has to be positive; how many entries are read follows from the Document records
    // present.
    if (io.ReadIntField("Count", 0) <= 0) {
        ReportCorrupt();
        ok = false;
    }
    const int32_t entries = ok ? io.GetFieldInstanceCount("Document") : 0;
    for (int32_t i = 0; i < entries && ok; ++i) {
        if (!io.BeginReadFieldInstance("Document", i))
            break;
        // The values stand in the order id, name, type name, and an entry cut short yields 0 or
        // empty text.
        const int64_t id = io.GetRemainingValueCount() > 0 ? io.ReadInt64() : 0;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString typeName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (io.BeginReadBlock()) {
            const int64_t rootNodeId = io.ReadInt64Field("RootNode", -1);
            VykDocument* target = document;
            if (i > 0) {
                // The class registered for the type name; else a scene when
                // a root node is given and a plain document otherwise.
                VykClassId classId = manager ? manager->FindClassByFileType(typeName.Buffer(), "") : VykClassId();
                if (!classId.IsValid())
                    classId = rootNodeId != -1 ? VykScene::ClassId : VykDocument::ClassId;
                VykObject* created = manager ? manager->CreateObject(classId, name.Buffer()) : nullptr;
                if (created && created->GetClassId().Is(VykDocument::ClassId)) {
                    target = static_cast<VykDocument*>(created);
                } else {
                    // An object that is not a document has no place here.
                    if (created)
                        created->Destroy();
                    target = nullptr;
                    ok = false;
                }
            } else {
                target->SetInitialName(name.Buffer());
                target->SetName(name.Buffer());
            }
            if (ok) {
                RegisterObjectId(id, target);
                // A scene has its root node already, so only the file's id is tied to it; another
                // document gets a node made for the purpose.
                if (rootNodeId != -1) {
                    if (target->GetClassId().Is(VykScene::ClassId)) {
                        RegisterObjectId(rootNodeId, reinterpret_cast<VykObject*>(
                                                         static_cast<VykScene*>(target)->GetRootNode()));
                    } else if (VykNode* node = VykNode::Create(target, "RootNode")) {
                        RegisterObjectId(rootNodeId, reinterpret_cast<VykObject*>(node));
                    }
                }
                if (ReadObjectProperties(target)) {
                    if (VykDocumentInfo* info = ReadSceneInfo())
                        target->SetDocumentInfo(info);
                }
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return ok;
}

// Joins the values of all BinaryData fields into one run of bytes for the sink and stops at size.
// For size 10 and two values of 6 bytes the sink gets 6 and then 4. True doesn't promise size
// bytes: fields that run out early are no error here, so a caller that needs the full length has
// to count them.
bool VykNativeReader7Impl::ReadBinaryData(VykChunkSink& sink, int32_t size)
{
    VykFieldIO& io = *fieldIO;
    if (!io.BeginReadBlock())
        return false;
    // The sink can refuse the size; then no field is opened, but the block is still closed.
    bool ok = sink.Begin(size);
    int32_t filled = 0;
    const int32_t fields = io.GetFieldInstanceCount("BinaryData");
    for (int32_t f = 0; ok && f < fields && filled < size; ++f) {
        if (!io.BeginReadFieldInstance("BinaryData", f))
            break;
        while (ok && filled < size && io.GetRemainingValueCount() > 0) {
            int32_t length = 0;
            const void* bytes = io.ReadRaw(&length);
            if (!bytes || length <= 0) {
                if (status)
                    status->SetCodeMessage(VykStatus::UnknownError,
                                           "Error decoding binary data chunk. The file may be corrupted.");
                ok = false;
                break;
            }
            // Surplus bytes of the last value are ignored.
            const int32_t take = std::min(length, size - filled);
            ok = sink.Write(bytes, take);
            filled += take;
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    return ok;
}

// Each entry is read strictly in file order: name, type, sub-type where the layout has it, flags,
// value, and for user-defined ones the limits or enum names. The property is found or created on
// the object or on its attribute before the value is read, because its own type decides how to
// read it. False means no object or no property block; true is returned even when entries were
// skipped.
bool VykNativeReader7Impl::ReadPropertyBlock(VykObject* object, bool acceptAttributeEntries)
{
    using namespace vyk_native_reader7_impl_detail;
    VykFieldIO& io = *fieldIO;
    if (!object)
        return false;
    // The VYK 6 layout names its entries "Property" and carries the sub-type
    // name only in "Properties70" blocks, which win over "Properties60".
    bool withSubtype = true;
    if (!io.BeginReadField("Properties70")) {
        if (!layout6 || !io.BeginReadField("Properties60"))
            return false;
        withSubtype = false;
    }
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    const char* entryName = layout6 ? "Property" : "P";
    const VykProperty root = object->GetRootProperty();
    VykNodeAttribute* attribute = nullptr;
    // Only a node of the older layout has its attribute served too; otherwise attribute stays null
    // and every entry goes to the object.
    if (layout6 && object->IsRuntime(VykNode::ClassId))
        attribute = static_cast<VykNode*>(object)->GetNodeAttribute();
    DataTypesByName types{propertyDataTypes};
    // Blocks list an object's properties in their own order: the property
    // after the last one found is tried before any search.
    VykProperty expected;
    VykObject* expectedOwner = nullptr;
    ValuelessTypes valuelessTypes;
    const int32_t group = io.FindFieldIndex(entryName);
    const int32_t count = io.GetFieldInstanceCount(entryName);
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldAt(group, i))
            continue;
        EntryValues entry(io);
        const RecordText name(entry.Next(&VykFieldIO::ReadString));
        // The sub-type's data type wins over the type's. Each text is used
        // before the next read replaces it.
        VykDataType dataType = types.Find(manager, entry.Next(&VykFieldIO::ReadString));
        if (withSubtype) {
            // An entry cut short has no sub-type text at all.
            const char* dataTypeName = entry.Next(&VykFieldIO::ReadString);
            if (dataTypeName && *dataTypeName) {
                const VykDataType subtype = types.Find(manager, dataTypeName);
                if (subtype.IsValid())
                    dataType = subtype;
            }
        }
        const PropertyFlags flags = ParseFlags(entry.Next(&VykFieldIO::ReadString));
        if (layout6 && flags.attribute && !acceptAttributeEntries) {
            io.EndReadField();
            continue;
        }
        // An entry of unknown type is skipped even if the object has a property of that name.
        if (!dataType.IsValid() || name.IsEmpty()) {
            io.EndReadField();
            continue;
        }
        // An "N" entry of a node belongs to its attribute; an entry the node
        // lacks goes to the attribute when that has it.
        VykObject* target = object;
        VykProperty targetRoot = root;
        if (attribute && flags.attribute) {
            target = attribute;
            targetRoot = attribute->GetRootProperty();
        }
        VykProperty property;
        // The shortcut holds only for a direct child of the same root with the very same name. A
        // path such as "a|b" names a deeper property, so it takes the full search.
        if (expectedOwner == target && expected.IsValid() && std::strcmp(expected.GetName(), name.Buffer()) == 0 &&
            expected.GetParent() == targetRoot && !std::strchr(name.Buffer(), '|'))
            property = expected;
        else
            property = targetRoot.FindHierarchical(name.Buffer(), "|", true);
        // This second search is for unmarked entries; target changes only on a hit, so that a
        // property created below still lands on the object.
        if (!property.IsValid() && attribute && !flags.attribute) {
            property = attribute->GetRootProperty().FindHierarchical(name.Buffer(), "|", true);
            if (property.IsValid())
                target = attribute;
        }
        if (!property.IsValid()) {
            // For "a|b" the part before the last bar is the parent: b is created under a when a
            // exists. When it doesn't, layout6 creates a property named "a|b" on the target and
            // the newer layout skips the entry.
            const char* cut = std::strrchr(name.Buffer(), '|');
            VykProperty parent;
            if (cut) {
                const VykString parentName(name.Buffer(), static_cast<size_t>(cut - name.Buffer()));
                parent = targetRoot.FindHierarchical(parentName.Buffer(), "|", true);
            }
            if (parent.IsValid())
                property = VykProperty::CreateChild(parent, dataType, cut + 1, "");
            else if (!cut || layout6)
                property = VykProperty::CreateOnObject(target, dataType, name.Buffer(), "");
            if (property.IsValid())
                property.ModifyFlag(eVykPropertyFromFile, true);
        }
        if (!property.IsValid()) {
            io.EndReadField();
            continue;
        }
        // Owner and guess are set together, as a next entry aimed at the other object must not use
        // the guess.
        expectedOwner = target;
        expected = target->GetRootProperty().GetNextDescendent(property);
        // Most entries change no flag: one look tells.
        const uint32_t held = property.GetFlags();
        // A flag letter that is missing clears the flag, so a property's earlier flags don't
        // survive when the file says otherwise.
        const uint32_t wanted = (flags.animatable ? eVykPropertyAnimatable : 0u) |
                                (flags.userDefined ? eVykPropertyUserDefined : 0u) |
                                (flags.animated ? eVykPropertyAnimated : 0u) | (flags.hidden ? eVykPropertyHidden : 0u);
        const uint32_t checked = eVykPropertyAnimatable | eVykPropertyUserDefined | eVykPropertyAnimated |
                                 eVykPropertyHidden;
        if ((held & checked) != wanted) {
            SetFlagIfDifferent(property, eVykPropertyAnimatable, flags.animatable);
            SetFlagIfDifferent(property, eVykPropertyUserDefined, flags.userDefined);
            SetFlagIfDifferent(property, eVykPropertyAnimated, flags.animated);
            SetFlagIfDifferent(property, eVykPropertyHidden, flags.hidden);
        }
        if (!layout6) {
            // Bits 7 to 10 hold the L value and bits 11 to 14 the M value; the older layout leaves
            // both groups alone.
            SetGroup(property, 0x780u, 7, flags.groupL);
            SetGroup(property, 0x7800u, 11, flags.groupM);
        }

        // The type named in the file decides whether there is a value, while the property's own
        // type decides how it is read. The two can differ when the property existed before.
        const bool valueless = valuelessTypes.Is(dataType);
        const int type = property.GetPropertyType();
        int32_t enumValue = 0;
        if (!valueless) {
            switch (type) {
            case eVykChar: property.Set(entry.Next(&VykFieldIO::ReadInt8)); break;
            case eVykUChar: property.Set(entry.Next(&VykFieldIO::ReadUInt8)); break;
            case eVykShort: property.Set(entry.Next(&VykFieldIO::ReadInt16)); break;
            case eVykUShort: property.Set(entry.Next(&VykFieldIO::ReadUInt16)); break;
            case eVykUInt: property.Set(entry.Next(&VykFieldIO::ReadUInt32)); break;
            case eVykLongLong: property.Set(entry.Next(&VykFieldIO::ReadInt64)); break;
            case eVykULongLong: property.Set(entry.Next(&VykFieldIO::ReadUInt64)); break;
            case eVykHalfFloat: {
                const float value = entry.Next(&VykFieldIO::ReadFloat);
                property.Set(&value, eVykFloat, true);
                break;
            }
            case eVykBool: property.Set(entry.Next(&VykFieldIO::ReadInt) != 0); break;
            case eVykInt: property.Set(entry.Next(&VykFieldIO::ReadInt)); break;
            case eVykFloat: property.Set(entry.Next(&VykFieldIO::ReadFloat)); break;
            case eVykDouble: property.Set(entry.Next(&VykFieldIO::ReadDouble)); break;
            case eVykDouble2:
            case eVykDouble3:
            case eVykDouble4:
            case eVykDouble4x4: {
                // Components the entry lacks stay 0, since Next returns 0 once the values run out.
                const int n = type == eVykDouble2 ? 2 : type == eVykDouble3 ? 3 : type == eVykDouble4 ? 4 : 16;
                double values[16] = {};
                for (int k = 0; k < n; ++k)
                    values[k] = entry.Next(&VykFieldIO::ReadDouble);
                property.Set(values, static_cast<VykType>(type), true);
                break;
            }
            case eVykEnum:
            case eVykEnumM:
                enumValue = entry.Next(&VykFieldIO::ReadInt);
                property.Set(&enumValue, eVykInt, true);
                break;
            case eVykString: property.Set(VykString(entry.Next(&VykFieldIO::ReadString))); break;
            case eVykTime: property.Set(entry.Next(&VykFieldIO::ReadTime)); break;
            case eVykBlob: {
                // The entry holds the byte count and its block the bytes. The older layout leaves
                // the property as it is for a count below 1, while the newer one reports a
                // negative count and accepts 0.
                const int32_t size = entry.Next(&VykFieldIO::ReadInt);
                if (layout6 && size < 1)
                    break;
                if (size < 0) {
                    if (status)
                        status->SetCodeMessage(VykStatus::UnknownError,
                                               "Error decoding binary data chunk. Cannot write data.");
                    break;
                }
                // A VYK 6 blob is sized only once the file shows it holds
                // that many bytes: a damaged count allocates nothing.
                VykCountingChunkSink present;
                // The result of the counting pass is dropped by the comma; only the byte count
                // matters. ReadBinaryData closes its block again, so the second pass starts from
                // the first field.
                if (layout6 && (ReadBinaryData(present, size), present.GetCount() < size)) {
                    if (status)
                        status->SetCodeMessage(VykStatus::UnknownError,
                                               "Error decoding binary data chunk. The file may be corrupted.");
                    break;
                }
                VykBlobChunkSink sink;
                if (ReadBinaryData(sink, size))
                    property.Set(sink.GetBlob());
                break;
            }
            case eVykDistance: {
                const float value = entry.Next(&VykFieldIO::ReadFloat);
                const VykString unit = entry.Next(&VykFieldIO::ReadString);
                property.Set(VykDistance(value, unit.Buffer()));
                break;
            }
            case eVykDateTime: {
                const VykString text = entry.Next(&VykFieldIO::ReadString);
                VykDateTime dateTime;
                // An empty or unreadable date leaves the property's value alone.
                if (!text.IsEmpty() && dateTime.FromString(text.Buffer()))
                    property.Set(dateTime);
                break;
            }
            default: break;
            }
        }
        // Limits follow the value directly, so this part depends on the switch above having taken
        // exactly the value's items. Whatever type they are read as, they are turned into double
        // for SetMinLimit and SetMaxLimit.
        if (flags.userDefined) {
            double minimum = 0.0;
            double maximum = 0.0;
            bool limits = true;
            switch (type) {
            case eVykChar:
                minimum = entry.Next(&VykFieldIO::ReadInt8);
                maximum = entry.Next(&VykFieldIO::ReadInt8);
                break;
            case eVykUChar:
                minimum = entry.Next(&VykFieldIO::ReadUInt8);
                maximum = entry.Next(&VykFieldIO::ReadUInt8);
                break;
            case eVykShort:
                minimum = entry.Next(&VykFieldIO::ReadInt16);
                maximum = entry.Next(&VykFieldIO::ReadInt16);
                break;
            case eVykUShort:
                minimum = entry.Next(&VykFieldIO::ReadUInt16);
                maximum = entry.Next(&VykFieldIO::ReadUInt16);
                break;
            case eVykUInt:
                minimum = entry.Next(&VykFieldIO::ReadUInt32);
                maximum = entry.Next(&VykFieldIO::ReadUInt32);
                break;
            case eVykLongLong:
                // Only the older layout has limits read for this type; for the newer one none are
                // read or set.
                limits = layout6;
                if (layout6) {
                    minimum = static_cast<double>(entry.Next(&VykFieldIO::ReadInt64));
                    maximum = static_cast<double>(entry.Next(&VykFieldIO::ReadInt64));
                }
                break;
            case eVykULongLong:
                minimum = static_cast<double>(entry.Next(&VykFieldIO::ReadUInt64));
                maximum = static_cast<double>(entry.Next(&VykFieldIO::ReadUInt64));
                break;
            case eVykInt:
                minimum = entry.Next(&VykFieldIO::ReadInt);
                maximum = entry.Next(&VykFieldIO::ReadInt);
                break;
            case eVykHalfFloat:
            case eVykFloat:
                // Outside layout6 the limits of the float types, and of bool below, are read as
                // doubles, so control falls through to the eVykDouble case.
                if (layout6) {
                    minimum = entry.Next(&VykFieldIO::ReadFloat);
                    maximum = entry.Next(&VykFieldIO::ReadFloat);
                    break;
                }
                [[fallthrough]];
            case eVykBool:
                if (layout6 && type == eVykBool) {
                    minimum = entry.Next(&VykFieldIO::ReadInt) != 0 ? 1.0 : 0.0;
                    maximum = entry.Next(&VykFieldIO::ReadInt) != 0 ? 1.0 : 0.0;
                    break;
                }
                [[fallthrough]];
            case eVykDouble:
                minimum = entry.Next(&VykFieldIO::ReadDouble);
                maximum = entry.Next(&VykFieldIO::ReadDouble);
                break;
            case eVykEnum:
            case eVykEnumM: {
                limits = false;
                const VykString names = entry.Next(&VykFieldIO::ReadString);
                const char* start = names.Buffer();
                if (start && *start) {
                    // Splits the names at "~": "a~b" adds a and b. With "a~b~" the newer layout
                    // adds a third, empty name and the older one stops after b.
                    for (;;) {
                        const char* end = std::strchr(start, '~');
                        const VykString item(start, end ? static_cast<size_t>(end - start)
                                                        : std::strlen(start));
                        property.AddEnumValue(item.Buffer());
                        // The VYK 6 layout adds no empty name for a trailing "~".
                        if (!end || (layout6 && end[1] == '\0'))
                            break;
                        start = end + 1;
                    }
                }
                // Set again now that the names are there; the first Set ran before this entry's
                // names were added.
                property.Set(&enumValue, eVykInt, true);
                break;
            }
            default: limits = false; break;
            }
            if (limits) {
                property.SetMinLimit(minimum);
                property.SetMaxLimit(maximum);
            }
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}
