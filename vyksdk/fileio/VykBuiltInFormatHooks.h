// What the IO framework asks of the built-in formats above it: the list a new
// format registry starts with, and the reading and writing of a VYK 5
// document nested in an open field file (character poses). The registration
// level offers them through VykBuiltInFormatsHooks, found through a weak
// reference (no static initialiser involved); without them a registry starts
// empty and nested documents are refused.
#pragma once

class VykDocument;
class VykExporter;
class VykFieldIO;
class VykFormatRegistry;
class VykImporter;

struct VykBuiltInFormatHooks
{
    // Registers the built-in readers and writers (VykFormatRegistry's constructor).
    void (*registerFormats)(VykFormatRegistry& registry) = nullptr;
    // Reads the import options of the nested document at the field file's position.
    bool (*readNestedOptions)(VykImporter& importer, VykFieldIO* fieldIO) = nullptr;
    // Reads the nested document at the field file's position into document.
    bool (*readNestedDocument)(VykImporter& importer, VykDocument* document, VykFieldIO* fieldIO) = nullptr;
    // Writes document as a nested document at the field file's position.
    bool (*writeNestedDocument)(VykExporter& exporter, VykDocument* document, VykFieldIO* fieldIO) = nullptr;
};

// The hooks in force: those installed, else the registration level's, else
// all null.
const VykBuiltInFormatHooks& VykGetBuiltInFormatHooks();
// Replaces the hooks; called before any registry, importer or exporter exists.
void VykInstallBuiltInFormatHooks(const VykBuiltInFormatHooks& hooks);
