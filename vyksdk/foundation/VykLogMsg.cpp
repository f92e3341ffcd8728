/*
 * Builds log messages and turns them into display text. The creation functions store a raw text
 * and an identifier as attributes of a message whose class name is its kind. FormatText reads
 * these back, translates them if a table is given, and fills placeholders in braces from the
 * message's other attributes. Separately, a process-wide map gives kinds their display names; it
 * is filled by registration, and kinds without an entry show a fallback name.
 */
#include "vyksdk/foundation/VykLogMsg.h"

#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace vyk_log_msg_detail {

// These two names tie CreateWithText, which sets the attributes, to FormatText, which reads them.
const char* const kRawAttribute = "VykLogMsgRawMessage";
const char* const kIdAttribute = "VykLogMsgID";
const char* const kFallbackDisplayName = "LOG";

struct KindName
{
    const char* kind;
    const char* displayName;
};

// The standard kinds in their registration order.
const KindName kStandardKinds[] = {
    {"VykLogMsg", "LOG"},
    {"VykLogMsg:Debug", "DEBUG"},
    {"VykLogMsg:Info", "INFO"},
    {"VykLogMsg:Warning", "WARNING"},
    {"VykLogMsg:Fatal", "FATAL"},
    {"VykLogMsg:Error", "ERROR"},
    {"VykLogMsg:Progress", "PROGRESS"},
    {"VykLogMsg:BeginOp", "BEGIN-OP"},
    {"VykLogMsg:EndOp", "END-OP"},
    {"VykLogMsg:Journal", "JOURNAL"},
};

// Kind name -> display name, for the whole process. Function-local and never
// destroyed: managers made or destroyed by static initialisers and exit
// functions register and unregister kinds.
VykMap<VykString, VykString>& Kinds()
{
    static VykMap<VykString, VykString>& kinds = *new VykMap<VykString, VykString>();
    return kinds;
}

// Copies text into a caller's buffer, clipping at its end; remembers whether
// anything had to be cut.
class ClippedWriter
{
public:
    // One byte is held back for the terminating NUL, so size must be at least 1, which FormatText
    // checks. With size 4, "abcdef" stores "abc", puts the NUL at index 3 and makes Finish return
    // false.
    ClippedWriter(char* buffer, int size) : mBuffer(buffer), mRoom(size - 1) {}

    void Put(const char* text, size_t length)
    {
        const size_t room = static_cast<size_t>(mRoom - mUsed);
        const size_t take = length < room ? length : room;
        std::memcpy(mBuffer + mUsed, text, take);
        mUsed += static_cast<int>(take);
        // Once the buffer is full, room is 0: later non-empty texts copy nothing and only mark the
        // cut.
        if (take < length)
            mCut = true;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(char ch) { Put(&ch, 1); }

    // Terminates the text; true when nothing was cut.
    bool Finish()
    {
        mBuffer[mUsed] = '\0';
        return !mCut;
    }

private:
    char* mBuffer;
    int mRoom;
    int mUsed = 0;
    bool mCut = false;
};

VykLogMsg* CreateWithText(const char* kind, const char* text, const char* id)
{
    VykLogMsg* message = new VykLogMsg(kind);
    message->SetAttribute(kRawAttribute, text);
    message->SetAttribute(kIdAttribute, id);
    return message;
}

} // namespace vyk_log_msg_detail

VykLogMsg::VykLogMsg(const char* className) : VykMessage(className) {}

// The same for messages of every kind; the kind is told by the class name instead.
const char* VykLogMsg::GetTypeName() const
{
    return "VykLogMsg";
}

// False has two meanings: with a bad buffer or no raw text the buffer is left untouched, while
// after clipping it holds a shortened, terminated text.
bool VykLogMsg::FormatText(char* buffer, int size, const VykLocalizationTable* table) const
{
    namespace detail = vyk_log_msg_detail;
    VykString raw;
    if (!buffer || size < 1 || !GetAttribute(detail::kRawAttribute, raw) || raw.IsEmpty())
        return false;

    // The translation of the identifier, else of the raw text, else the raw text.
    const bool translate = table && !table->IsNull();
    VykString id;
    GetAttribute(detail::kIdAttribute, id);
    // The inner Lookup supplies the default of the outer one. An empty id matches no entry, so
    // such a message falls back to the translation of its raw text.
    const char* text = translate ? table->Lookup(id, table->Lookup(raw)) : raw.Buffer();

    detail::ClippedWriter out(buffer, size);
    const char* p = text;
    while (*p) {
        // A backslash before an opening brace makes that brace literal: with the attribute file
        // set to "a.txt", "\{x} {file}" becomes "{x} a.txt". Any other backslash is copied as it
        // is.
        if (p[0] == '\\' && p[1] == '{') {
            out.Put('{');
            p += 2;
            continue;
        }
        // An opening brace that is never closed counts as an ordinary character.
        const char* close = p[0] == '{' ? std::strchr(p + 1, '}') : nullptr;
        if (!close) {
            out.Put(*p++);
            continue;
        }
        // For "{file}" close - p is 5: the name takes 4 characters, and the whole placeholder,
        // copied below when no such attribute exists, takes 6.
        const VykString name(p + 1, static_cast<size_t>(close - p - 1));
        VykString value;
        if (GetAttribute(name, value))
            out.Put(translate ? table->Lookup(value) : value.Buffer());
        else
            out.Put(p, static_cast<size_t>(close - p + 1));
        p = close + 1;
    }
    return out.Finish();
}

