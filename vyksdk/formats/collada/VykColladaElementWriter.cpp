/*
 * Turns numbers, names and matrices into COLLADA text and puts that text into elements. A source
 * is built inside out: the values become one string, the string fills an array element whose id is
 * the source id plus "-array", and an accessor then points back to that id with "#". Elements are
 * written either straight into a libxml2 tree or through a VykColladaWriterOutput, where the calls
 * must run open, attributes, text, close. A tree output joins the two ways, so one body can serve
 * both. The methods keep no state between calls, and a null parent passes down the tree methods as
 * a null result.
 */
#include "vyksdk/formats/collada/VykColladaElementWriter.h"

#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"

#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykShortestNumber.h"

#include <libxml/parserInternals.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace vyk_collada_element_writer_detail {

// libxml2 takes its strings as unsigned bytes; the cast changes only the pointer type, so the text
// must already be UTF-8.
const xmlChar* Xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Sized for the usual case ("-0.123456789" and a separator); grows by doubling.
constexpr size_t kCharsPerNumber = 13;

// The values of a matrix in the order the text takes: column by column when
// transposed, else row by row.
template <typename Matrix>
void AppendMatrixValues(std::vector<double>& out, const Matrix& matrix, bool transposed)
{
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b)
            out.push_back(transposed ? matrix[b][a] : matrix[a][b]);
    }
}

// The name of the array element of a type.
const char* ArrayElement(const char* type)
{
    struct Kind
    {
        const char* type;
        const char* element;
    };
    static constexpr Kind kKinds[] = {{"float", "float_array"}, {"name", "Name_array"}, {"int", "int_array"},
                                      {"bool", "bool_array"},   {"IDREF", "IDREF_array"}};
    for (const Kind& kind : kKinds) {
        if (std::strcmp(kind.type, type) == 0)
            return kind.element;
    }
    return "array";
}

// The text of an array of values of width numbers each: a newline first,
// single blanks between the numbers of a value, a newline after each value.
template <typename Value>
std::string ValuesText(const std::vector<Value>& values, int width)
{
    std::string text(1, '\n');
    text.reserve(values.size() * static_cast<size_t>(width) * kCharsPerNumber + 2);
    for (const Value& value : values) {
        for (int i = 0; i < width; ++i) {
            VykColladaElementWriter::AppendDouble(text, value[i]);
            text += i < width - 1 ? ' ' : '\n';
        }
    }
    return text;
}

// A "float_array" of number texts. They hold only digits, signs, points,
// letters of NaN and INF, blanks and newlines, which need no escaping.
void WriteNumberArray(VykColladaWriterOutput& out, std::string_view text, const std::string& id, int64_t count)
{
    out.Open("float_array");
    out.Attribute("id", id.c_str());
    out.IntAttribute("count", count);
    out.Text(text, true);
    out.Close();
}

xmlNodePtr WriteNumberArray(xmlNodePtr parent, std::string_view text, const std::string& id, int64_t count)
{
    if (!parent)
        return nullptr;
    // The tree output is made only after the null check, and the array is the last element closed
    // on it, so LastClosed gives the array itself.
    VykColladaWriterTreeOutput out(parent);
    WriteNumberArray(out, text, id, count);
    return out.LastClosed();
}

// A source of the values, width numbers each, with its accessor.
template <typename Value>
void WriteValuesSource(VykColladaWriterOutput& out, const std::string& id, const std::vector<Value>& values, int width,
                       std::initializer_list<const char*> names, const char* type, bool idAlways)
{
    out.Open("source");
    if (idAlways || !id.empty())
        out.Attribute("id", id.c_str());
    // With an empty id the array is still named, as "-array", and the accessor refers to that same
    // name.
    const std::string arrayId = id + "-array";
    WriteNumberArray(out, ValuesText(values, width), arrayId, static_cast<int64_t>(values.size()) * width);
    VykColladaElementWriter::WriteParamAccessor(out, arrayId, static_cast<int64_t>(values.size()), width, names, type);
    out.Close();
}

// The source written by write under parent; null without a parent.
template <typename Write>
xmlNodePtr InTree(xmlNodePtr parent, Write write)
{
    if (!parent)
        return nullptr;
    VykColladaWriterTreeOutput out(parent);
    write(out);
    return out.LastClosed();
}

} // namespace vyk_collada_element_writer_detail

