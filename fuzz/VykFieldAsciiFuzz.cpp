// Feeds arbitrary text, behind an ASCII banner, through a memory file to the
// opening of an ASCII VYK file and to the ASCII level reader, and reads every
// field, value, array and nested block.
#include "vyksdk/fileio/vykfield/VykChainedFile.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/fileio/vykfield/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyk_field_ascii_fuzz {

constexpr char kBanner[] = "; VYK 7.7.0 project file\n";

void Walk(VykFieldIO& io, int depth)
{
    for (int32_t g = 0; g < io.GetFieldCount(); ++g) {
        const int32_t instances = io.GetFieldInstanceCount(io.GetFieldName(g));
        for (int32_t i = 0; i < instances; ++i) {
            if (!io.BeginReadFieldAt(g, i))
                break;
            int32_t count = 0;
            for (int32_t v = io.GetValueCount(); v > 0; --v) {
                io.ReadString();
                io.ReadRaw(&count);
                io.ReadDouble();
                io.ReadInt64();
                io.ReadDoubleArray(&count);
                io.ReadBoolArray(&count);
                io.ReadUInt64Array(&count);
                io.ReadIntArray(&count);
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
                instance->GetString(v, false);
                instance->GetRaw(v, false, nullptr);
                instance->GetFloatArray(v, false, list);
                instance->GetShortArray(v, false, list);
            }
            if (depth < 16 && instance->GetBlockOffset() != 0) {
                VykFieldList* child = list->OpenChildList(instance->GetBlockOffset());
                if (child->ParseBlock())
                    WalkList(child, depth + 1);
                list->CloseChildList();
            }
        }
    }
}

} // namespace vyk_field_ascii_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t bannerLength = sizeof(vyk_field_ascii_fuzz::kBanner) - 1;
    const size_t total = bannerLength + size;
    void* block = VykMalloc(total);
    std::memcpy(block, vyk_field_ascii_fuzz::kBanner, bannerLength);
    if (size > 0)
        std::memcpy(static_cast<char*>(block) + bannerLength, data, size);

    {
        VykStatus status;
        VykFieldIO io(false, &status);
        io.SetVersion7Mode(true);
        if (io.OpenMemory(block, total))
            vyk_field_ascii_fuzz::Walk(io, 0);
        io.Close();
    }

    // The level reader alone over the text, as a top level and as a nested one.
    for (int nested = 0; nested < 2; ++nested) {
        VykChainedFile file;
        if (!file.OpenMemory(block, total))
            break;
        VykFieldList list(&file, nested ? 1 : 0, false, false, 0);
        list.SetAsciiNested(nested != 0);
        if (list.ParseBlock())
            vyk_field_ascii_fuzz::WalkList(&list, 0);
        file.Close();
    }

    VykFree(block);
    return 0;
}
