// The ASCII fuzz target's work on one input, shared with the benchmark and
// the test that replay its inputs: arbitrary text behind an ASCII banner is
// opened through a memory file as an ASCII VYK file and through the ASCII
// level reader alone, and every field, value, array and nested block is read.
#pragma once

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldList.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyk_field_ascii_walk {

inline constexpr char kBanner[] = "; VYK 7.7.0 project file\n";

inline void Walk(VykFieldIO& io, int depth)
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

inline void WalkList(VykFieldList* list, int depth)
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

// Opens and walks one input as the fuzz target does.
inline void OpenAndWalk(const uint8_t* data, size_t size)
{
    const size_t bannerLength = sizeof(kBanner) - 1;
    const size_t total = bannerLength + size;
    void* block = VykMalloc(total);
    std::memcpy(block, kBanner, bannerLength);
    if (size > 0)
        std::memcpy(static_cast<char*>(block) + bannerLength, data, size);

    {
        VykStatus status;
        VykFieldIO io(false, &status);
        io.SetVersion7Mode(true);
        if (io.OpenMemory(block, total))
            Walk(io, 0);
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
            WalkList(&list, 0);
        file.Close();
    }

    VykFree(block);
}

} // namespace vyk_field_ascii_walk
