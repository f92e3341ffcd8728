/*
 * Keeps two parallel stacks, one for newparam and one for setparam elements, each flattened into a
 * single vector beside a second vector of how many elements each push added. A push appends the
 * children and their count, a pop cuts the vector back by the last count, and lookups scan from
 * the back. Entered ties the pushes to a C++ scope, so both pairs stay in step.
 */
#include "vyksdk/formats/collada/VykColladaParamScope.h"

#include "vyksdk/formats/collada/VykColladaDom.h"

namespace vyk_collada_param_scope_detail {

// An element without such children still records a count of 0, so its matching pop removes nothing
// from the outer scopes.
void PushChildren(xmlNodePtr element, const char* name, std::vector<xmlNodePtr>& elements,
                  std::vector<int32_t>& counts)
{
    const size_t before = elements.size();
    VykColladaDom::CollectChildren(element, name, elements);
    counts.push_back(static_cast<int32_t>(elements.size() - before));
}

void PopChildren(std::vector<xmlNodePtr>& elements, std::vector<int32_t>& counts)
{
    if (counts.empty())
        return;
    elements.resize(elements.size() - static_cast<size_t>(counts.back()));
    counts.pop_back();
}

xmlNodePtr FindLast(const std::vector<xmlNodePtr>& elements, const char* attribute, const char* value)
{
    // The test comes before the decrement, so the unsigned index starts at size - 1 and an empty
    // vector never enters the body.
    for (size_t i = elements.size(); i-- > 0;) {
        if (VykColladaDom::AttributeEquals(elements[i], attribute, value))
            return elements[i];
    }
    return nullptr;
}

} // namespace vyk_collada_param_scope_detail

void VykColladaParamScope::Push(xmlNodePtr element)
{
    vyk_collada_param_scope_detail::PushChildren(element, "newparam", mNewParams, mNewParamCounts);
    vyk_collada_param_scope_detail::PushChildren(element, "setparam", mSetParams, mSetParamCounts);
}

void VykColladaParamScope::Pop()
{
    vyk_collada_param_scope_detail::PopChildren(mNewParams, mNewParamCounts);
    vyk_collada_param_scope_detail::PopChildren(mSetParams, mSetParamCounts);
}

xmlNodePtr VykColladaParamScope::FindNewParam(const char* sid) const
{
    return vyk_collada_param_scope_detail::FindLast(mNewParams, "sid", sid);
}

xmlNodePtr VykColladaParamScope::FindSetParam(const char* ref) const
{
    return vyk_collada_param_scope_detail::FindLast(mSetParams, "ref", ref);
}

VykColladaParamScope::Entered::Entered(VykColladaParamScope& scope, std::initializer_list<xmlNodePtr> elements)
    : mScope(scope)
{
    for (xmlNodePtr element : elements) {
        mScope.Push(element);
        ++mCount;
    }
}

VykColladaParamScope::Entered::~Entered()
{
    for (; mCount > 0; --mCount)
        mScope.Pop();
}
