/*
 * Finds or adds keyframer chunks in a chunk tree and reads a node's parent name. New chunks go
 * through NewChildChunk3ds, which places them by tag and returns null once an error is pending, so
 * its callers check the result before using it.
 */
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsNodeChunks.h"

#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunk.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkData.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsChunkRecords.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsError.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMemory.h"

#include <cstring>

void GetKeyframerSection3ds(Tk3dsChunk* root, Tk3dsChunk** section)
{
    if (!root || !section) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    *section = nullptr;
    Tk3dsChunk* found = nullptr;
    // Searches the root's direct children only; a KFDATA nested deeper is not found and a new one
    // is added.
    FindSibling3ds(root->children, Tk3dsChunkTag::KFDATA, &found);
    if (!found)
        found = NewChildChunk3ds(Tk3dsChunkTag::KFDATA, root);
    // After an error the section stays null, even if a chunk was found.
    if (!ErrorPending3ds())
        *section = found;
}

Tk3dsChunk* NewChildChunk3ds(Tk3dsChunkTag tag, Tk3dsChunk* parent)
{
    if (ErrorPending3ds())
        return nullptr;
    Tk3dsChunk* chunk = nullptr;
    NewTaggedChunk3ds(&chunk, tag);
    InsertChildInOrder3ds(parent, chunk);
    return ErrorPending3ds() ? nullptr : chunk;
}

void AddParentName3ds(Tk3dsChunk* chunk, const char* name)
{
    if (!name || ErrorPending3ds())
        return;
    Tk3dsChunk* parentName = NewChildChunk3ds(Tk3dsChunkTag::PARENT_NAME, chunk);
    if (auto* data = parentName ? static_cast<Tk3dsNameData*>(NewChunkData3ds(parentName)) : nullptr)
        data->name = DupString3ds(name);
}

void GetParentName3ds(Tk3dsChunk* header, char* buffer, uint32_t size)
{
    if (!header || !buffer || size == 0) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    buffer[0] = '\0';
    Tk3dsChunk* parentName = nullptr;
    FindChunkDeep3ds(header, Tk3dsChunkTag::PARENT_NAME, &parentName);
    const auto* data = parentName ? static_cast<const Tk3dsNameData*>(parentName->data) : nullptr;
    if (!data || !data->name || !data->name[0])
        return;
    const size_t length = std::strlen(data->name);
    // One byte is kept for the terminator: with size 8, a 12-character name leaves 7 characters
    // and then raises the error.
    const size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, data->name, kept);
    buffer[kept] = '\0';
    if (length > size)
        RaiseError3ds(kTk3dsErrInvalidData);
}
