/*
 * Appends the swap data of objects to one temporary file and reads it back from a recorded
 * position. Each write goes to the end of the file behind a one-byte marker; older copies stay
 * there, re-marked as replaced, so the file grows until Reset or destruction. A record is found by
 * object address through mIndex, whose value is the record's place in mRecords, and the unique id
 * tells apart objects that shared an address. WriteObject and ReadObject open the stream on
 * demand, so no separate opening call is needed. The functions at the end manage the process-wide
 * instances.
 */
#include "vyksdk/kernel/VykSwapStore.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/kernel/VykObject.h"

#include <new>

namespace vyk_swap_store_detail {

constexpr unsigned char kCurrentMarker = 255;
constexpr unsigned char kReplacedMarker = 254;

VykTempFileSwapStore* gTempFileStore = nullptr;
VykNullSwapStore* gNullStore = nullptr;

} // namespace vyk_swap_store_detail

// ---- VykTempFileStream

VykTempFileStream::~VykTempFileStream()
{
    Release();
}

int VykTempFileStream::GetState()
{
    // An open file wins over mRemoved, which stays set when a new file is opened after a removal.
    if (mFile)
        return 1;
    return mRemoved ? 2 : 0;
}

bool VykTempFileStream::Open(void*)
{
    if (mFile)
        return true;
    // A file closed but not removed is not left behind.
    if (!mPath.IsEmpty())
        Release();
    const VykString folder = VykPathUtils::GetTempFolder();
    if (folder.IsEmpty())
        return false;
    char* path = nullptr;
    // The path arrives in a separate block, which is freed here once mPath holds the text.
    mFile = VykPlatformCreateTempFile(folder, "tolp", &path);
    mPath = path ? path : "";
    VykFree(path);
    return mFile != nullptr;
}

bool VykTempFileStream::Close()
{
    if (!mFile)
        return true;
    // fclose ends the stream even when it reports a failure, so the pointer is dropped either way
    // and must not be used again.
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    return closed;
}

bool VykTempFileStream::Release()
{
    // A failed close keeps mPath but has already cleared mFile, so the next Release gets past this
    // test and deletes the file.
    if (!Close())
        return false;
    if (!mPath.IsEmpty()) {
        VykFileUtils::Delete(mPath);
        mPath = "";
        mRemoved = true;
    }
    return true;
}

int VykTempFileStream::Write(const void* data, int size)
{
    if (!mFile || !data || size <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), mFile));
}

int VykTempFileStream::Read(void* buffer, int size)
{
    if (!mFile || !buffer || size <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), mFile));
}

void VykTempFileStream::Seek(const int64_t& offset, const int& origin)
{
    SeekChecked(offset, origin);
}

bool VykTempFileStream::SeekChecked(int64_t offset, int origin)
{
    if (!mFile)
        return false;
    int whence = SEEK_SET;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return false;
    }
    // long is 64-bit on the platforms we build for, so no position is cut.
    static_assert(sizeof(long) >= sizeof(int64_t), "64-bit file positions");
    return std::fseek(mFile, static_cast<long>(offset), whence) == 0;
}

int64_t VykTempFileStream::GetPosition()
{
    return mFile ? static_cast<int64_t>(std::ftell(mFile)) : -1;
}

void VykTempFileStream::SetPosition(int64_t position)
{
    // A failed seek goes unreported here; SeekChecked tells the caller.
    SeekChecked(position, 0);
}

void VykTempFileStream::FlushFile()
{
    if (mFile)
        std::fflush(mFile);
}

// ---- VykTempFileSwapStore

VykTempFileSwapStore::~VykTempFileSwapStore()
{
    mStream.Release();
    FreeRecords();
}

void VykTempFileSwapStore::FreeRecords()
{
    // Records are plain data from VykMalloc, so freeing the block is enough. The array and the
    // index are emptied together because the index values are places in the array.
    for (int i = 0; i < mRecords.GetCount(); ++i)
        VykFree(mRecords[i]);
    mRecords.Clear();
    mIndex.Clear();
}

bool VykTempFileSwapStore::Reset()
{
    mStream.Release();
    FreeRecords();
    return mStream.Open(nullptr);
}

