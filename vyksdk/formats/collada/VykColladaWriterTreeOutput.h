// Elements built as libxml2 nodes: under a parent element, or as one free
// element (no parent) that the caller places or frees.
#pragma once

#include "vyksdk/formats/collada/VykColladaWriterOutput.h"

#include <libxml/tree.h>

#include <vector>

class VykColladaWriterTreeOutput : public VykColladaWriterOutput
{
public:
    explicit VykColladaWriterTreeOutput(xmlNodePtr parent) : mParent(parent) {}

    void Open(const char* name) override;
    void Attribute(const char* name, const char* value) override;
    void Text(std::string_view text, bool plain) override;
    void Close() override;
    bool Failed() const override { return mFailed; }

    // The first element opened at the top (the free element); null before.
    xmlNodePtr First() const { return mFirst; }
    // The element open last; null when none is open.
    xmlNodePtr Current() const { return mOpen.empty() ? nullptr : mOpen.back(); }
    // The element closed last; null before.
    xmlNodePtr LastClosed() const { return mLastClosed; }

private:
    xmlNodePtr mParent = nullptr;
    std::vector<xmlNodePtr> mOpen;
    xmlNodePtr mFirst = nullptr;
    xmlNodePtr mLastClosed = nullptr;
    bool mFailed = false;
};
