#include "vyksdk/fileio/VykBuiltInFormats.h"

#include "vyksdk/fileio/VykFormatRegistry.h"

#include <span>

namespace vyk_builtin_formats_detail {

// One plug-in the SDK carries itself; native marks the plug-in whose first
// entry becomes the registry's native reader or writer.
struct BuiltInReader
{
    VykReaderCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native;
};

struct BuiltInWriter
{
    VykWriterCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native;
};

// The registration order is the order of format indexes. The formats join
// these tables as their readers and writers are built.
constexpr std::span<const BuiltInReader> kReaders{};
constexpr std::span<const BuiltInWriter> kWriters{};

} // namespace vyk_builtin_formats_detail

void VykRegisterBuiltInFormats(VykFormatRegistry& registry)
{
    using namespace vyk_builtin_formats_detail;
    registry.SetNativeReaderFormat(-1);
    registry.SetNativeWriterFormat(-1);
    registry.SetBuiltInFlag(true);
    for (const BuiltInReader& reader : kReaders) {
        int first = -1;
        int count = 0;
        registry.RegisterReader(reader.create, reader.info, first, count, reader.fill, false);
        if (reader.native && first >= 0)
            registry.SetNativeReaderFormat(first);
    }
    for (const BuiltInWriter& writer : kWriters) {
        int first = -1;
        int count = 0;
        registry.RegisterWriter(writer.create, writer.info, first, count, writer.fill, false);
        if (writer.native && first >= 0)
            registry.SetNativeWriterFormat(first);
    }
    registry.SetBuiltInFlag(false);
}