// Appends without clearing text, so callers can build a whole array in one string. The number
// arrays, matrices, colors and single floats of this class all get their digits here, which keeps
// their form the same.
void VykColladaElementWriter::AppendDouble(std::string& text, double value)
{
    // A scene read from a damaged file may hold values that are not numbers:
    // they are written in the schema's own forms, not the C library's.
    if (std::isnan(value)) {
        text += "NaN";
        return;
    }
    if (std::isinf(value)) {
        text += value < 0 ? "-INF" : "INF";
        return;
    }
    VykAppendShortestDouble(text, value);
}

void VykColladaElementWriter::AppendInt(std::string& text, int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. to_chars writes no terminating zero, hence the append up to result.ptr.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    text.append(buffer, result.ptr);
}

std::string VykColladaElementWriter::FormatDouble(double value)
{
    std::string text;
    AppendDouble(text, value);
    return text;
}

std::string VykColladaElementWriter::FormatMatrixValue(const VykDouble4x4& matrix)
{
    std::string text;
    text.reserve(16 * vyk_collada_element_writer_detail::kCharsPerNumber);
    // The column is the outer loop, so a translation kept in matrix[3][0..2] lands at the 4th, 8th
    // and 12th place of the text. The blank goes before each number but the first, which leaves
    // none at the end.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (column || row)
                text += ' ';
            AppendDouble(text, matrix[row][column]);
        }
    }
    return text;
}

std::string VykColladaElementWriter::FormatMatrix(const VykDouble4x4& matrix)
{
    return FormatMatrixValue(matrix) + '\n';
}

xmlNodePtr VykColladaElementWriter::NewElement(const char* name)
{
    // Without a parent there is no namespace to inherit, and the node belongs to the caller until
    // it is linked into a tree.
    return xmlNewNode(nullptr, vyk_collada_element_writer_detail::Xml(name));
}

xmlNodePtr VykColladaElementWriter::InsertBefore(xmlNodePtr parent, xmlNodePtr child,
                                                 std::initializer_list<const char*> before)
{
    // On a null result child has not been linked anywhere and still belongs to the caller.
    if (!parent || !child)
        return nullptr;
    // The children are walked in document order and each is tested against the whole list, so the
    // earliest matching child wins, whatever the order of the names in before. Texts and comments
    // between the elements are skipped.
    for (xmlNodePtr next = parent->children; next; next = next->next) {
        if (next->type != XML_ELEMENT_NODE)
            continue;
        for (const char* name : before) {
            if (xmlStrcmp(next->name, reinterpret_cast<const xmlChar*>(name)) == 0)
                return xmlAddPrevSibling(next, child);
        }
    }
    // Reached when no child matches, which includes a parent without children.
    return xmlAddChild(parent, child);
}

