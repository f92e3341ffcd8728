/*
 * Keeps named values as base64 text and turns them back on request. The setters end in
 * SetAttributeBytes, which refuses a name already present, and the getters look the text up with
 * FindEncoded and decode it into a fresh block. The int, double and bool getters parse the decoded
 * text, whereas the numeric EncodeValue and DecodeValue forms carry the raw bytes of the value, so
 * the two kinds do not mix.
 */
#include "vyksdk/foundation/VykMessage.h"

#include "vyksdk/foundation/VykNumberText.h"

#include "vyksdk/foundation/VykBase64.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace vyk_message_detail {

const char* const kClassAttribute = "VykMessageClass";

// The decoded bytes of an encoded value in a new VykMalloc block (one spare NUL
// after them); -1, with a null block, for malformed input.
int Decode(const char* encoded, char*& block)
{
    block = nullptr;
    const size_t length = encoded ? std::strlen(encoded) : 0;
    if (length > static_cast<size_t>(INT_MAX / 3))
        return -1;
    const int textLength = static_cast<int>(length);
    // Four base64 characters carry three bytes, so 8 characters need room for 6.
    const int room = textLength / 4 * 3;
    char* bytes = static_cast<char*>(VykMalloc(static_cast<size_t>(room) + 1));
    // Null or empty input counts as a value of 0 bytes, not as malformed; the spare byte means
    // that a block is still requested for it.
    const int size = textLength == 0 ? 0 : VykBase64Decode(encoded, textLength, bytes, room);
    if (size < 0) {
        VykFree(bytes);
        return -1;
    }
    bytes[size] = '\0';
    block = bytes;
    return size;
}

// Decodes a value of exactly sizeof(T) bytes.
template <typename T>
bool DecodeFixed(const char* encoded, T& value)
{
    char* block = nullptr;
    const int size = Decode(encoded, block);
    // A failed decode gives -1 and so fails this test too; the block is then null. The size must
    // match exactly: the bytes of a double are refused as an int.
    const bool ok = size == static_cast<int>(sizeof(T));
    if (ok)
        std::memcpy(&value, block, sizeof(T));
    VykFree(block);
    return ok;
}

} // namespace vyk_message_detail

VykMessage::VykMessage() = default;

VykMessage::VykMessage(const char* className)
{
    // As the first value of a name stays, a later SetAttribute cannot change the class name set
    // here.
    SetAttribute(vyk_message_detail::kClassAttribute, className);
}

VykMessage::~VykMessage() = default;

void VykMessage::Destroy()
{
    // Reaches the destructor of the actual type and then the class's own operator delete, so the
    // message must have come from new. The pointer is dead after this call.
    delete this;
}

const char* VykMessage::GetTypeName() const
{
    return "VykMessage";
}

VykMessage* VykMessage::Create(const char* className)
{
    return new VykMessage(className);
}

VykMessage* VykMessage::SetAttribute(const char* name, const char* text)
{
    if (!text)
        text = "";
    // A text whose size with its NUL passes an int cannot be held.
    const size_t size = std::strlen(text) + 1;
    if (size > static_cast<size_t>(INT_MAX))
        return this;
    // The size counts the NUL, so the text "abc" is stored as 4 bytes and "" as 1.
    return SetAttributeBytes(name, text, static_cast<int>(size));
}

VykMessage* VykMessage::SetAttributeBytes(const char* name, const void* data, int size)
{
    // A size of 0 passes even with null data and stores an empty encoding, so the name is then
    // present with a value of no bytes.
    if (!name || size < 0 || (size > 0 && !data) || mAttributes.Find(VykString(name)))
        return this;
    VykString encoded;
    // An encoding that does not fit a text is refused, not stored empty: the
    // value would read back as an empty one.
    if (size > 0 && VykBase64Encode(data, size, encoded) <= 0)
        return this;
    mAttributes.Insert(VykString(name), encoded);
    return this;
}

// The pointer leads into the string held by the map: it is not the caller's to free and must not
// outlive the message.
const char* VykMessage::FindEncoded(const char* name) const
{
    if (!name)
        return nullptr;
    const auto* node = mAttributes.Find(VykString(name));
    return node ? node->value.Buffer() : nullptr;
}

bool VykMessage::HasAttribute(const char* name) const
{
    return FindEncoded(name) != nullptr;
}

bool VykMessage::GetAttribute(const char* name, VykString& text) const
{
    const char* encoded = FindEncoded(name);
    if (!encoded)
        return false;
    return DecodeValue(encoded, text);
}

