/*
 * Each operation is passed down a chain of file layers until the innermost one, which holds the
 * backend, carries it out. The open calls replace that backend and create it as a plain, buffered
 * or memory file, while Attach borrows one from the caller. Each layer keeps its own chain mode,
 * set on the way back up from the result beneath. State queries skip the layers and go straight to
 * the innermost backend. Without a backend, reads and writes give 0 and seeks give false.
 */
#include "vyksdk/iocore/field/VykChainedFile.h"

#include "vyksdk/iocore/field/VykBufferedFile.h"
#include "vyksdk/iocore/field/VykMemoryFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykNumberText.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace vyk_chained_file_detail {

// Backends are made in blocks of the allocation hooks and destroyed through
// their virtual destructor.
template <typename T>
T* NewBackend()
{
    void* block = VykMalloc(sizeof(T));
    // The global placement form is spelled out because a class operator new, such as the one
    // VykBufferedFile declares, would hide it.
    return ::new (block) T();
}

void DestroyBackend(VykFile* file)
{
    if (!file)
        return;
    file->~VykFile();
    // The pointer is freed as passed, so the VykFile base of a backend must sit at the start of
    // its block.
    VykFree(file);
}

int32_t ModeOfFile(int32_t fileMode)
{
    switch (fileMode) {
    case VykFile::kModeRead:
        return VykChainedFile::kChainReading;
    case VykFile::kModeWrite:
    case VykFile::kModeWriteRead:
    case VykFile::kModeAppend:
        return VykChainedFile::kChainWriting;
    default:
        return VykChainedFile::kChainClosed;
    }
}

// The smallest buffer of a file opened from a path.
constexpr int64_t kMinimumBuffer = 262144;

} // namespace vyk_chained_file_detail

VykChainedFile::VykChainedFile(int64_t startOffset, VykChainedFile* inner, int32_t mode, bool ownsInner)
    : mStartOffset(startOffset), mInner(inner), mMode(mode), mOwnsInner(ownsInner)
{
}

// The inner layer goes first, and only when owned; otherwise its owner must still destroy it.
VykChainedFile::~VykChainedFile()
{
    if (mOwnsInner)
        delete mInner;
    mInner = nullptr;
    DropBackend();
}

void* VykChainedFile::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykChainedFile::operator delete(void* block)
{
    VykFree(block);
}

// Also resets ownership to true, so a backend made next is owned by default. Attach therefore has
// to clear the flag after this call, not before.
void VykChainedFile::DropBackend()
{
    if (mOwnsBackend)
        vyk_chained_file_detail::DestroyBackend(mBackend);
    mBackend = nullptr;
    mBufferedBackend = nullptr;
    mBackendInMemory = false;
    mOwnsBackend = true;
}

// Returns this object itself when there is no inner layer, so the result is never null. A chain
// that looped back on itself would never end here.
const VykChainedFile* VykChainedFile::Innermost() const
{
    const VykChainedFile* layer = this;
    while (layer->mInner)
        layer = layer->mInner;
    return layer;
}

bool VykChainedFile::OpenStream(VykIOStream* stream, void* streamData, const char* modeText)
{
    bool opened = false;
    if (mInner) {
        opened = mInner->OpenStream(stream, streamData, modeText);
    } else {
        DropBackend();
        // A null stream creates no backend, so opened stays false and the chain ends up closed.
        if (stream) {
            mBackend = vyk_chained_file_detail::NewBackend<VykFile>();
            opened = mBackend->OpenStream(stream, streamData);
            if (opened)
                mBackend->Seek(0, 0);
        }
    }
    if (!opened) {
        mMode = kChainClosed;
        return false;
    }
    // Any 'r' decides for reading, so "r+b" reads while "w+b" writes to a stream. A null mode text
    // also counts as writing.
    mMode = modeText && std::strchr(modeText, 'r') ? kChainReading : kChainWritingStream;
    return true;
}

