// The base of every grouping class (documents, scenes, animation stacks and
// layers, audio layers, selection sets, display layers): its members are the
// objects connected as sources of its root property. It holds no data of its
// own; membership lives only in those connections.
#pragma once

#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCollection : public VykObject
{
    VYK_OBJECT_DECLARE(VykCollection, VykObject)

    // ---- Virtual interface after the object's 23 slots, order fixed
    // Disconnects every member; the former members still exist.
    virtual void Clear();
    // Connects the object as a source of the root; false for a null object or
    // when the connection is refused.
    virtual bool AddMember(VykObject* object);
    // False for a null object or one that is not a member.
    virtual bool RemoveMember(VykObject* object);
    virtual bool IsMember(const VykObject* object) const;
    // Sets the selection state of every member.
    virtual void SetSelectedAll(bool selected);

    // ---- Member access (the root's source objects, in connection order)
    int GetMemberCount() const;
    int GetMemberCount(const VykCriteria& criteria) const;
    // Null out of range.
    VykObject* GetMember(int index = 0) const;
    VykObject* GetMember(const VykCriteria& criteria, int index = 0) const;
    // The first member whose name (with its namespace) equals name exactly;
    // null when none does.
    VykObject* FindMember(const char* name) const;

    // Members of class T or a class derived from it.
    template <typename T>
    int GetMemberCount() const
    {
        return GetMemberCount(VykCriteria::ObjectType(T::ClassId));
    }
    template <typename T>
    T* GetMember(int index = 0) const
    {
        return static_cast<T*>(GetMember(VykCriteria::ObjectType(T::ClassId), index));
    }

protected:
    VykCollection(VykManager* manager, const char* name);
    ~VykCollection() override;
};
