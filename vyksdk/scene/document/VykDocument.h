// A document: the collection a file is read into and written from. Its members
// are the source objects of its root property (nested documents included); it
// also holds a second list, the root members (sources of "SourceObject"), its
// document information, the take records of its animation stacks and an
// optional off-load store to which members hand their bulk data.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCriteria;
class VykDocumentInfo;
class VykStatus;
class VykSwapStore;
class VykTakeInfo;

class VykDocument : public VykCollection
{
    VYK_OBJECT_DECLARE(VykDocument, VykCollection)

    // "SourceObject": its sources are the root members.
    VykProperty SourceObject;
    // "ActiveAnimStackName": the name of the active animation stack.
    VykProperty ActiveAnimStackName;

    // ---- Object slots
    // Takes names, property values, the off-load store (shared), copies of the
    // other's take records (appended to this one's) and its document
    // information; nothing unless other is a different document of the same class.
    VykObject& Copy(const VykObject& other) override;
    void Compact() override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    // The document's own off-load store.
    VykSwapStore* GetSwapStore() const override;
    // Moves the document under another parent document (null: under none);
    // members are not visited.
    void SetDocument(VykDocument* document) override;
    // Refuses to make an object a member of this document twice.
    bool ConnectNotify(const VykConnectEvent& event) override;

    // ---- Collection slots
    // Destroys the document information, then disconnects every member.
    void Clear() override;

    // ---- Own slot
    // True when the object is a source of "SourceObject".
    virtual bool IsRootMember(const VykObject* object) const;

    // ---- Root members
    int GetRootMemberCount() const;
    int GetRootMemberCount(const VykCriteria& criteria) const;
    // Null out of range.
    VykObject* GetRootMember(int index) const;
    VykObject* GetRootMember(const VykCriteria& criteria, int index) const;

    // ---- Document information (owned; may be null)
    VykDocumentInfo* GetDocumentInfo() const { return mDocumentInfo; }
    // Destroys the current information and keeps the given one (null allowed).
    // The document owns it from then on: the manager no longer lists it, and a
    // document that held it before is left without information. Handing in the
    // information the document already holds changes nothing.
    void SetDocumentInfo(VykDocumentInfo* info);
    // Called by the information while it is destroyed: the document forgets it.
    void ReleaseDocumentInfo(const VykDocumentInfo* info);

    // ---- Off-load store (not owned)
    void SetOffloadPeripheral(VykSwapStore* store) { mOffloadPeripheral = store; }
    VykSwapStore* GetOffloadPeripheral() const { return mOffloadPeripheral; }
    // Asks every member to write its data out (SwapOut) or to read it back
    // (SwapIn); returns how many did. 0 without members (status untouched);
    // status code 1 without a store or when a member fails.
    unsigned int OffloadObjects(VykStatus* status = nullptr);
    unsigned int ReloadObjects(VykStatus* status = nullptr);

    // ---- References between documents (through instanced pages). Each
    // clears the array, appends every element once in discovery order and
    // returns the count.
    // Documents holding objects instanced from objects of this document.
    int CollectReferringDocuments(VykArray<VykDocument*>& documents) const;
    // Objects of fromDocument instanced from objects of this document; 0 for null.
    int CollectReferringObjects(const VykDocument* fromDocument, VykArray<VykObject*>& objects) const;
    // Documents holding the objects that members of this document are instanced from.
    int CollectReferredDocuments(VykArray<VykDocument*>& documents) const;
    // Objects of toDocument that members of this document are instanced from; 0 for null.
    int CollectReferredObjects(const VykDocument* toDocument, VykArray<VykObject*>& objects) const;

    // ---- Paths
    // The names of the object's documents, outermost first, then the object's
    // name without namespace, joined by "::".
    static VykString GetRootPathName(const VykObject* object);
    // Inserts the object, then its document, then that one's document and so
    // on at the front: the array reads outermost document first, the object
    // last. clear empties the array first.
    static void GetDocumentChain(const VykObject* object, VykArray<VykObject*>& chain, bool clear = true);

    // ---- Animation stacks and takes
    // A member stack with the name and its layer "Layer0"; false with status
    // code 1 when such a stack exists or a creation fails.
    bool CreateAnimStackWithLayer(const char* name, VykStatus* status = nullptr);
    // Destroys the first member stack of that name; false when there is none.
    bool DestroyAnimStackByName(const char* name);
    // Frees what the array holds, then appends a copy of every member stack's
    // name in member order (free with VykDeleteStringArray).
    void FillAnimStackNameArray(VykArray<VykString*>& names) const;
    bool HasAnimStackNamed(const char* name) const;
    // Stores a copy of the take (replacing the record of the same name) and
    // resets the member stack of that name from it; false, nothing stored,
    // when no such stack exists.
    bool SetTakeInfo(const VykTakeInfo& takeInfo);
    // The record whose name equals the text exactly; null when none.
    VykTakeInfo* FindTakeInfo(const char* name) const;
    // Deletes the record whose name equals the text exactly; false when none.
    bool RemoveTakeInfo(const char* name);
    int GetTakeInfoCount() const { return mTakeInfos.GetCount(); }
    // Null out of range.
    VykTakeInfo* GetTakeInfo(int index) const;

    // ---- Media
    // Creates the missing video clips of file textures, light gobo files and
    // binding-table descriptions; run by writers before writing. The clips
    // made are appended to created when given, so that a writer can take
    // them away again.
    void CreateMissingMediaClips(VykArray<VykObject*>* created = nullptr);

protected:
    VykDocument(VykManager* manager, const char* name);
    ~VykDocument() override;
    // Deletes every take record and frees the take array.
    void DestroyTakeInfos();

private:
    // A new document information of this document's own, kept out of the
    // manager's object list so that only the document destroys it.
    VykDocumentInfo* CreateOwnDocumentInfo();
    // Takes the information out of its manager's object list and from any
    // other document that held it.
    void TakeOwnership(VykDocumentInfo* info);
    // SwapOut (offload true) or SwapIn on every member.
    unsigned int SwapMembers(bool offload, VykStatus* status);

    VykArray<VykTakeInfo*> mTakeInfos;
    VykSwapStore* mOffloadPeripheral = nullptr;
    VykDocumentInfo* mDocumentInfo = nullptr;
    // Set while Compact walks the members, so that documents nested in a loop
    // are compacted once.
    bool mCompacting = false;
};
