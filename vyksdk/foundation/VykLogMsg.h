// Log messages: messages of a "VykLogMsg" kind with a raw text, an optional
// identifier for translation and free attributes that the text refers to
// through {name} placeholders; and the process-wide registry of log kinds.
#pragma once

#include "vyksdk/foundation/VykMessage.h"

class VykLocalizationTable;
class VykStatus;

class VykLogMsg : public VykMessage
{
public:
    explicit VykLogMsg(const char* className);

    const char* GetTypeName() const override;

    // Writes the text, translated through table when it is not null and with its
    // placeholders filled, into buffer. False, with nothing written, for a null
    // buffer, a size below 1 or a message without a raw text; false also when
    // the text was cut to fit (the buffer then holds size - 1 bytes and a NUL).
    virtual bool FormatText(char* buffer, int size, const VykLocalizationTable* table = nullptr) const;

    // The display name of the message's kind; "LOG" for an unregistered kind.
    virtual const char* GetDisplayName() const;

    // Inserts the kind, or replaces the display name of a kind present already.
    static void RegisterKind(const char* kind, const char* displayName);
    static void UnregisterKind(const char* kind);
    // The display name of a registered kind; null when it is not registered.
    static const char* FindKind(const char* kind);

    // The ten standard kinds, registered and unregistered in one fixed order
    // (class registration calls these).
    static void RegisterStandardKinds();
    static void UnregisterStandardKinds();
};

// Factories. Each sets "VykMessageClass" to its kind, then "VykLogMsgRawMessage"
// to the text and "VykLogMsgID" to the identifier (a null identifier stores "").
VykLogMsg* VykCreateLogMsg(const char* className);
VykLogMsg* VykCreateLogMsgDebug(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgInfo(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgWarning(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgFatal(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgError(const char* text, const char* id);
// The text is the status's message.
VykLogMsg* VykCreateLogMsgErrorStatus(const VykStatus& status, const char* id);
VykLogMsg* VykCreateLogMsgProgress(const char* text, double progress, const char* id);
VykLogMsg* VykCreateLogMsgBeginOp(const char* text, const char* id, double granularity,
                                  double initialCompleteness);
VykLogMsg* VykCreateLogMsgEndOp(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgJournal(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgInvalidImages(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgOOPRendererCrash(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgInsufficientDisk(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgInsufficientMemory(const char* text, const char* id);
VykLogMsg* VykCreateLogMsgPluginError(const char* text, int code, const char* id);