xmlNodePtr VykColladaElementWriter::AddChild(xmlNodePtr parent, const char* name, std::string_view text)
{
    using vyk_collada_element_writer_detail::Xml;
    if (!parent)
        return nullptr;
    // The null namespace makes the child take over that of its parent. The content is left null
    // because xmlNewChild would read entity references in it, so a bare "&" in a name would not
    // survive as plain text.
    xmlNodePtr child = xmlNewChild(parent, nullptr, Xml(name), nullptr);
    if (child && !text.empty()) {
        // A text node keeps the bytes as they are; the save escapes them.
        xmlNodePtr node = xmlNewTextLen(reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
        if (node)
            xmlAddChild(child, node);
    }
    return child;
}

void VykColladaElementWriter::SetAttribute(xmlNodePtr element, const char* name, const char* value)
{
    using vyk_collada_element_writer_detail::Xml;
    // A null value becomes an empty attribute, and a null element is ignored, so the result of a
    // failed AddChild can be passed straight in. xmlNewProp does not look for an attribute of the
    // same name: set each name once per element.
    if (element)
        xmlNewProp(element, Xml(name), Xml(value ? value : ""));
}

xmlNodePtr VykColladaElementWriter::AddTechnique(xmlNodePtr parent, const char* profile)
{
    // With a null parent technique is null too, and the attribute call then does nothing.
    xmlNodePtr technique = AddChild(parent, "technique");
    SetAttribute(technique, "profile", profile);
    return technique;
}

void VykColladaElementWriter::AddText(VykColladaWriterOutput& out, const char* name, std::string_view text,
                                      const char* sid, bool plain)
{
    // The sid has to come between opening the element and writing its text, while the start tag
    // can still take attributes.
    out.Open(name);
    if (sid)
        out.Attribute("sid", sid);
    out.Text(text, plain);
    out.Close();
}

void VykColladaElementWriter::OpenTechnique(VykColladaWriterOutput& out, const char* profile)
{
    // The element stays open so that the caller can write its content; the caller must close it.
    out.Open("technique");
    out.Attribute("profile", profile);
}

bool VykColladaElementWriter::NestedDeeperThan(xmlNodePtr root, int limit)
{
    // Walked without recursion: the tree may nest deeply.
    int depth = 0;
    // Visits nodes in document order, keeping depth equal to the level of at. For a root holding
    // one element that holds a text, the text is at level 2: a limit of 1 gives true, a limit of 2
    // gives false. A null root gives false.
    for (xmlNodePtr at = root; at;) {
        if (depth > limit)
            return true;
        if (at->children) {
            at = at->children;
            ++depth;
            continue;
        }
        // At a leaf, climb until a node has a next sibling, taking one level off per parent. The
        // sibling found is on the same level as the node climbed to, so depth needs no further
        // change.
        while (at && at != root && !at->next) {
            at = at->parent;
            --depth;
        }
        // Being back at root ends the walk; its own siblings lie outside the subtree and must not
        // be followed.
        at = at && at != root ? at->next : nullptr;
    }
    return false;
}

void VykColladaElementWriter::SetIntAttribute(xmlNodePtr element, const char* name, int64_t value)
{
    std::string text;
    AppendInt(text, value);
    SetAttribute(element, name, text.c_str());
}

xmlNodePtr VykColladaElementWriter::WriteArray(xmlNodePtr parent, const char* type, std::string_view text,
                                               const std::string& id, int64_t count)
{
    // The type attribute is added only for the general "array", since the other element names
    // already tell the type. type is compared as a string and must not be null.
    const char* name = vyk_collada_element_writer_detail::ArrayElement(type);
    xmlNodePtr array = AddChild(parent, name, text);
    if (std::strcmp(name, "array") == 0)
        SetAttribute(array, "type", type);
    SetAttribute(array, "id", id);
    SetIntAttribute(array, "count", count);
    return array;
}

xmlNodePtr VykColladaElementWriter::WriteVector3Array(xmlNodePtr parent, const std::string& id,
                                                      const std::vector<VykVector4>& values)
{
    using namespace vyk_collada_element_writer_detail;
    // The count is in numbers, so 4 vectors give 12; the fourth component of each vector is not
    // written.
    return WriteNumberArray(parent, ValuesText(values, 3), id, static_cast<int64_t>(values.size()) * 3);
}

xmlNodePtr VykColladaElementWriter::WriteVector2Array(xmlNodePtr parent, const std::string& id,
                                                      const std::vector<VykVector2>& values)
{
    using namespace vyk_collada_element_writer_detail;
    return WriteNumberArray(parent, ValuesText(values, 2), id, static_cast<int64_t>(values.size()) * 2);
}

xmlNodePtr VykColladaElementWriter::WriteColorArray(xmlNodePtr parent, const std::string& id,
                                                    const std::vector<VykColor>& values)
{
    using namespace vyk_collada_element_writer_detail;
    return WriteNumberArray(parent, ValuesText(values, 4), id, static_cast<int64_t>(values.size()) * 4);
}

xmlNodePtr VykColladaElementWriter::WriteDoubleArray(xmlNodePtr parent, const std::string& id,
                                                     const std::vector<double>& values)
{
    // The first value also gets a newline, as 0 % 16 is 0, so the text begins with two; values 16,
    // 32 and so on start the next lines. An empty list leaves the single newline and a count of 0.
    std::string text(1, '\n');
    text.reserve(values.size() * vyk_collada_element_writer_detail::kCharsPerNumber + 2);
    for (size_t i = 0; i < values.size(); ++i) {
        text += i % 16 == 0 ? '\n' : ' ';
        AppendDouble(text, values[i]);
    }
    using vyk_collada_element_writer_detail::WriteNumberArray;
    return WriteNumberArray(parent, text, id, static_cast<int64_t>(values.size()));
}

xmlNodePtr VykColladaElementWriter::WriteNameArray(xmlNodePtr parent, const std::string& id,
                                                   const std::vector<std::string>& values)
{
    // The exact final length: the opening newline, one separator and the characters of each name,
    // and one to spare.
    size_t size = 2;
    for (const std::string& value : values)
        size += value.size() + 1;
    std::string text(1, '\n');
    text.reserve(size);
    size_t running = 0;
    for (const std::string& value : values) {
        // Only the characters of names are counted, not the separators, and the name that starts a
        // new line is not counted towards it. With names of 30 characters the sums are 30, 60, 90:
        // the third starts a new line and the sum restarts at 0, so the next break comes before
        // the sixth.
        running += value.size();
        if (running > 70) {
            text += '\n';
            running = 0;
        } else {
            text += ' ';
        }
        text += value;
    }
    return WriteArray(parent, "name", text, id, static_cast<int64_t>(values.size()));
}

xmlNodePtr VykColladaElementWriter::WriteSource(xmlNodePtr parent, const std::string& id,
                                                const std::vector<std::string>& names,
                                                const std::vector<double>& values, bool techniqueCommon)
{
    xmlNodePtr source = AddChild(parent, "source");
    SetAttribute(source, "id", id);
    // The accessors below must refer to exactly this id, so it is built once and used for both.
    const std::string arrayId = id + "-array";
    WriteDoubleArray(source, arrayId, values);
    xmlNodePtr technique = AddChild(source, techniqueCommon ? "technique_common" : "technique");
    if (!techniqueCommon)
        SetAttribute(technique, "profile", "ORUN");
    const int64_t count = static_cast<int64_t>(values.size());
    // This branch also keeps an empty list away from the division by stride below.
    if (names.empty()) {
        WriteAccessor(technique, "#" + arrayId, count, 1, "", "float");
        return source;
    }
    // The values are taken as interleaved, one per name in turn. 12 values with 3 names give each
    // accessor a count of 4 and a stride of 3; the division drops an incomplete last group, so 13
    // values also give 4.
    const int stride = static_cast<int>(names.size());
    for (const std::string& name : names)
        WriteAccessor(technique, "#" + arrayId, count / stride, stride, name.c_str(), "float");
    return source;
}

void VykColladaElementWriter::WriteParamAccessor(VykColladaWriterOutput& out, const std::string& arrayId, int64_t count,
                                                 int stride, std::initializer_list<const char*> names,
                                                 const char* type)
{
    // Unlike WriteAccessor, this adds the "#" itself, so arrayId is passed bare, and it writes the
    // stride even when it is 1. The two closes at the end belong to the accessor and then to
    // technique_common.
    out.Open("technique_common");
    out.Open("accessor");
    out.Attribute("source", ("#" + arrayId).c_str());
    out.IntAttribute("count", count);
    out.IntAttribute("stride", stride);
    for (const char* name : names) {
        out.Open("param");
        // An empty string still yields a param, only without a name; a list with no entries would
        // yield no param at all. The names must not be null.
        if (*name)
            out.Attribute("name", name);
        out.Attribute("type", type);
        out.Close();
    }
    out.Close();
    out.Close();
}

void VykColladaElementWriter::WriteVector3Source(VykColladaWriterOutput& out, const std::string& id,
                                                 const std::vector<VykVector4>& values)
{
    vyk_collada_element_writer_detail::WriteValuesSource(out, id, values, 3, {"X", "Y", "Z"}, "float", false);
}

void VykColladaElementWriter::WriteVector2Source(VykColladaWriterOutput& out, const std::string& id,
                                                 const std::vector<VykVector2>& values)
{
    vyk_collada_element_writer_detail::WriteValuesSource(out, id, values, 2, {"S", "T"}, "float", false);
}

void VykColladaElementWriter::WriteColorSource(VykColladaWriterOutput& out, const std::string& id,
                                               const std::vector<VykColor>& values)
{
    // The id is written here even when it is empty, unlike in the two vector sources. "double" is
    // only the type given to the params; the array element is "float_array" here too.
    vyk_collada_element_writer_detail::WriteValuesSource(out, id, values, 4, {"R", "G", "B", "A"}, "double", true);
}

xmlNodePtr VykColladaElementWriter::WriteVector3Source(xmlNodePtr parent, const std::string& id,
                                                       const std::vector<VykVector4>& values)
{
    // The lambda's output argument selects the overload that writes to an output, so this does not
    // call itself.
    return vyk_collada_element_writer_detail::InTree(
        parent, [&](VykColladaWriterOutput& out) { WriteVector3Source(out, id, values); });
}

xmlNodePtr VykColladaElementWriter::WriteAffineMatrixSource(xmlNodePtr parent, const std::string& id,
                                                            const std::vector<VykAffineMatrix>& values)
{
    std::vector<double> numbers;
    numbers.reserve(values.size() * 16);
    for (const VykAffineMatrix& value : values)
        vyk_collada_element_writer_detail::AppendMatrixValues(numbers, value, true);
    xmlNodePtr source = AddChild(parent, "source");
    SetAttribute(source, "id", id);
    const std::string arrayId = id + "-array";
    WriteDoubleArray(source, arrayId, numbers);
    // A null source means there was no parent or the element could not be made; the calls above
    // tolerate that, but the tree output is only made for a real element.
    if (source) {
        VykColladaWriterTreeOutput out(source);
        // The accessor counts matrices, not numbers: 3 matrices give 48 numbers in the array, a
        // count of 3 and a stride of 16. The single empty name asks for one param without a name
        // attribute.
        WriteParamAccessor(out, arrayId, static_cast<int64_t>(values.size()), 16, {""}, "float4x4");
    }
    return source;
}

xmlNodePtr VykColladaElementWriter::WriteMatrixSource(xmlNodePtr parent, const std::string& id,
                                                      const std::vector<VykMatrix>& values)
{
    std::vector<double> numbers;
    numbers.reserve(values.size() * 16);
    for (const VykMatrix& value : values)
        vyk_collada_element_writer_detail::AppendMatrixValues(numbers, value, false);
    xmlNodePtr source = AddChild(parent, "source");
    SetAttribute(source, "id", id);
    const std::string arrayId = id + "-array";
    WriteDoubleArray(source, arrayId, numbers);
    if (source) {
        VykColladaWriterTreeOutput out(source);
        WriteParamAccessor(out, arrayId, static_cast<int64_t>(values.size()), 16, {""}, "float4x4");
    }
    return source;
}

xmlNodePtr VykColladaElementWriter::WriteNameSource(xmlNodePtr parent, const std::string& id,
                                                    const std::vector<std::string>& names, const char* parameterType,
                                                    bool techniqueCommon)
{
    xmlNodePtr source = AddChild(parent, "source");
    SetAttribute(source, "id", id);
    const std::string arrayId = id + "-array";
    // The array must come before the technique, because children are appended in call order.
    WriteNameArray(source, arrayId, names);
    xmlNodePtr technique = AddChild(source, techniqueCommon ? "technique_common" : "technique");
    if (!techniqueCommon)
        SetAttribute(technique, "profile", "ORUN");
    // Each name is one value, so the stride is 1 and WriteAccessor leaves that attribute out.
    WriteAccessor(technique, "#" + arrayId, static_cast<int64_t>(names.size()), 1, "", parameterType);
    return source;
}

xmlNodePtr VykColladaElementWriter::WriteAccessor(xmlNodePtr parent, const std::string& source, int64_t count,
                                                  int stride, const char* parameterName, const char* parameterType)
{
    // source is written as given, so callers pass it with the leading "#". The element holds
    // exactly one param; several named params take WriteParamAccessor.
    xmlNodePtr accessor = AddChild(parent, "accessor");
    SetAttribute(accessor, "source", source);
    SetIntAttribute(accessor, "count", count);
    if (stride != 1)
        SetIntAttribute(accessor, "stride", stride);
    xmlNodePtr param = AddChild(accessor, "param");
    if (parameterName && *parameterName)
        SetAttribute(param, "name", parameterName);
    SetAttribute(param, "type", parameterType);
    return accessor;
}

void VykColladaElementWriter::WriteInput(VykColladaWriterOutput& out, const char* semantic, const std::string& sourceId,
                                         int offset, int set)
{
    out.Open("input");
    out.Attribute("semantic", semantic);
    // Only -1 means absent; 0 is a real offset or set and is written.
    if (offset != -1)
        out.IntAttribute("offset", offset);
    if (set != -1)
        out.IntAttribute("set", set);
    if (!sourceId.empty())
        out.Attribute("source", ("#" + sourceId).c_str());
    out.Close();
}

xmlNodePtr VykColladaElementWriter::WriteInput(xmlNodePtr parent, const char* semantic, const std::string& sourceId,
                                               int offset, int set)
{
    // Both forms share one body, so the attribute order and the rules for leaving attributes out
    // stay the same.
    return vyk_collada_element_writer_detail::InTree(
        parent, [&](VykColladaWriterOutput& out) { WriteInput(out, semantic, sourceId, offset, set); });
}

xmlNodePtr VykColladaElementWriter::WriteColorValue(xmlNodePtr parent, const char* name, double red, double green,
                                                    double blue)
{
    xmlNodePtr element = AddChild(parent, name);
    std::string text;
    AppendDouble(text, red);
    // Two blanks follow red and one follows the others: 0.5, 0.25 and 0 give "0.5  0.25 0 1". The
    // last number is a fixed alpha of 1.
    text += "  ";
    AppendDouble(text, green);
    text += ' ';
    AppendDouble(text, blue);
    text += ' ';
    AppendDouble(text, 1.0);
    SetAttribute(AddChild(element, "color", text), "sid", name);
    return element;
}

xmlNodePtr VykColladaElementWriter::WriteFloatValue(xmlNodePtr parent, const char* name, double value)
{
    xmlNodePtr element = AddChild(parent, name);
    // The sid goes on the inner "float", not on the element returned, and repeats that element's
    // name.
    SetAttribute(AddChild(element, "float", FormatDouble(value)), "sid", name);
    return element;
}