bool VykMessage::GetAttributeInt(const char* name, int& value) const
{
    VykString text;
    if (!GetAttribute(name, text))
        return false;
    // Success means that the name was found and decoded, not that the text is a number: "12px"
    // gives 12, and "abc" gives 0 with true returned.
    value = VykTextToIntC(text.Buffer());
    return true;
}

bool VykMessage::GetAttributeDouble(const char* name, double& value) const
{
    VykString text;
    if (!GetAttribute(name, text))
        return false;
    value = VykTextToDoubleC(text.Buffer());
    return true;
}

bool VykMessage::GetAttributeBool(const char* name, bool& value) const
{
    VykString text;
    if (!GetAttribute(name, text))
        return false;
    // Only the exact text "true" counts; "TRUE" and "1" read as false, still with success
    // returned.
    value = text == "true";
    return true;
}

bool VykMessage::GetAttributeBytes(const char* name, void*& data, int& size) const
{
    const char* encoded = FindEncoded(name);
    if (!encoded)
        return false;
    void* block = nullptr;
    const int decoded = DecodeValue(encoded, block);
    // The outputs are written only past this point, so a failure leaves them as they were.
    if (decoded < 0)
        return false;
    data = block;
    size = decoded;
    return true;
}

VykString VykMessage::GetClassName() const
{
    VykString name;
    // The result can be ignored: on failure the name stays empty.
    GetAttribute(vyk_message_detail::kClassAttribute, name);
    return name;
}

bool VykMessage::IsA(const char* kind) const
{
    if (!kind)
        return false;
    const VykString name = GetClassName();
    if (name == kind)
        return true;
    // Walks the pieces between colons. For "Log:Error:Disk" the kinds "Error" and "Disk" match,
    // but "Err" fails on length and "Log:Error" spans two pieces, so neither matches.
    const size_t kindLength = std::strlen(kind);
    const char* piece = name.Buffer();
    for (;;) {
        const char* colon = std::strchr(piece, ':');
        const size_t length = colon ? static_cast<size_t>(colon - piece) : std::strlen(piece);
        if (length == kindLength && std::memcmp(piece, kind, length) == 0)
            return true;
        if (!colon)
            return false;
        piece = colon + 1;
    }
}

VykString VykMessage::EncodeValue(const char* text)
{
    if (!text)
        text = "";
    return EncodeValue(text, static_cast<int>(std::strlen(text) + 1));
}

VykString VykMessage::EncodeValue(int value)
{
    // Encodes the bytes as they lie in memory, so the reader needs the same int size and byte
    // order.
    return EncodeValue(&value, static_cast<int>(sizeof(value)));
}

VykString VykMessage::EncodeValue(double value)
{
    return EncodeValue(&value, static_cast<int>(sizeof(value)));
}

VykString VykMessage::EncodeValue(uint8_t value)
{
    return EncodeValue(&value, 1);
}

VykString VykMessage::EncodeValue(const void* data, int size)
{
    VykString encoded;
    // Nothing to encode gives an empty text, which the fixed-size DecodeValue forms later refuse
    // for its size.
    if (!data || size < 1)
        return encoded;
    VykBase64Encode(data, size, encoded);
    return encoded;
}

bool VykMessage::DecodeValue(const char* encoded, VykString& text)
{
    char* block = nullptr;
    const int size = vyk_message_detail::Decode(encoded, block);
    if (size < 0)
        return false;
    // The block always ends in a NUL, so this stops at the text's own NUL or
    // at the end of the decoded bytes.
    text = block;
    VykFree(block);
    return true;
}

bool VykMessage::DecodeValue(const char* encoded, int& value)
{
    return vyk_message_detail::DecodeFixed(encoded, value);
}

bool VykMessage::DecodeValue(const char* encoded, double& value)
{
    return vyk_message_detail::DecodeFixed(encoded, value);
}

bool VykMessage::DecodeValue(const char* encoded, intptr_t& value)
{
    return vyk_message_detail::DecodeFixed(encoded, value);
}

bool VykMessage::DecodeValue(const char* encoded, uint8_t& value)
{
    return vyk_message_detail::DecodeFixed(encoded, value);
}

int VykMessage::DecodeValue(const char* encoded, void*& block)
{
    char* bytes = nullptr;
    const int size = vyk_message_detail::Decode(encoded, bytes);
    // The caller takes over the block and frees it with VykFree, also when the size is 0.
    block = bytes;
    return size;
}
