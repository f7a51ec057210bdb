/*
 * Checks the list made by NewInterfaceList. Every IPtr holding it sees one shared list, entries
 * are matched by object identity rather than by interface pointer, and index errors raise
 * EListError without changing the list. TThing exists only to give distinct objects.
 */
#include "platform/rtl/IntfList.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct IThing : virtual IInterface {
    QX_INTERFACE_ID("{3BB421B8-2554-41A5-AAB9-FB0871BE5413}")
};
class TThing : public TInterfacedObject, public IThing {
    QX_CLASS(TThing, TInterfacedObject, IThing)
};

TEST(InterfaceListTest, SharedListByIdentity) {
    IPtr<IInterfaceList> list = NewInterfaceList();
    IPtr<IInterfaceList> sameList = list; // a second holder sees every change
    IInterfacePtr a = MakeAs<IInterface, TThing>();
    IInterfacePtr b = MakeAs<IInterface, TThing>();
    // The list becomes a,b,a. Remove(a) takes index 0 and leaves b,a. Insert(2,b) appends, since
    // an index equal to Count is allowed, giving b,a,b. Put(0,a) gives a,a,b, and Delete(1) leaves
    // a,b.
    EXPECT_EQ(list->Add(a), 0);
    EXPECT_EQ(list->Add(b), 1);
    EXPECT_EQ(list->Add(a), 2);
    EXPECT_EQ(sameList->Count(), 3);
    EXPECT_EQ(list->IndexOf(IntfCast<IThing>(a)), 0); // another interface of the same object
    EXPECT_EQ(list->IndexOf(MakeAs<IInterface, TThing>()), -1);
    EXPECT_EQ(list->Remove(a), 0); // first occurrence only
    EXPECT_EQ(list->Items(0), b);
    EXPECT_EQ(list->Items(1), a);
    list->Insert(2, b);
    list->Put(0, a);
    EXPECT_EQ(list->Items(0), a);
    EXPECT_EQ(list->Items(2), b);
    list->Delete(1);
    EXPECT_EQ(list->Count(), 2);
    list->Clear();
    EXPECT_EQ(sameList->Count(), 0);
}

// Each call uses an index outside the allowed range: 0 to Count-1 for get, put and delete, and 0
// to Count for insert. After each call the single entry is still there.
TEST(InterfaceListTest, IndexOutsideRaisesAndChangesNothing) {
    IPtr<IInterfaceList> list = NewInterfaceList();
    IInterfacePtr a = MakeAs<IInterface, TThing>();
    list->Add(a);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    Case cases[] = {
        {"get -1", [&] { list->Get(-1); }, "List index out of bounds (-1)"},
        {"get count", [&] { list->Get(1); }, "List index out of bounds (1)"},
        {"put past end", [&] { list->Put(1, a); }, "List index out of bounds (1)"},
        {"delete past end", [&] { list->Delete(5); }, "List index out of bounds (5)"},
        {"insert past end", [&] { list->Insert(2, a); }, "List index out of bounds (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(list->Count(), 1);
    }
}

} // namespace
