// The effect parameters in scope while a material and its effect are read:
// the "newparam" and "setparam" children of every entered element, innermost
// last, so that a lookup finds the innermost and latest declaration.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

class VykColladaParamScope
{
public:
    // Pushes the elements in order (outermost first) and pops them all when
    // it goes out of scope.
    class Entered
    {
    public:
        Entered(VykColladaParamScope& scope, std::initializer_list<xmlNodePtr> elements);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        VykColladaParamScope& mScope;
        size_t mCount = 0;
    };

    // Opens a scope with the element's "newparam" and "setparam" children
    // (none for null). Every Push is matched by one Pop.
    void Push(xmlNodePtr element);
    void Pop();
    // The innermost "newparam" whose "sid" is sid; null when none.
    xmlNodePtr FindNewParam(const char* sid) const;
    // The innermost "setparam" whose "ref" is ref; null when none.
    xmlNodePtr FindSetParam(const char* ref) const;
    int GetSetParamCount() const { return static_cast<int>(mSetParams.size()); }
    // Index 0 is the first one pushed.
    xmlNodePtr GetSetParam(int index) const { return mSetParams[static_cast<size_t>(index)]; }

private:
    std::vector<xmlNodePtr> mNewParams;
    std::vector<int32_t> mNewParamCounts;
    std::vector<xmlNodePtr> mSetParams;
    std::vector<int32_t> mSetParamCounts;
};