const char* VykLogMsg::GetDisplayName() const
{
    const char* name = FindKind(GetClassName());
    return name ? name : vyk_log_msg_detail::kFallbackDisplayName;
}

// Registering a kind again replaces its display name.
void VykLogMsg::RegisterKind(const char* kind, const char* displayName)
{
    if (!kind)
        return;
    auto* node = vyk_log_msg_detail::Kinds().Find(VykString(kind));
    if (node) {
        node->value = displayName;
        return;
    }
    vyk_log_msg_detail::Kinds().Insert(VykString(kind), VykString(displayName));
}

void VykLogMsg::UnregisterKind(const char* kind)
{
    if (kind)
        vyk_log_msg_detail::Kinds().Remove(VykString(kind));
}

// The text belongs to the map entry, so use the pointer before the kind is registered again or
// removed.
const char* VykLogMsg::FindKind(const char* kind)
{
    if (!kind)
        return nullptr;
    const auto* node = vyk_log_msg_detail::Kinds().Find(VykString(kind));
    return node ? node->value.Buffer() : nullptr;
}

void VykLogMsg::RegisterStandardKinds()
{
    for (const auto& entry : vyk_log_msg_detail::kStandardKinds)
        RegisterKind(entry.kind, entry.displayName);
}

// Removal goes by name and registrations are not counted, so one call also drops display names
// that RegisterKind has since given to standard kinds.
void VykLogMsg::UnregisterStandardKinds()
{
    for (const auto& entry : vyk_log_msg_detail::kStandardKinds)
        UnregisterKind(entry.kind);
}

// Sets no text, so FormatText returns false until the raw message attribute is filled in.
VykLogMsg* VykCreateLogMsg(const char* className)
{
    return new VykLogMsg(className);
}

VykLogMsg* VykCreateLogMsgDebug(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Debug", text, id);
}

VykLogMsg* VykCreateLogMsgInfo(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Info", text, id);
}

VykLogMsg* VykCreateLogMsgWarning(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Warning", text, id);
}

VykLogMsg* VykCreateLogMsgFatal(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Fatal", text, id);
}

VykLogMsg* VykCreateLogMsgError(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Error", text, id);
}

// Has the same kind as VykCreateLogMsgError; only the text comes from the status.
VykLogMsg* VykCreateLogMsgErrorStatus(const VykStatus& status, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Error", status.GetErrorString(), id);
}

VykLogMsg* VykCreateLogMsgProgress(const char* text, double, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Progress", text, id);
}

VykLogMsg* VykCreateLogMsgBeginOp(const char* text, const char* id, double, double)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:BeginOp", text, id);
}

VykLogMsg* VykCreateLogMsgEndOp(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:EndOp", text, id);
}

VykLogMsg* VykCreateLogMsgJournal(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:Journal", text, id);
}

// This kind and those of the functions below are absent from kStandardKinds, so GetDisplayName
// gives "LOG" for them unless they are registered separately.
VykLogMsg* VykCreateLogMsgInvalidImages(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:InvalidImages", text, id);
}

VykLogMsg* VykCreateLogMsgOOPRendererCrash(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:VykOOPRendererCrash", text, id);
}

VykLogMsg* VykCreateLogMsgInsufficientDisk(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:InsufficientDisk", text, id);
}

VykLogMsg* VykCreateLogMsgInsufficientMemory(const char* text, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:InsufficientMemory", text, id);
}

VykLogMsg* VykCreateLogMsgPluginError(const char* text, int, const char* id)
{
    return vyk_log_msg_detail::CreateWithText("VykLogMsg:PluginError", text, id);
}
