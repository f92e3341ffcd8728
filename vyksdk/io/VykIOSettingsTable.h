// Option tables: the nodes a builder of the option tree adds, one row each in
// creation order, read by one routine. Used by the standard groups and by the
// formats' option fillers (each format's folder holds its own rows).
#pragma once

#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <span>

class VykIOSettings;

namespace vyk_io_settings_table {

using DT = VykStandardDataType;

enum class Kind : uint8_t { TopGroup, Group, Option };
// GlobalRate: the frame rate of the process-wide time mode when the row is added.
enum class DefaultKind : uint8_t { None, Bool, Int, Double, Text, Time, GlobalRate };
// Item lists that are not fixed texts: the seven language codes, the nine unit
// labels, and the VYK 7 then VYK 6 version identifiers, labels or texts.
enum class Items : uint8_t { None, Fixed, Languages, UnitLabels, Versions, VersionLabels, VersionTexts };

struct Default
{
    DefaultKind kind = DefaultKind::None;
    double number = 0.0;
    const char* text = nullptr;
};

inline constexpr Default kNone{};
constexpr Default Bool(bool value) { return {DefaultKind::Bool, value ? 1.0 : 0.0, nullptr}; }
constexpr Default Int(int value) { return {DefaultKind::Int, static_cast<double>(value), nullptr}; }
constexpr Default Number(double value) { return {DefaultKind::Double, value, nullptr}; }
constexpr Default Text(const char* value) { return {DefaultKind::Text, 0.0, value}; }
inline constexpr Default kTimeZero{DefaultKind::Time, 0.0, nullptr};
inline constexpr Default kGlobalRate{DefaultKind::GlobalRate, 0.0, nullptr};

// One node below the node at the parent path (the root for a top group). ui
// holds the letters y/n for shown, saved and enabled; flags are set after the
// node is added; fixedItems ends with null; limits gives minimum 0.0 and
// maximum 1.0.
struct Row
{
    const char* parent;
    const char* name;
    const char* label;
    DT type;
    Kind kind;
    Default value;
    const char* ui;
    uint32_t flags = 0;
    Items items = Items::None;
    const char* const* fixedItems = nullptr;
    bool limits = false;
};

// Adds the rows in order. A row whose parent does not exist is skipped, and
// with it the rows below it. Items are appended unless an equal one (ignoring
// case) is present. With a valid parent every row goes below it and the rows'
// parent paths are not read. Returns the number of rows added.
int AddRows(VykIOSettings* settings, std::span<const Row> rows, const VykProperty& parent = VykProperty());

// The groups below which the formats' option fillers add their own.
inline constexpr const char* kImportFileFormats = "Import|AdvOptGrp|FileFormat";
inline constexpr const char* kExportFileFormats = "Export|AdvOptGrp|FileFormat";

// A format's option filler: adds the rows; whether any was added.
bool FillRows(VykIOSettings* settings, std::span<const Row> rows);
// A filler that runs once per tree: nothing when its group exists.
bool FillRowsOnce(VykIOSettings* settings, const char* groupPath, std::span<const Row> rows);

} // namespace vyk_io_settings_table
