// Swap stores move the bulk data of objects out of memory and back: an
// object's WriteSwapData and ReadSwapData decide what is moved. The temp-file
// store keeps the data in one temporary file, the null store keeps nothing.
// The first manager makes one process-wide instance of each, the last one
// destroys them.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/VykSet.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <cstdio>

class VykObject;

class VykSwapStore
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    virtual ~VykSwapStore() = default;
    // Drops everything stored and starts afresh; true when the store is usable.
    virtual bool Reset() = 0;
    // Stores the object's swap data; false when nothing readable was stored.
    virtual bool WriteObject(VykObject* object) = 0;
    // Gives the object back its latest stored data; false when there is none.
    virtual bool ReadObject(VykObject* object) = 0;
    // Two flag operations and two plain ones that no caller needs yet.
    virtual bool BeginBatch(bool flag) = 0;
    virtual bool EndBatch(bool flag) = 0;
    virtual void Flush() = 0;
    virtual void Compact() = 0;
};

// The read-write stream over the temp-file store's file. Its file is created
// without a name race (a unique name made and opened in one step) in the
// temporary folder, with the prefix "tolp"; positions are 64-bit.
class VykTempFileStream : public VykIOStream
{
public:
    VykTempFileStream() = default;
    ~VykTempFileStream() override;
    VykTempFileStream(const VykTempFileStream&) = delete;
    VykTempFileStream& operator=(const VykTempFileStream&) = delete;

    // 1 while open; 2 once the file was removed; else 0.
    int GetState() override;
    // Creates the file unless it is open already; true when it is open.
    bool Open(void* streamData) override;
    bool Close() override;
    // Closes and deletes the file; false when closing failed.
    bool Release() override;
    int Write(const void* data, int size) override;
    int Read(void* buffer, int size) override;
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    // Any origin other than 0, 1 or 2 does nothing.
    void Seek(const int64_t& offset, const int& origin) override;
    // -1 when no file is open or the position cannot be read.
    int64_t GetPosition() override;
    void SetPosition(int64_t position) override;
    int GetError() override { return 0; }
    void ClearError() override {}

    // The seek the store relies on: false when there is no file or it failed.
    bool SeekChecked(int64_t offset, int origin);
    void FlushFile();
    const char* GetPath() const { return mPath; }
    bool IsOpen() const { return mFile != nullptr; }

private:
    FILE* mFile = nullptr;
    bool mRemoved = false;
    VykString mPath;
};

class VykTempFileSwapStore : public VykSwapStore
{
public:
    VykTempFileSwapStore() = default;
    // Closes and removes the file and frees every record.
    ~VykTempFileSwapStore() override;
    VykTempFileSwapStore(const VykTempFileSwapStore&) = delete;
    VykTempFileSwapStore& operator=(const VykTempFileSwapStore&) = delete;

    // Removes the file, forgets every object and opens a new file; the result
    // of that opening.
    bool Reset() override;
    // Appends a record (marker 255, then the object's swap data) and marks the
    // object's previous record 254. A failed write leaves the object with no
    // readable record. False for a null object or one whose data is not in
    // memory.
    bool WriteObject(VykObject* object) override;
    // Reads the object's current record; false when it has none.
    bool ReadObject(VykObject* object) override;
    bool BeginBatch(bool flag) override { return flag; }
    bool EndBatch(bool flag) override { return BeginBatch(flag); }
    void Flush() override {}
    void Compact() override {}

    // The stream over the file, for inspection; the file exists while open.
    VykTempFileStream& GetStream() { return mStream; }
    // Number of objects the store holds a record for.
    int GetRecordCount() const { return mRecords.GetCount(); }

private:
    // One object's entry: its current record's position, -1 when it has none.
    // The unique id tells an object from a later one at the same address.
    struct Record {
        VykObject* object;
        uint64_t uniqueId;
        int64_t position;
    };

    // The object's record, or null; a record left by a destroyed object at the
    // same address is given to the new object with no readable data.
    Record* FindRecord(VykObject* object);
    // Turns the record's marker 255 into 254 and forgets its position.
    void RetireRecord(Record& record);
    void FreeRecords();

    VykTempFileStream mStream;
    VykArray<Record*> mRecords;
    VykPointerSet mIndex{20};
};

class VykNullSwapStore : public VykSwapStore
{
public:
    bool Reset() override { return true; }
    // Accepts every write and stores nothing.
    bool WriteObject(VykObject*) override { return true; }
    bool ReadObject(VykObject*) override { return false; }
    bool BeginBatch(bool flag) override { return flag; }
    bool EndBatch(bool) override { return false; }
    void Flush() override {}
    void Compact() override {}
};

// Makes each process-wide store that does not exist yet (temp-file store first).
void VykSwapStoreCreateDefaults();
// Destroys both (temp-file store first) and clears the pointers.
void VykSwapStoreDestroyDefaults();
VykTempFileSwapStore* VykGetTempFileSwapStore();
VykNullSwapStore* VykGetNullSwapStore();
