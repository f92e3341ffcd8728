// Offers the built-in formats to the IO framework (VykBuiltInFormatHooks,
// found without any static initialiser): the list every new format registry
// starts with, and the VYK 5 reader and writer of documents nested in an open
// field file.
#include "vyksdk/fileio/VykBuiltInFormatHooks.h"
#include "vyksdk/fileio/VykExporter.h"
#include "vyksdk/fileio/VykImporter.h"
#include "vyksdk/fileio/registration/VykBuiltInFormats.h"
#include "vyksdk/fileio/vyk5/VykNativeReader5.h"
#include "vyksdk/fileio/vyk5/VykNativeWriter5.h"

namespace vyk_registration_hooks_detail {

bool ReadNestedOptions(VykImporter& importer, VykFieldIO* fieldIO)
{
    VykNativeReader5 reader(importer.GetManager(), &importer, -1, &importer.GetStatus());
    return reader.ReadOptionsFrom(fieldIO, true);
}

bool ReadNestedDocument(VykImporter& importer, VykDocument* document, VykFieldIO* fieldIO)
{
    VykNativeReader5 reader(importer.GetManager(), &importer, -1, &importer.GetStatus());
    return reader.ReadDocument(document, fieldIO);
}

bool WriteNestedDocument(VykExporter& exporter, VykDocument* document, VykFieldIO* fieldIO)
{
    VykNativeWriter5 writer(exporter.GetManager(), &exporter, -1, &exporter.GetStatus());
    return writer.WriteDocument(document, fieldIO);
}

constexpr VykBuiltInFormatHooks MakeHooks()
{
    VykBuiltInFormatHooks hooks;
    hooks.registerFormats = &VykRegisterBuiltInFormats;
    hooks.readNestedOptions = &ReadNestedOptions;
    hooks.readNestedDocument = &ReadNestedDocument;
    hooks.writeNestedDocument = &WriteNestedDocument;
    return hooks;
}

// Constant: the IO framework reads it through VykBuiltInFormatsHooks, also
// from a program's own static initialiser.
constinit const VykBuiltInFormatHooks kHooks = MakeHooks();

} // namespace vyk_registration_hooks_detail

extern "C" const VykBuiltInFormatHooks* VykBuiltInFormatsHooks() { return &vyk_registration_hooks_detail::kHooks; }

// The SDK's link names this symbol (CMakeLists.txt), so that a program linking
// the static SDK keeps this file, and with it the built-in formats.
extern "C" const int VykBuiltInFormatsLinked = 1;
