// Feeds arbitrary bytes, through a memory file, to the opening of a VYK file
// (both record widths, and as the enciphered content of an encrypted file)
// and to the field-list reader, and reads every field,
// value and nested block as every type.
#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykCipherFile.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vyk_field_open_fuzz {

void Walk(VykFieldIO& io, int depth)
{
    for (int32_t g = 0; g < io.GetFieldCount(); ++g) {
        const int32_t instances = io.GetFieldInstanceCount(io.GetFieldName(g));
        for (int32_t i = 0; i < instances; ++i) {
            for (int kind = 0; kind < 4; ++kind) {
                if (!io.BeginReadFieldAt(g, i))
                    break;
                int32_t count = 0;
                for (int32_t v = io.GetValueCount(); v > 0; --v) {
                    switch (kind) {
                    case 0:
                        io.ReadString();
                        io.ReadRaw(&count);
                        break;
                    case 1:
                        io.ReadDouble();
                        io.ReadFloat();
                        break;
                    case 2:
                        io.ReadInt64();
                        io.ReadTime();
                        break;
                    default:
                        io.ReadDoubleArray(&count);
                        io.ReadBoolArray(&count);
                        io.ReadUInt16Array(&count);
                        io.ReadFloatArray(&count);
                        io.ReadUInt8Array(&count);
                        io.ReadUInt64Array(&count);
                        io.ReadIntArray(&count);
                        io.ReadChar();
                        break;
                    }
                }
            }
            if (depth < 16 && io.BeginReadFieldAt(g, i) && io.BeginReadBlock()) {
                Walk(io, depth + 1);
                io.EndReadBlock();
            }
        }
    }
}

void WalkList(VykFieldList* list, int depth)
{
    for (int32_t g = 0; g < list->GetFieldCount(); ++g) {
        VykFieldGroup* group = list->GetGroupAt(g);
        for (int32_t i = 0; i < group->GetInstanceCount(); ++i) {
            VykFieldInstance* instance = group->GetInstance(i);
            for (int32_t v = 0; v <= instance->GetValueCount(); ++v) {
                instance->GetString(v, list->IsBigEndian());
                instance->GetDouble(v, list->IsBigEndian());
                instance->GetInt64Array(v, list->IsBigEndian(), list);
                instance->GetShortArray(v, list->IsBigEndian(), list);
            }
            if (depth < 16 && instance->GetBlockOffset() != 0) {
                VykFieldList* child =
                    list->OpenChildList(instance->GetBlockOffset(), instance->GetValues()->GetBlockLimit());
                if (child->ParseBlock())
                    WalkList(child, depth + 1);
                list->CloseChildList();
            }
        }
    }
}

// The unenciphered start of an encrypted file (header, header extension,
// null record and key block), written once.
std::vector<uint8_t> gEncryptedPrefix;

const std::vector<uint8_t>& EncryptedPrefix()
{
    if (!gEncryptedPrefix.empty())
        return gEncryptedPrefix;
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    if (!io.CreateMemory(nullptr, 0, nullptr, true, true, nullptr))
        return gEncryptedPrefix;
    const int64_t start = io.GetCore()->file->GetStartOffset();
    void* block = nullptr;
    int64_t size = 0;
    io.Close(&block, &size);
    if (block && start <= size)
        gEncryptedPrefix.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + start);
    VykFree(block);
    return gEncryptedPrefix;
}

// Opens the bytes as the plain content of an encrypted file: they are
// enciphered under the prefix's key and put after it.
void OpenEncrypted(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& prefix = EncryptedPrefix();
    if (prefix.size() < VykCipherKeyBlock::kSize)
        return;
    const VykBlockCipher cipher(prefix.data() + prefix.size() - VykCipherKeyBlock::kSize +
                                VykCipherKeyBlock::kKeyOffset);
    const size_t blocks = (size + 15) / 16;
    const size_t total = prefix.size() + 16 * blocks;
    auto* file = static_cast<uint8_t*>(VykMalloc(total > 0 ? total : 1));
    std::memcpy(file, prefix.data(), prefix.size());
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t plain[16] = {};
        const size_t piece = size - 16 * b < 16 ? size - 16 * b : 16;
        std::memcpy(plain, data + 16 * b, piece);
        cipher.Encipher(plain, file + prefix.size() + 16 * b);
    }
    VykStatus status;
    VykFieldIO io(true, &status);
    io.SetVersion7Mode(true);
    if (io.OpenMemory(file, total))
        Walk(io, 0);
    io.Close();
    VykFree(file);
}

} // namespace vyk_field_open_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The memory file reads a block of the allocation hooks.
    void* block = VykMalloc(size > 0 ? size : 1);
    if (size > 0)
        std::memcpy(block, data, size);

    for (bool wide : {false, true}) {
        VykStatus status;
        VykFieldIO io(wide, &status);
        io.SetVersion7Mode(true);
        if (io.OpenMemory(block, size))
            vyk_field_open_fuzz::Walk(io, 0);
        io.Close();
    }

    vyk_field_open_fuzz::OpenEncrypted(data, size);

    // The field lists alone, over the bytes after a file header, in every
    // width and byte order.
    for (int variant = 0; variant < 4; ++variant) {
        VykChainedFile file;
        if (!file.OpenMemory(block, size))
            break;
        VykFieldList list(&file, 27, true, (variant & 1) != 0, variant >> 1);
        if (list.ParseBlock())
            vyk_field_open_fuzz::WalkList(&list, 0);
        file.Close();
    }

    VykFree(block);
    return 0;
}
