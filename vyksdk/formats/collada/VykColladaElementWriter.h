// The writing side of the COLLADA document helpers: number texts written
// in their shortest exact form and without the process locale, matrices in COLLADA's
// order, typed arrays, sources with their accessors, inputs and the effect
// value elements. Every element writer appends its element as the last child
// of the parent (texts are stored as text nodes, escaped when the document is
// saved) and returns it; those given an output write their element there.
#pragma once

#include "vyksdk/formats/collada/VykColladaWriterOutput.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector2.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykColor.h"

#include <libxml/tree.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class VykMatrix;

class VykColladaElementWriter
{
public:
    // ---- Texts
    // The shortest text of value that reads back as the same double ('.'
    // whatever the locale); NaN, INF and -INF for values that are not numbers.
    static void AppendDouble(std::string& text, double value);
    static void AppendInt(std::string& text, int64_t value);
    static std::string FormatDouble(double value);
    // The sixteen values column by column (COLLADA's row-major order of the
    // column-vector matrix), single blanks, one newline after the last.
    static std::string FormatMatrix(const VykDouble4x4& matrix);
    // The same values without the newline: a "float4x4" parameter value.
    static std::string FormatMatrixValue(const VykDouble4x4& matrix);

    // ---- Elements
    // A free element (placed by the caller).
    static xmlNodePtr NewElement(const char* name);
    // The last child of parent, with text when given (stored as a text node).
    static xmlNodePtr AddChild(xmlNodePtr parent, const char* name, std::string_view text = {});
    static void SetAttribute(xmlNodePtr element, const char* name, const char* value);
    static void SetAttribute(xmlNodePtr element, const char* name, const std::string& value)
    {
        SetAttribute(element, name, value.c_str());
    }
    static void SetAttribute(xmlNodePtr element, const char* name, const VykString& value)
    {
        SetAttribute(element, name, value.Buffer());
    }
    // Places the free element child of parent before parent's first element
    // child named one of before (as the last child without one): an
    // instance among a node's children in the order the schema gives them.
    static xmlNodePtr InsertBefore(xmlNodePtr parent, xmlNodePtr child, std::initializer_list<const char*> before);
    // A "technique" child with the profile.
    static xmlNodePtr AddTechnique(xmlNodePtr parent, const char* profile);
    static void SetIntAttribute(xmlNodePtr element, const char* name, int64_t value);
    // Whether some node below root (an element or a text; root is level 0)
    // lies more than limit levels deep, as a reader counts the nesting.
    static bool NestedDeeperThan(xmlNodePtr root, int limit);

    // ---- Arrays: "float_array", "Name_array", "int_array", "bool_array",
    // "IDREF_array" by type, else "array" with the type; then "id" and "count".
    static xmlNodePtr WriteArray(xmlNodePtr parent, const char* type, std::string_view text, const std::string& id,
                                 int64_t count);
    static xmlNodePtr WriteVector3Array(xmlNodePtr parent, const std::string& id, const std::vector<VykVector4>& values);
    static xmlNodePtr WriteVector2Array(xmlNodePtr parent, const std::string& id, const std::vector<VykVector2>& values);
    static xmlNodePtr WriteColorArray(xmlNodePtr parent, const std::string& id, const std::vector<VykColor>& values);
    // A newline before every sixteenth value, single blanks between the others.
    static xmlNodePtr WriteDoubleArray(xmlNodePtr parent, const std::string& id, const std::vector<double>& values);
    // A newline before the name that takes the running length past 70.
    static xmlNodePtr WriteNameArray(xmlNodePtr parent, const std::string& id, const std::vector<std::string>& values);

    // ---- Sources: the array "<id>-array" first, then the accessor.
    // Without parameter names one accessor of "float" values; with names one
    // accessor per name, stride the number of names.
    static xmlNodePtr WriteSource(xmlNodePtr parent, const std::string& id, const std::vector<std::string>& names,
                                  const std::vector<double>& values, bool techniqueCommon);
    // "id" only when id is not empty.
    static xmlNodePtr WriteVector3Source(xmlNodePtr parent, const std::string& id, const std::vector<VykVector4>& values);
    static void WriteVector3Source(VykColladaWriterOutput& out, const std::string& id,
                                   const std::vector<VykVector4>& values);
    static void WriteVector2Source(VykColladaWriterOutput& out, const std::string& id,
                                   const std::vector<VykVector2>& values);
    static void WriteColorSource(VykColladaWriterOutput& out, const std::string& id, const std::vector<VykColor>& values);
    // Each matrix transposed (column by column), 16 values per matrix.
    static xmlNodePtr WriteAffineMatrixSource(xmlNodePtr parent, const std::string& id,
                                              const std::vector<VykAffineMatrix>& values);
    // Each matrix row by row as stored.
    static xmlNodePtr WriteMatrixSource(xmlNodePtr parent, const std::string& id, const std::vector<VykMatrix>& values);
    static xmlNodePtr WriteNameSource(xmlNodePtr parent, const std::string& id, const std::vector<std::string>& names,
                                      const char* parameterType, bool techniqueCommon);
    // "stride" only when not 1; the param's "name" only when not empty.
    static xmlNodePtr WriteAccessor(xmlNodePtr parent, const std::string& source, int64_t count, int stride,
                                    const char* parameterName, const char* parameterType);
    // "offset" and "set" only when not -1, "source" only with a source id.
    static xmlNodePtr WriteInput(xmlNodePtr parent, const char* semantic, const std::string& sourceId, int offset,
                                 int set);
    static void WriteInput(VykColladaWriterOutput& out, const char* semantic, const std::string& sourceId, int offset,
                           int set);

    // An element holding text (plain: numbers and names, see the output),
    // with its sid when given.
    static void AddText(VykColladaWriterOutput& out, const char* name, std::string_view text, const char* sid = nullptr,
                        bool plain = true);
    // Opens a "technique" element with the profile.
    static void OpenTechnique(VykColladaWriterOutput& out, const char* profile);

    // An accessor under a new "technique_common" of source, one "param" per
    // name (without "name" for an empty one).
    static void WriteParamAccessor(VykColladaWriterOutput& out, const std::string& arrayId, int64_t count, int stride,
                                   std::initializer_list<const char*> names, const char* type);

    // ---- Effect values: name holding "color" (r  g b 1) or "float", sid name.
    static xmlNodePtr WriteColorValue(xmlNodePtr parent, const char* name, double red, double green, double blue);
    static xmlNodePtr WriteFloatValue(xmlNodePtr parent, const char* name, double value);
};