VykTempFileSwapStore::Record* VykTempFileSwapStore::FindRecord(VykObject* object)
{
    VykPointerEntry* entry = mIndex.FindEntry(object);
    if (!entry)
        return nullptr;
    // The stored place stays right because records are only appended, and removed only all at
    // once.
    Record* record = mRecords[static_cast<int>(entry->value)];
    if (record->uniqueId != object->GetUniqueID()) {
        // The object that wrote this record is gone; its data is not this one's.
        RetireRecord(*record);
        record->uniqueId = object->GetUniqueID();
    }
    return record;
}

void VykTempFileSwapStore::RetireRecord(Record& record)
{
    // The position is forgotten before any file access, so the record counts as empty even if its
    // marker cannot be rewritten.
    const int64_t position = record.position;
    record.position = -1;
    if (position < 0 || !mStream.SeekChecked(position, 0))
        return;
    unsigned char marker = 0;
    // Only 254 and 255 are markers; any other byte is left untouched.
    if (mStream.Read(&marker, 1) != 1 || marker <= 253)
        return;
    marker = vyk_swap_store_detail::kReplacedMarker;
    // The read moved one byte on, so the seek returns to the marker. C also requires a
    // repositioning between a read and a write on the same stream.
    if (mStream.SeekChecked(position, 0))
        mStream.Write(&marker, 1);
}

bool VykTempFileSwapStore::WriteObject(VykObject* object)
{
    if (!object || !object->IsSwappedIn())
        return false;
    if (!mStream.Open(nullptr))
        return false;

    // Retiring moves the file position, so it must come before the seek to the end. From here on
    // the object's earlier data is unreadable, even if a later step fails.
    Record* record = FindRecord(object);
    if (record)
        RetireRecord(*record);
    if (!mStream.SeekChecked(0, 2))
        return false;

    // A new record stays out of both containers until its data is written, so a failed first write
    // leaves no entry behind.
    Record* created = nullptr;
    if (!record) {
        created = static_cast<Record*>(VykMalloc(sizeof(Record)));
        *created = Record{object, object->GetUniqueID(), -1};
        record = created;
    }

    // With 40 bytes of data, a first record has its marker at 0 and its data at 1 to 40. Writing
    // the object again turns byte 0 into 254 and puts the new marker at 41.
    const int64_t position = mStream.GetPosition();
    const unsigned char marker = vyk_swap_store_detail::kCurrentMarker;
    const bool markerWritten = position >= 0 && mStream.Write(&marker, 1) == 1;
    bool result = false;
    if (markerWritten) {
        // Set before the data is written, so that the failure branch below can find the marker and
        // retire it.
        record->position = position;
        result = object->WriteSwapData(&mStream);
    }

    if (result) {
        if (created) {
            mRecords.Add(created);
            mIndex.Add(object, mRecords.GetCount() - 1);
        }
    } else if (created) {
        VykFree(created);
    } else {
        // Half-written data must never be read back as the object's.
        RetireRecord(*record);
    }
    mStream.FlushFile();
    return result;
}

bool VykTempFileSwapStore::ReadObject(VykObject* object)
{
    if (!object || !mStream.Open(nullptr))
        return false;
    Record* record = FindRecord(object);
    if (!record || record->position < 0 || !mStream.SeekChecked(record->position, 0))
        return false;
    unsigned char marker = 0;
    bool result = false;
    // Reading the marker leaves the position on the first data byte, where ReadSwapData has to
    // start.
    if (mStream.Read(&marker, 1) == 1 && marker == vyk_swap_store_detail::kCurrentMarker)
        result = object->ReadSwapData(&mStream);
    mStream.FlushFile();
    return result;
}

// ---- Process-wide instances

void VykSwapStoreCreateDefaults()
{
    using namespace vyk_swap_store_detail;
    // An existing store is kept, with everything it holds.
    if (!gTempFileStore)
        gTempFileStore = new VykTempFileSwapStore();
    if (!gNullStore)
        gNullStore = new VykNullSwapStore();
}

void VykSwapStoreDestroyDefaults()
{
    using namespace vyk_swap_store_detail;
    delete gTempFileStore;
    gTempFileStore = nullptr;
    delete gNullStore;
    gNullStore = nullptr;
}

VykTempFileSwapStore* VykGetTempFileSwapStore()
{
    // Null before VykSwapStoreCreateDefaults and after VykSwapStoreDestroyDefaults.
    return vyk_swap_store_detail::gTempFileStore;
}

VykNullSwapStore* VykGetNullSwapStore()
{
    return vyk_swap_store_detail::gNullStore;
}
