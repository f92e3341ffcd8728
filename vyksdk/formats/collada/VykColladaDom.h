// Lookups in a COLLADA document's XML tree that the reader and writer share:
// children by name, attribute or technique profile, url, source and target
// references, the source behind an input semantic, units, the naming of the
// objects made from elements and the test whether a node's transform
// elements fit the node transform model. Names compare byte for byte; a null
// element gives null, false or the empty text.
#pragma once

#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/foundation/VykString.h"

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class VykObject;
class VykSharedPropertyDefinition;

// Source id -> "source" element.
using VykColladaSourceIndex = std::unordered_map<std::string, xmlNodePtr>;

// The text of one element, walked in place by the parsers: the read position
// starts at the text's start. The text is borrowed from the tree when the
// element holds one text node, else a copy owned by the cursor.
class VykColladaTextCursor
{
public:
    VykColladaTextCursor() = default;
    explicit VykColladaTextCursor(xmlNodePtr element);
    virtual ~VykColladaTextCursor();
    VykColladaTextCursor(const VykColladaTextCursor&) = delete;
    VykColladaTextCursor& operator=(const VykColladaTextCursor&) = delete;

    // Null without element or text.
    const char* GetText() const { return mText; }
    const char* mPosition = nullptr;

protected:
    void SetElement(xmlNodePtr element);

private:
    const char* mText = nullptr;
    xmlChar* mOwned = nullptr;
};

// An element child of a <node> with its kind and its "sid" text (null without one).
// The slot of the node transform model a <translate>, <rotate> or <scale>
// takes by its sid, as IsTransformStackMappable finds it.
enum class VykColladaTransformSlot {
    Translation,
    RotationOffset,
    RotationPivot,
    JointOrient,
    Rotation,
    PostRotation,
    RotationPivotInverse,
    ScalingOffset,
    ScalingPivot,
    Scaling,
    ScalingPivotInverse,
    None
};

struct VykColladaClassifiedChild
{
    xmlNodePtr element;
    VykColladaNodeChild kind;
    const char* sid;
    VykColladaTransformSlot slot = VykColladaTransformSlot::None;
};

class VykColladaDom
{
public:
    // The string property that keeps an object's id.
    static constexpr const char* kIdProperty = "COLLADA_ID";

    // The first element child named name after the child after (from the
    // first child when after is null).
    static xmlNodePtr FindChild(xmlNodePtr parent, const char* name, xmlNodePtr after = nullptr);
    // The first element child whose attribute equals value; a child without
    // the attribute compares valueWhenAbsent.
    static xmlNodePtr FindChildByAttribute(xmlNodePtr parent, const char* attribute, const char* value,
                                           const char* valueWhenAbsent = "");
    static xmlNodePtr FindTechnique(xmlNodePtr parent, const char* profile);
    static void CollectChildren(xmlNodePtr parent, const char* name, std::vector<xmlNodePtr>& out);
    // Every descendant named name, in document order at any depth.
    static void CollectDescendants(xmlNodePtr parent, const char* name, std::vector<xmlNodePtr>& out);
    static bool IsNamed(xmlNodePtr element, const char* name);
    // The attribute's text in the tree, null when absent; valid while the tree lives.
    static const char* PeekAttribute(xmlNodePtr element, const char* name);
    static VykString GetAttribute(xmlNodePtr element, const char* name);
    static bool AttributeEquals(xmlNodePtr element, const char* name, const char* text);
    // The "url" attribute's text after its first '#', the part before it in
    // document; empty for an absent url or one without '#'.
    static VykString GetUrlId(xmlNodePtr element, VykString& document);
    static VykString GetUrlId(xmlNodePtr element);
    // The same text as it stands in the tree (never null); valid while the tree lives.
    static const char* PeekUrlId(xmlNodePtr element);
    // The "source" text after its first '#'; empty without '#'.
    static VykString GetSourceId(xmlNodePtr element);
    // The "target" text after its first '#', or the whole text without one.
    static VykString GetTargetId(xmlNodePtr element);
    // The element that the first "input" child with the semantic names
    // through the source index; null when that one does not resolve.
    static xmlNodePtr FindInputSource(xmlNodePtr parent, const char* semantic, const VykColladaSourceIndex& sources);
    // meter × 100 centimetres per unit (meter 1 when the attribute is absent).
    static VykSystemUnit ReadUnit(xmlNodePtr unit);
    // Names the object (the name, or the id when the name is empty) and keeps
    // a non-empty id in its string property "COLLADA_ID". An object the
    // reader has just made (madeNow) has no such property to look for; its
    // property takes idDefinition, when given, instead of a definition of its own.
    static void SetObjectNameAndId(VykObject* object, const char* name, const char* id, bool madeNow = false,
                                   const VykSharedPropertyDefinition* idDefinition = nullptr);
    static bool IsTransformStackMappable(xmlNodePtr node);
    // The same test on the node's element children, classified already; on
    // true, each transform element's slot is written into its entry.
    static bool IsTransformStackMappable(VykColladaClassifiedChild* children, size_t count);
};
