// Lets a caller take over the media files embedded in VYK files: the field IO
// asks the read callback for every embedded file it meets while reading and
// the write callback for every media file it embeds while writing.
#pragma once

#include "vyksdk/iocore/base/VykCallback.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstddef>

// Answers of both callbacks.
enum VykEmbeddedFileAnswer : int {
    eVykEmbeddedFileStop = 0,     // the media file is skipped
    eVykEmbeddedFileDefault = 1,  // the SDK extracts it, or reads it from disk
    eVykEmbeddedFileHandled = 2,  // the callback consumed or supplied the bytes
};

// Receives the bytes of an embedded file.
using VykEmbeddedReadFunc = int (*)(void* userData, VykClassId classId, const char* fileName, const void* buffer,
                                    size_t size);
// Supplies the bytes of a file to embed through buffer and size.
using VykEmbeddedWriteFunc = int (*)(void* userData, VykClassId classId, const char* fileName, void** buffer,
                                     size_t* size);

class VykEmbeddedFileCallback : public VykCallback
{
    VYK_OBJECT_DECLARE(VykEmbeddedFileCallback, VykCallback)

    // Copies the tables, the class id and both slot indexes.
    VykObject& Copy(const VykObject& other) override;

    // The slot's index, or -1 for a null function or one that already holds
    // another slot (that slot then stays unset). A second call replaces the
    // function and user data of the slot.
    int SetReadCallback(VykEmbeddedReadFunc function, void* userData);
    int SetWriteCallback(VykEmbeddedWriteFunc function, void* userData);

    // The slot's answer; 0 when the slot is unset.
    int CallReadCallback(const char* fileName, const void* buffer, size_t size) const;
    int CallWriteCallback(const char* fileName, void** buffer, size_t* size) const;

    int GetReadSlot() const { return mReadSlot; }
    int GetWriteSlot() const { return mWriteSlot; }

protected:
    VykEmbeddedFileCallback(VykManager* manager, const char* name);
    ~VykEmbeddedFileCallback() override;

private:
    int SetSlot(int& slot, VykCallbackFunction function, void* userData);

    int mReadSlot = -1;
    int mWriteSlot = -1;
};
