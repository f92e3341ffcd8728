// Feeds arbitrary bytes, through a memory file, to the opening of a VYK file
// (both record widths) and to the field-list reader, and reads every field,
// value and nested block as every type.
#include "vyksdk/fileio/vykfield/VykChainedFile.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/fileio/vykfield/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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
