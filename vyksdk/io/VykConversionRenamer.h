// The parameterised renaming strategy that writers of formats with strict
// names run over a whole scene (VykSceneRenamer::RenameScene). In the resolve
// direction (before writing) it replaces the namespace separator, characters
// that are not ASCII letters or digits and a leading digit, and makes names
// unique per kind: a name that differs from an earlier one only in letter
// case gets "_ncl2_" and the case masks, an exact duplicate "_ncl1_" and a
// counter. In the restore direction (after reading) it undoes all of that.
// Namespace components that clash with another node's get "_NSclash" and a
// counter, and lose it again.
#pragma once

#include "vyksdk/io/VykClashTable.h"
#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VykNode;
class VykNameRecord;
class VykObject;
class VykScene;

// The names of one kind's objects as the resolve passes read them: each
// current name copied, in order, into one text block with its hashes.
class VykObjectNames
{
public:
    struct Item
    {
        VykObject* object;
        // The current name: bytes of the text block.
        uint32_t offset;
        uint32_t length;
        uint32_t exactHash;
        uint32_t foldedHash;
        uint32_t originalOffset;
        // The object's namespace was empty when its name was read.
        bool namespaceEmpty;
    };

    // Reads the object's current name and whether its namespace is empty.
    void Add(VykObject* object);
    // Makes length bytes of name the item's current name.
    void SetName(Item& item, const char* name, size_t length);
    const char* TextOf(const Item& item) const { return text.data() + item.offset; }
    VykClashTable::Key KeyOf(const Item& item) const
    {
        return VykClashTable::Key{TextOf(item), item.length, item.exactHash, item.foldedHash};
    }

    std::vector<Item> items;
    std::vector<char> text;
};

class VykConversionRenamer : public VykNameProcessor
{
public:
    enum Direction : int32_t { eResolve = 0, eRestore = 1 };

    explicit VykConversionRenamer(int32_t direction);
    ~VykConversionRenamer() override;

    // Does nothing.
    void Reset() override;
    // Restore in the restore direction, else Resolve.
    bool Process(VykNameRecord& record) override;
    // Null: a conversion renamer is made for one scene.
    VykNameProcessor* Clone() override;
    virtual const VykString& GetNamespacePrefix() const;
    virtual void SetFindText(const char* text);
    virtual void SetReplaceText(const char* text);
    virtual void SetCaseSensitive(bool on);
    virtual void SetReplaceInvalidChars(bool on);
    virtual void SetPrefixDigits(bool on);
    // Gives every namespace component of the node and its descendants that
    // another node used before (and its ancestors do not hold) "_NSclash" and
    // a counter; true when any name changed. Walks without recursion.
    virtual bool ResolveNamespaceClashes(VykNode* node, bool clearFirst);
    // Removes each "_NSclash" part up to the separator after it. A node whose
    // suffix has no separator after it ends the walk below it (false).
    virtual bool UndoNamespaceClashes(VykNode* node);
    // Appends the namespace components of every ancestor, once each.
    virtual void CollectAncestorNamespaces(VykNode* node, VykArray<VykString*>& components);
    // Replaces the first oldText in the full names of the node and its
    // descendants by newText; true when any was replaced.
    virtual bool RenameNamespacePrefix(VykNode* node, const char* oldText, const char* newText);
    virtual bool Resolve(VykNameRecord& record);
    // Makes room in the name table for count names of one pass, textBytes
    // of text in all (0: not known).
    void ReserveNames(int count, size_t textBytes = 0) { mTable.Reserve(count, textBytes); }
    // The case pass, then the counter pass, over the objects in order, each
    // object's name and namespace set as Resolve leaves the record. names,
    // when given, holds the objects' names read already (one item each).
    void ResolveObjects(const VykArray<VykObject*>& objects, VykObjectNames* names = nullptr);
    virtual bool Restore(VykNameRecord& record);
    // Every byte that is not an ASCII letter or digit and not the separator
    // becomes the first character of replacement (or goes, when replacement
    // is empty). Without keepNamespace the text before the last separator
    // becomes the namespace prefix (cleaned the same way) and is cut off.
    virtual VykString ReplaceInvalidChars(const VykString& text, const char* replacement, bool keepNamespace);

    // 2 for the case pass, 1 for the counter pass; a change empties the table.
    void SetPass(int32_t pass);
    int32_t GetPass() const { return mPass; }
    int32_t GetDirection() const { return mDirection; }
    // The first character of the replace text.
    char GetSeparator() const { return mReplaceText[0]; }

private:
    // Adds a name that Resolve would keep as it is and report unchanged;
    // false (nothing added) for any other.
    bool ResolveAsItIs(const VykClashTable::Key& key);
    // findText replaced by replaceText, one occurrence at a time from the start.
    void ReplaceSeparators(VykString& name) const;
    // Sets the node's full name and the namespace before its last separator.
    void StoreNodeName(VykNode* node, const VykString& name) const;

    int32_t mDirection;
    int32_t mPass = 0;
    VykClashTable mTable;
    VykClashTable mNamespaceEntries;
    bool mCaseSensitive = false;
    bool mReplaceInvalidChars = false;
    bool mPrefixDigits = false;
    VykString mNamespacePrefix;
    VykString mFindText{":"};
    VykString mReplaceText{":"};
};

// Runs a VykConversionRenamer over a scene, one kind at a time.
class VykSceneRenamer
{
public:
    explicit VykSceneRenamer(VykScene* scene) : mScene(scene) {}
    virtual ~VykSceneRenamer();

    // Modes 1, 2, 3, 4, 6, 10, 12, 16 and 17 resolve (before writing); 7, 11
    // and 13 restore (after reading). Every other mode does nothing.
    void RenameScene(int mode);

private:
    VykConversionRenamer* mRenamer = nullptr;
    VykScene* mScene;
};