bool VykChainedFile::Open(const char* path, int mode, bool binary, uint32_t cacheKB)
{
    bool opened = false;
    if (mInner) {
        opened = mInner->Open(path, mode, binary, cacheKB);
    } else {
        DropBackend();
        if (cacheKB != 0) {
            VykBufferedFile* buffered = vyk_chained_file_detail::NewBackend<VykBufferedFile>();
            // Widened before multiplying so that a large cacheKB cannot wrap at 32 bits. A cacheKB
            // of 32 gives 32768, still a small capacity; 33 gives 33792, which the buffered file
            // turns into 33554432.
            buffered->SetCapacity(static_cast<int64_t>(cacheKB) * 1024);
            // Records are read in file order with short skips between them,
            // and written with a return to each header once its end is known:
            // a buffer of this size serves most of them without a seek.
            buffered->SetMinimumBuffer(vyk_chained_file_detail::kMinimumBuffer);
            mBackend = buffered;
            mBufferedBackend = buffered;
        } else {
            mBackend = vyk_chained_file_detail::NewBackend<VykFile>();
        }
        // Capacity and minimum buffer must be set by now, since the buffered file applies them
        // when it opens.
        opened = mBackend->Open(path, mode, binary);
    }
    if (!opened) {
        mMode = kChainClosed;
        return false;
    }
    mMode = mode == VykFile::kModeRead ? kChainReading : kChainWriting;
    return true;
}

bool VykChainedFile::OpenMemory(void* data, uint64_t size)
{
    bool opened = false;
    if (mInner) {
        opened = mInner->OpenMemory(data, size);
    } else {
        DropBackend();
        VykGrowableMemoryFile* memory = vyk_chained_file_detail::NewBackend<VykGrowableMemoryFile>();
        mBackend = memory;
        // Set before the open is tried, so GetError and ClearError leave the memory file alone
        // even when opening fails.
        mBackendInMemory = true;
        opened = memory->OpenBuffer(data, size);
    }
    mMode = opened ? kChainReading : kChainClosed;
    return opened;
}

bool VykChainedFile::Attach(VykFile* file)
{
    if (!file)
        return false;
    if (mInner) {
        // The result can be ignored: file is not null here, the only case in which Attach fails.
        mInner->Attach(file);
        mMode = mInner->mMode;
        return true;
    }
    DropBackend();
    // mBufferedBackend stays null even if the attached file is a buffered one, so OverwritePending
    // answers false for it.
    mBackend = file;
    mBackendInMemory = dynamic_cast<const VykMemoryFile*>(file) || dynamic_cast<const VykGrowableMemoryFile*>(file);
    mOwnsBackend = false;
    mMode = vyk_chained_file_detail::ModeOfFile(file->GetFileMode());
    return true;
}

// The backend object is kept, only closed, until the next open, Attach or destruction. An attached
// file is closed too, although it is not owned. With nothing beneath, the result is true.
bool VykChainedFile::Close()
{
    bool closed = true;
    if (mInner)
        closed = mInner->Close();
    else if (mBackend)
        closed = mBackend->Close();
    mMode = kChainClosed;
    return closed;
}

bool VykChainedFile::Seek(int64_t offset, int origin)
{
    // The call is virtual, so a layer that changes the bytes, such as VykCipherFile, applies its
    // own positioning on the way down.
    if (mInner)
        return mInner->Seek(offset, origin);
    return mBackend ? mBackend->Seek(offset, origin) : false;
}

int64_t VykChainedFile::Tell()
{
    if (mInner)
        return mInner->Tell();
    return mBackend ? mBackend->Tell() : 0;
}

size_t VykChainedFile::Read(void* buffer, size_t size)
{
    if (mInner)
        return mInner->Read(buffer, size);
    return mBackend ? mBackend->Read(buffer, size) : 0;
}

char* VykChainedFile::ReadString(char* buffer, size_t count, bool word)
{
    if (mInner)
        return mInner->ReadString(buffer, count, word);
    return mBackend ? mBackend->ReadString(buffer, count, word) : nullptr;
}

