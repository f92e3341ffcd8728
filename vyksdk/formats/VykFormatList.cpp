#include "vyksdk/formats/VykFormatList.h"

#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/alembic/VykAlembicFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/formats/zip/VykZipFormat.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"

namespace vyk_format_list_detail {

// Which of a format's plug-ins a row registers.
enum class Part { All, Readers, Writers };

struct Row
{
    const VykFormatPlugins* format;
    Part part = Part::All;
};

// The registration order: each row's readers join the reader entries and its
// writers the writer entries, so a row's position makes its format indexes,
// which callers and stored files keep. A new format appends its row.
constexpr Row kFormats[] = {
    {&kVykNativeFormat},
    {&kVykDxfFormat},
    {&kVykObjFormat},
    {&kVyk3dsFormat, Part::Readers},
    {&kVykColladaFormat},
    {&kVykAlembicFormat},
    {&kVykMotionFormat},
    {&kVykZipFormat},
    // The 3DS writer joined after the other writers had their indexes.
    {&kVyk3dsFormat, Part::Writers},
};

void RegisterReaders(VykFormatRegistry& registry, const VykFormatPlugins& format)
{
    for (const VykReaderPlugin& reader : format.readers) {
        int first = -1;
        int count = 0;
        registry.RegisterReader(reader.create, reader.info, first, count, reader.fill, false);
        if (reader.native && first >= 0)
            registry.SetNativeReaderFormat(first);
        for (int i = 0; first >= 0 && i < count; ++i) {
            registry.SetReaderAnimationOption(first + i, reader.animationOption);
            registry.SetReaderCurrentTakeOption(first + i, reader.currentTakeOption);
        }
    }
}

void RegisterWriters(VykFormatRegistry& registry, const VykFormatPlugins& format)
{
    for (const VykWriterPlugin& writer : format.writers) {
        int first = -1;
        int count = 0;
        registry.RegisterWriter(writer.create, writer.info, first, count, writer.fill, false);
        if (writer.native && first >= 0)
            registry.SetNativeWriterFormat(first);
    }
}

} // namespace vyk_format_list_detail

VykFormatRegistry::VykFormatRegistry() : VykFormatRegistry(VykRegisterBuiltInFormats) {}

void VykRegisterBuiltInFormats(VykFormatRegistry& registry)
{
    using namespace vyk_format_list_detail;
    registry.SetNativeReaderFormat(-1);
    registry.SetNativeWriterFormat(-1);
    registry.SetBuiltInFlag(true);
    for (const Row& row : kFormats) {
        if (row.part != Part::Writers)
            RegisterReaders(registry, *row.format);
    }
    for (const Row& row : kFormats) {
        if (row.part != Part::Readers)
            RegisterWriters(registry, *row.format);
        if (row.format->nestedDocuments)
            registry.SetNestedDocumentFormat(row.format->nestedDocuments);
        if (row.format->motionFileOptions)
            registry.SetMotionFileOptions(row.format->motionFileOptions);
    }
    registry.SetBuiltInFlag(false);
}
