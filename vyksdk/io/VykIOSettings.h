// The option tree that configures imports and exports. Options are properties
// of the object arranged below its root and addressed by "|"-separated paths
// such as "Import|AdvOptGrp|Cache|CacheSize"; every object is born with the
// standard import and export groups and the groups of every registered format.
#pragma once

#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/foundation/VykStatus.h"

#include <libxml/tree.h>

#include <cstdint>
#include <memory>

class VykManager;
class VykOptionPathCache;

// Flag bits of option nodes (the property flag word).
enum VykIOSettingsFlag : uint32_t {
    eVykIOSNotSaved = 0x40,          // the node and its subtree stay out of presets
    eVykIOSDisabled = 0x8000,        // "UID"
    eVykIOSGroup = 0x10000,          // "UIG"
    eVykIOSBoolGroup = 0x20000,      // "UIBG": a switch with options below it
    eVykIOSExpanded = 0x40000,       // "UIX"
    eVykIOSTopGroup = 0x80000,       // "Import" and "Export"
    eVykIOSPresetsGroup = 0x100000,  // "UIP"
    eVykIOSScaleHint = 0x200000,     // "DynamicScaleConversion"
    eVykIOSHidden = 0x400000,        // "UIH"
};

// A node's display label in each user-interface language, in the order
// "ENU", "DEU", "FRA", "JPN", "KOR", "CHS", "PTB".
struct VykOptionLabels
{
    static constexpr int kLanguageCount = 7;
    static const char* const kLanguages[kLanguageCount];
    VykString texts[kLanguageCount];
};

class VykIOSettings : public VykObject
{
    VYK_OBJECT_DECLARE(VykIOSettings, VykObject)

    // The most attributes one element of a preset holds (its node's flags,
    // label, type and value, and one per enum item): a node with more is not
    // saved, and a file that may hold more on one element, or declare more
    // for one, is not read (libxml2 parses an element in time quadratic in
    // them).
    static constexpr int64_t kMaxXmlAttributes = 1024;

    // Presets: an XML file with one element per saved node (VykIOSettingsXml.cpp).
    // True when the file was parsed and has a root element, also when nothing matched.
    virtual bool ReadXMLFile(const char* path);
    // True when the whole tree was saved; false, writing nothing, when a node
    // would take more than kMaxXmlAttributes attributes. A failed save leaves
    // the earlier file as it was and says why in GetXmlWriteStatus and the
    // manager's issue log ("File not created: <path>: <cause>", ...).
    virtual bool WriteXMLFile(const char* path);
    // The subtree of the node at optionPath; false when the path names no node.
    bool WriteXMLFile(const char* path, const char* optionPath);
    // The same below the user's Documents folder: folder + folderText + "//" + fileName.
    bool ReadXMLFileFromDocuments(const char* folderText, const char* fileName);
    bool WriteXMLFileToDocuments(const char* folderText, const char* fileName, const char* optionPath);
    // The outcome of the last preset write: success, or the failure's code
    // and message.
    const VykStatus& GetXmlWriteStatus() const { return mXmlWriteStatus; }
    // $XDG_DOCUMENTS_DIR, else $HOME/Documents; "" when neither is known.
    static VykString GetDocumentsFolder();
    // There is no registry: always false.
    static bool RegistryKeyExists(const char* keyPath);

    // XML helpers. The element helpers return null and do nothing for a null
    // element, a null name or a name holding a blank.
    static void WriteXmlNode(VykManager* manager, const VykProperty& node, xmlNode* parent, xmlDoc* document);
    static xmlNode* MakeXmlElement(VykManager* manager, const VykProperty& node);
    static void ReadXmlNode(VykManager* manager, VykIOSettings* settings, xmlNode* element,
                            const VykProperty& parent);
    // New texts the caller frees with VykFree; null when absent.
    static char* GetXmlAttribute(xmlNode* element, const char* name);
    static char* GetXmlText(xmlNode* element);
    // The first child node whose name equals name byte for byte.
    static xmlNode* FindXmlChild(xmlNode* element, const char* name);
    static xmlNode* AddXmlChild(xmlNode* element, const char* name, const char* text);
    static xmlAttr* SetXmlAttribute(xmlNode* element, const char* name, const char* value);

    // ---- Tree access
    // "IOSRoot" names the root and may prefix a path ("IOSRoot|Import"); names
    // compare case-sensitively and an empty component matches nothing.
    VykProperty FindProperty(const char* path) const;
    // The look-up started at node; "IOSRoot" has no meaning here.
    static VykProperty FindChild(const VykProperty& node, const char* path);

    // The add operations reuse an existing child of the same name, store the
    // default and the flags again and give the node a new label list. A name
    // holding "|" or an empty name gives the invalid node.
    VykProperty AddTopGroup(const char* name, const VykDataType& dataType, const char* label);
    VykProperty AddGroup(const VykProperty& parent, const char* name, const VykDataType& dataType,
                         const char* label, bool shown = true, bool saved = true, bool enabled = true);
    // defaultValue points at a value of the data type's base type (an int
    // selection for enumerations, a VykString for texts); null stores nothing.
    VykProperty AddOption(const VykProperty& parent, const char* name, const VykDataType& dataType,
                          const char* label, const void* defaultValue = nullptr, bool shown = true,
                          bool saved = true, bool enabled = true);
    VykProperty AddRangedOption(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                const char* label, const void* defaultValue, const double* minimum,
                                const double* maximum, bool shown = true, bool saved = true,
                                bool enabled = true);

    // False when the path names no node.
    bool SetFlag(const char* path, uint32_t bits, bool value);
    // Sets the hidden flag to !shown on the node and, when recursive, its whole subtree.
    static void SetShown(const VykProperty& node, bool recursive, bool shown);