size_t VykChainedFile::Write(const void* data, size_t size)
{
    if (mInner)
        return mInner->Write(data, size);
    return mBackend ? mBackend->Write(data, size) : 0;
}

bool VykChainedFile::OverwritePending(int64_t offset, const void* data, size_t size)
{
    return !mInner && mBufferedBackend && mBackend == mBufferedBackend &&
           mBufferedBackend->OverwritePending(offset, data, size);
}

// Variable arguments cannot be handed on to another Print, so the text is formatted here and goes
// down as plain bytes. It goes to the Write beneath, not to this object's own, so a layer that
// transforms data must override Print, as VykCipherFile does.
bool VykChainedFile::Print(const char* format, ...)
{
    if (!IsOpen())
        return false;
    va_list args;
    va_start(args, format);
    const VykFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid())
        return false;
    size_t written = 0;
    if (mInner)
        written = mInner->Write(text.GetText(), text.GetLength());
    else if (mBackend)
        written = mBackend->Write(text.GetText(), text.GetLength());
    // An empty text succeeds, as 0 bytes written equals its length of 0.
    return written == text.GetLength();
}

bool VykChainedFile::Truncate(int64_t size)
{
    if (mInner)
        return mInner->Truncate(size);
    return mBackend ? mBackend->Truncate(size) : false;
}

bool VykChainedFile::EndOfFile()
{
    if (mInner)
        return mInner->EndOfFile();
    return mBackend ? mBackend->EndOfFile() : false;
}

int64_t VykChainedFile::GetSize()
{
    if (mInner)
        return mInner->GetSize();
    return mBackend ? mBackend->GetSize() : 0;
}

void VykChainedFile::GetMemoryBuffer(void** buffer, int64_t* size)
{
    // Down to the bottom of the chain: a memory block left unclaimed under a
    // layer would be lost to its opener.
    if (mInner) {
        mInner->GetMemoryBuffer(buffer, size);
        return;
    }
    if (mBackend)
        mBackend->GetMemoryBuffer(buffer, size);
}

// Asks the innermost backend rather than mMode, which only records what this layer was last told.
bool VykChainedFile::IsOpen() const
{
    const VykFile* backend = Innermost()->mBackend;
    return backend && backend->IsOpen();
}

const VykString& VykChainedFile::GetFilePathName() const
{
    const VykFile* backend = Innermost()->mBackend;
    // mNoPath is a member so that the returned reference stays valid as long as this object.
    return backend ? backend->GetFilePathName() : mNoPath;
}

int32_t VykChainedFile::GetFileMode() const
{
    const VykFile* backend = Innermost()->mBackend;
    return backend ? backend->GetFileMode() : 0;
}

int VykChainedFile::GetError() const
{
    const VykChainedFile* innermost = Innermost();
    const VykFile* backend = innermost->mBackend;
    // Memory files have no run-time file behind them to ask.
    if (!backend || innermost->mBackendInMemory)
        return 0;
    return backend->GetError();
}

void VykChainedFile::ClearError()
{
    const VykChainedFile* innermost = Innermost();
    VykFile* backend = innermost->mBackend;
    if (!backend || innermost->mBackendInMemory)
        return;
    backend->ClearError();
}

VykFormattedText::VykFormattedText(const char* format, va_list args)
{
    mLocal[0] = '\0';
    if (!format)
        return;
    va_list again;
    // The first formatting pass uses up args, so a second pass needs its own copy, ended on both
    // paths below.
    va_copy(again, args);
    const int length = VykFormatTextV(mLocal, sizeof(mLocal), format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    mLength = static_cast<size_t>(length);
    // Strictly less, to leave room for the terminator: 16383 characters stay in mLocal, while
    // 16384 go to a heap block of 16385 bytes.
    if (mLength < sizeof(mLocal)) {
        mText = mLocal;
    } else {
        mHeap = static_cast<char*>(VykMalloc(mLength + 1));
        VykFormatTextV(mHeap, mLength + 1, format, again);
        mText = mHeap;
    }
    va_end(again);
}

VykFormattedText::~VykFormattedText()
{
    VykFree(mHeap);
}
