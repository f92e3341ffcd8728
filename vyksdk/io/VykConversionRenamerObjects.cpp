// Both resolve passes over the objects of one kind, as VykSceneRenamer runs
// them. Each object's name is read once, in list order, into one text block
// with its hashes; the passes then work on that block (the table slots of a
// name asked for a few names ahead), and only the names that changed go
// back to their objects. Large scenes so touch each object's memory once
// instead of once per pass.
#include "vyksdk/io/VykConversionRenamer.h"

#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstring>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vyk_renamer_objects_detail {

// How many names ahead the table slots and object memory are asked for.
constexpr int kAhead = 8;
// How many written objects ahead the write-back asks for an object's memory
// (twice that for its name record); each write costs a few allocations.
constexpr int kWriteAhead = 8;

bool IsNameByte(char c, char separator)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == separator;
}

} // namespace vyk_renamer_objects_detail

bool VykConversionRenamer::ResolveAsItIs(const VykClashTable::Key& key)
{
    // A name that neither the separator replacement, the invalid bytes nor a
    // leading digit changes, and that meets no clash in this pass, goes into
    // the table as it is; any other takes Resolve's whole path.
    if (!mFindText.IsEmpty() && !(mFindText == mReplaceText) && std::strstr(key.text, mFindText) != nullptr)
        return false;
    if (mReplaceInvalidChars) {
        const char separator = GetSeparator();
        for (uint32_t i = 0; i < key.length; ++i) {
            if (!vyk_renamer_objects_detail::IsNameByte(key.text[i], separator))
                return false;
        }
    }
    if (mPrefixDigits && key.length > 0 && key.text[0] >= '0' && key.text[0] <= '9')
        return false;
    const int exact = mTable.FindExact(key);
    if (mPass != 2 && exact >= 0)
        return false;
    if (!mCaseSensitive && mPass != 1 && exact < 0 && mTable.FindNoCase(key) >= 0)
        return false;
    mTable.Add(key);
    return true;
}

void VykObjectNames::Add(VykObject* object)
{
    const VykNameRecord& name = object->GetNameRecord();
    Item item{};
    item.object = object;
    SetName(item, name.GetCurrentName(), std::strlen(name.GetCurrentName()));
    item.originalOffset = item.offset;
    item.namespaceEmpty = *name.GetNamespace() == '\0';
    items.push_back(item);
}

void VykObjectNames::SetName(Item& item, const char* name, size_t length)
{
    item.offset = static_cast<uint32_t>(text.size());
    text.insert(text.end(), name, name + length);
    text.push_back('\0');
    const VykClashTable::Key key = VykClashTable::MakeKey(name, length);
    item.length = key.length;
    item.exactHash = key.exactHash;
    item.foldedHash = key.foldedHash;
}