    // ---- Typed values by path. A get returns the default without a node and
    // the type's zero when the value cannot be converted; a set returns false
    // without a node or when the property layer refuses the value.
    bool GetBool(const char* path, bool defaultValue) const;
    bool SetBool(const char* path, bool value);
    int GetInt(const char* path, int defaultValue) const;
    bool SetInt(const char* path, int value);
    double GetDouble(const char* path, double defaultValue) const;
    bool SetDouble(const char* path, double value);
    VykTime GetTime(const char* path, VykTime defaultValue) const;
    bool SetTime(const char* path, VykTime value);
    VykString GetString(const char* path, const char* defaultValue) const;
    void SetString(const char* path, const char* value);
    // The selected index.
    int GetEnum(const char* path, int defaultValue) const;
    bool SetEnum(const char* path, int index);
    // The selected item's text: the default for a negative selection, "" past the items.
    VykString GetEnumText(const char* path, const char* defaultValue) const;

    // ---- Enumeration items
    // First item equal byte for byte; -1 when none or without a node.
    int FindEnumItem(const char* path, const char* text) const;
    // The first item equal ignoring case becomes the selection.
    void SelectEnumItem(const char* path, const char* text);
    // Removes the first item equal ignoring case; selects 0 when it was the selection.
    void RemoveEnumItem(const char* path, const char* text);
    // Removes every item and selects 0.
    void ClearEnumItems(const char* path);
    static bool HasEnumItem(const VykProperty& node, const char* text);
    static int FindEnumItemIn(const VykProperty& node, const char* text, bool ignoreCase);

    // ---- Labels. A node without a label list (made by other means than the
    // add operations) answers with the property's own label. The list is
    // the caller's to change: a node of a settings object that still reads
    // the shared tree's list gets a copy of its own first.
    static VykOptionLabels* GetLabelList(const VykProperty& node);
    // The entry of the current language; entry 0 when that one is empty.
    VykString GetLabel(const VykProperty& node) const;
    // Entry 0 and the property's own label.
    static void SetLabel(const VykProperty& node, const char* text);
    int GetUILanguageIndex() const { return mUILanguageIndex; }
    // False for an index outside 0 to 6.
    bool SetUILanguageIndex(int index);

    // The description of import merge mode 0, 1 or 2; "" for another mode.
    static const char* GetMergeModeDescription(int mode);

    static void AttachLabelList(const VykProperty& node);
    static void DetachLabelList(const VykProperty& node);
    // Detaches the lists of the node and its whole subtree.
    static void DetachLabelLists(const VykProperty& node);

    // ---- Standard groups (VykIOSettingsGroups.cpp)
    static void AddImportGroups(VykManager* manager, VykIOSettings* settings);
    static void AddExportGroups(VykManager* manager, VykIOSettings* settings);
    static void AddImportPluginOptions(VykManager* manager, VykIOSettings* settings);
    static void AddExportPluginOptions(VykManager* manager, VykIOSettings* settings);
    // The side's hidden "FileFormat" group below "AdvOptGrp", when that exists.
    static void AddImportFileFormatGroup(VykManager* manager, VykIOSettings* settings);
    static void AddExportFileFormatGroup(VykManager* manager, VykIOSettings* settings);

    // ---- The motion-capture plug-ins' shared records, one per side.
    VykMotionFileSettings& GetImportMotionSettings() { return mImportMotion; }
    VykMotionFileSettings& GetExportMotionSettings() { return mExportMotion; }

protected:
    VykIOSettings(VykManager* manager, const char* name);
    ~VykIOSettings() override;

    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;

private:
    // The add steps shared by the add operations: the node (reused or new) or invalid.
    // found tells whether the node existed already.
    static VykProperty MakeNode(const VykProperty& parent, const char* name, const VykDataType& dataType,
                                const char* label, bool& found);
    // AttachLabelList for a node of this object that the add operation named
    // with label and name; a node it just made has no list to free yet.
    void NewLabelList(const VykProperty& node, bool found, const char* label, const char* name);
    // Sets setBits and the hidden, not-saved and disabled flags as given.
    static void SetUIFlags(const VykProperty& node, uint32_t setBits, bool shown, bool saved, bool enabled);

    // The settings object owning the node's page; null for other owners.
    static VykIOSettings* OwnerOf(const VykProperty& node);

    // Label lists of this object's nodes come from blocks the object owns:
    // a list given back, or the next unused slot.
    struct LabelBlock;
    VykOptionLabels* TakeLabelList();
    void ReturnLabelList(VykOptionLabels* labels);
    // Whether the list is in this object's blocks (else the shared tree's).
    bool OwnsLabelList(const VykOptionLabels* labels) const;
    // The node's list as it is, for reading.
    static VykOptionLabels* ReadLabelList(const VykProperty& node);

    int32_t mUILanguageIndex = 0;
    LabelBlock* mLabelBlocks = nullptr;
    VykArray<VykOptionLabels*> mFreeLabelLists;
    // While the base Construct runs: DefineProperties builds nothing yet.
    bool mTreeDeferred = false;
    VykMotionFileSettings mImportMotion;
    VykMotionFileSettings mExportMotion;
    VykStatus mXmlWriteStatus;
    // The ids of the paths looked up on the tree whose definitions this
    // object's page holds (the shared tree's, for the objects reading it).
    std::unique_ptr<VykOptionPathCache> mPathCache;

    // Saves the subtree at start to path; the outcome goes to mXmlWriteStatus
    // and, on failure, to the issue log.
    bool SaveXml(const VykProperty& start, const char* path);
};