void VykConversionRenamer::ResolveObjects(const VykArray<VykObject*>& objects, VykObjectNames* names)
{
    using vyk_renamer_objects_detail::kAhead;
    using vyk_renamer_objects_detail::kWriteAhead;
    using NameItem = VykObjectNames::Item;
    VykNameRecord record;
    // One object at a time, reading and writing each name in every pass.
    auto resolveEach = [&] {
        for (VykObject* object : objects) {
            record.SetCurrentName(object->GetName());
            if (*record.GetNamespace())
                record.SetNamespace("");
            Process(record);
            VykApplyNameRecord(object, record);
        }
    };
    auto runPasses = [&] {
        SetPass(2);
        ReserveNames(objects.GetCount());
        resolveEach();
        SetPass(1);
        resolveEach();
    };
    // A derived renamer may resolve differently: it gets every name.
    if (typeid(*this) != typeid(VykConversionRenamer) || mDirection != eResolve) {
        runPasses();
        return;
    }

    const int count = objects.GetCount();
    VykObjectNames read;
    if (!names || names->items.size() != static_cast<size_t>(count)) {
        // Every name read once, in list order, the objects' memory asked for ahead.
        names = &read;
        read.items.reserve(static_cast<size_t>(count));
        read.text.reserve(static_cast<size_t>(count) * 16);
        for (int i = 0; i < count; ++i) {
            if (i + 2 * kAhead < count)
                __builtin_prefetch(&objects[i + 2 * kAhead]->GetNameRecord());
            if (i + kAhead < count)
                __builtin_prefetch(objects[i + kAhead]->GetNameRecord().GetCurrentName());
            read.Add(objects[i]);
        }
    }
    std::vector<NameItem>& items = names->items;
    const std::vector<char>& text = names->text;
    auto keyOf = [&](const NameItem& item) { return names->KeyOf(item); };

    bool renamed = false;
    auto pass = [&](int32_t passNumber) {
        SetPass(passNumber);
        if (passNumber == 2)
            ReserveNames(count);
        for (int i = 0; i < count; ++i) {
            if (i + kAhead < count)
                mTable.Prefetch(keyOf(items[static_cast<size_t>(i + kAhead)]));
            NameItem& item = items[static_cast<size_t>(i)];
            if (ResolveAsItIs(keyOf(item)))
                continue;
            record.SetCurrentName(text.data() + item.offset);
            if (*record.GetNamespace())
                record.SetNamespace("");
            Resolve(record);
            const char* result = record.GetCurrentName();
            if (std::strcmp(result, text.data() + item.offset) != 0) {
                names->SetName(item, result, std::strlen(result));
                renamed = true;
            }
        }
    };
    pass(2);
    pass(1);

    // An object listed twice would have read, the second time, the name the
    // first time gave it: a renamed object met twice takes the slow way.
    if (renamed) {
        // Each renamed object with the number of times the list holds it.
        size_t renamedCount = 0;
        for (const NameItem& item : items)
            renamedCount += item.offset != item.originalOffset ? 1 : 0;
        std::unordered_map<const VykObject*, int> counts;
        counts.reserve(renamedCount);
        for (const NameItem& item : items) {
            if (item.offset != item.originalOffset)
                counts.emplace(item.object, 0);
        }
        for (const NameItem& item : items) {
            const auto found = counts.find(item.object);
            if (found != counts.end() && ++found->second > 1) {
                runPasses();
                return;
            }
        }
    }

    // The names back: the namespace is the text before the name's last
    // separator, or empty. Only the objects whose name changed, or whose
    // namespace is held or may be set, are written; they are listed first,
    // so that the memory of each is asked for a few of them ahead (name
    // record, then the name text it points to) however sparse they are.
    const char separator = GetSeparator();
    std::vector<int> written;
    written.reserve(static_cast<size_t>(count / 8 + 1));
    for (int i = 0; i < count; ++i) {
        const NameItem& item = items[static_cast<size_t>(i)];
        if (item.offset != item.originalOffset || !item.namespaceEmpty ||
            (separator && std::memchr(text.data() + item.offset, separator, item.length)))
            written.push_back(i);
    }
    const int writtenCount = static_cast<int>(written.size());
    auto objectOf = [&](int w) { return items[static_cast<size_t>(written[static_cast<size_t>(w)])].object; };
    for (int w = 0; w < writtenCount; ++w) {
        if (w + 2 * kWriteAhead < writtenCount)
            VykPrefetchObjectHead(objectOf(w + 2 * kWriteAhead));
        if (w + kWriteAhead < writtenCount)
            __builtin_prefetch(objectOf(w + kWriteAhead)->GetName());
        const NameItem& item = items[static_cast<size_t>(written[static_cast<size_t>(w)])];
        const char* name = text.data() + item.offset;
        const char* last = separator ? std::strrchr(name, separator) : nullptr;
        VykObject* object = item.object;
        if (last || !item.namespaceEmpty) {
            const size_t length = last ? static_cast<size_t>(last - name) : 0;
            const char* held = object->GetNamespace();
            if (std::strlen(held) != length || std::memcmp(held, name, length) != 0)
                object->SetNamespace(VykString(name, length));
        }
        if (item.offset != item.originalOffset && std::strcmp(object->GetName(), name) != 0)
            object->SetName(name);
    }
}
