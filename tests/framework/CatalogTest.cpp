/*
 * Tests the catalogs, which are lists of entries keyed by text or GUID. Keys are compared with
 * ASCII-only case folding, and a lookup returns the first matching entry. The interface catalog is
 * covered for its flags on duplicate and empty IDs, Replace, removal by identity, live iterators
 * and visitor dispatch. The class catalog returns the index of each Add and shares its list with
 * callers, and the GUID catalog looks classes up by GUID, by an object's interfaces or by class.
 * The program-wide class factory catalog is reset by FinalizeClassesFactory.
 */
#include "framework/Catalog.h"
#include "framework/Classes.Factory.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Two interfaces with distinct IDs, which the GUID catalog test registers and looks up objects by.
struct IAlpha : virtual IInterface {
    QX_INTERFACE_ID("{0A1B2C3D-0000-4000-8000-000000000001}")
};
struct IBeta : virtual IInterface {
    QX_INTERFACE_ID("{0A1B2C3D-0000-4000-8000-000000000002}")
};
class TAlpha : public TInterfacedObject, public IAlpha {
    QX_CLASS(TAlpha, TInterfacedObject, IAlpha)
};
// TAlphaBeta supports both interfaces, so it can match two GUID entries at once.
class TAlphaBeta : public TAlpha, public IBeta {
    QX_CLASS(TAlphaBeta, TAlpha, IBeta)
};

// Makes a new object on each call, so tests can tell entries apart by identity.
IInterfacePtr NewThing() {
    return MakeAs<IInterface, TAlpha>();
}

// The message of the exception call raises, or nothing when it does not raise.
std::optional<std::string> RaisedBy(const std::function<void()>& call) {
    // Gives back the message of a framework Exception; other exception types are not caught and
    // reach the test.
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return std::nullopt;
}

TEST(CatalogKeyTest, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    // Only A-Z and a-z are folded. "@" and "`" differ just by 0x20, as letters of the two cases
    // do, yet still count as different. The views with embedded NULs show that the whole length is
    // compared and not only the part up to a NUL.
    Case cases[] = {
        {"OnMessage.256.13", "onmessage.256.13", true},
        {"TcxButton", "TCXBUTTON", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"@", "`", false}, // differ only in bit 5, but are not letters
        {"[", "{", false},
        {"_", "\x7f", false},
        {"\xc3\xa4", "\xc3\x84", false}, // UTF-8 a-umlaut and A-umlaut: no locale folding
        {std::string_view("a\0b", 3), std::string_view("A\0C", 3), false},
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameCatalogKey(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(IntfCatalogTest, AddRulesByFlags) {
    struct Case {
        const char* name;
        bool allowDuplicates, allowEmptyID;
        std::vector<std::string> ids; // added in order; only the last may raise
        std::optional<std::string> error;
    };
    // The error text repeats the ID as it was given, not folded. An empty ID is refused even when
    // duplicates are allowed. With empty IDs allowed, the duplicate test is skipped altogether, so
    // "a" twice is accepted.
    Case cases[] = {
        {"duplicate key",
         false,
         false,
         {"OnMessage.256.13", "OnMessage.256.13"},
         "interface OnMessage.256.13 already registered."},
        {"duplicate after folding",
         false,
         false,
         {"OnMessage.256.13", "onmessage.256.13"},
         "interface onmessage.256.13 already registered."},
        {"empty key", false, false, {""}, "TCatalog_Intf: Empty ID is not allowed."},
        {"empty key with duplicates allowed", true, false, {""}, "TCatalog_Intf: Empty ID is not allowed."},
        {"duplicates allowed", true, false, {"a", "A"}, std::nullopt},
        {"empty IDs allowed skip the duplicate test", false, true, {"a", "a", "", ""}, std::nullopt},
        {"distinct keys", false, false, {"OnMessage.256.13", "OnMessage.256.38"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto catalog = MakeAs<ICatalog_Intf, TCatalog_Intf>("", c.allowDuplicates, c.allowEmptyID);
        std::vector<IInterfacePtr> added;
        std::optional<std::string> error;
        for (const std::string& id : c.ids) {
            IInterfacePtr thing = NewThing();
            // Only IDs whose Add raised nothing are recorded, so the walk below must see exactly
            // these objects, in order.
            error = RaisedBy([&] { catalog->Add(id, thing); });
            if (!error)
                added.push_back(thing);
        }
        EXPECT_EQ(error, c.error);
        // A refused Add leaves the catalog as it was.
        int count = 0;
        for (auto it = catalog->GetIterator(); it->MoveNext(); ++count)
            EXPECT_EQ(it->Current()->GetIntf(), added[static_cast<size_t>(count)]);
        EXPECT_EQ(static_cast<size_t>(count), added.size());
    }
    auto anon = MakeAs<ICatalog_Intf, TCatalog_Intf>();
    // A default-made catalog refuses empty IDs, so an anonymous entry raises the same error as
    // Add("").
    EXPECT_EQ(RaisedBy([&] { anon->AddAnonymous(NewThing()); }), "TCatalog_Intf: Empty ID is not allowed.");
}

TEST(IntfCatalogTest, FindFirstMatchReplaceAndNilEntries) {
    // Empty IDs are allowed here, which also turns off the duplicate test, so "Key" and "KEY" can
    // both be added.
    auto catalog = MakeAs<ICatalog_Intf, TCatalog_Intf>("keys", false, true);
    EXPECT_EQ(catalog->GetName(), "keys");
    EXPECT_FALSE(catalog->Find("x"));
    IInterfacePtr first = NewThing(), second = NewThing(), third = NewThing();
    IPtr<IIntfItem> item = catalog->Add("Key", first);
    EXPECT_EQ(item->GetID(), "Key");
    EXPECT_EQ(item->GetIntf(), first);
    catalog->Add("KEY", second);
    EXPECT_EQ(catalog->Find("key"), first); // the first registration wins

    // The key matches all three spellings after folding, yet only the first entry's interface
    // changes.
    catalog->Replace("kEy", third); // only the first entry
    EXPECT_EQ(catalog->Find("key"), third);
    catalog->Replace("missing", first); // nothing, no error
    EXPECT_FALSE(catalog->Find("missing"));

    // An entry whose interface is none is not found, so a strict catalog takes its key again.
    auto strict = MakeAs<ICatalog_Intf, TCatalog_Intf>();
    // The strict catalog accepts a second "OnHint" because its duplicate test does not find the
    // entry whose interface is null.
    strict->Add("OnHint", nullptr);
    EXPECT_FALSE(strict->Find("OnHint"));
    strict->Add("OnHint", first);
    EXPECT_EQ(strict->Find("onhint"), nullptr); // the nil entry is first and still answers
    // ... which is the rule: Find gives the first entry's interface. Replace fills it.
    strict->Replace("OnHint", second);
    EXPECT_EQ(strict->Find("OnHint"), second);
}

TEST(IntfCatalogTest, RemoveByIdentityAndClear) {
    // Duplicates are allowed so that one object can sit under two keys.
    auto catalog = MakeAs<ICatalog_Intf, TCatalog_Intf>("", true, false);
    IInterfacePtr shared = NewThing(), other = NewThing();
    catalog->Add("a", shared);
    catalog->Add("b", other);
    catalog->Add("c", shared);
    catalog->Remove(NewThing()); // never added
    std::vector<std::string> ids;
    // The earlier entry "a" goes, and "c", which holds the same object, stays.
    catalog->Remove(shared); // only the earlier entry
    for (auto it = catalog->GetIterator(); it->MoveNext();)
        ids.push_back(it->Current()->GetID());
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c"}));
    catalog->Clear();
    EXPECT_FALSE(catalog->GetIterator()->MoveNext());
}

TEST(IntfCatalogTest, IteratorReadsTheLiveListAndOutlivesTheCatalog) {
    auto catalog = MakeAs<ICatalog_Intf, TCatalog_Intf>();
    IPtr<IIntfItemIterator> it = catalog->GetIterator();
    EXPECT_FALSE(it->Current());
    EXPECT_FALSE(it->MoveNext());
    EXPECT_FALSE(it->Current());

    catalog->Add("one", NewThing());
    catalog->Add("two", NewThing());
    // The iterator was made while the catalog was empty, yet it finds both entries added
    // afterwards.
    ASSERT_TRUE(it->MoveNext()); // sees entries added after it was made
    EXPECT_EQ(it->Current()->GetID(), "one");
    ASSERT_TRUE(it->MoveNext());
    // After the end, Current still returns the last entry instead of nothing.
    EXPECT_FALSE(it->MoveNext());
    EXPECT_EQ(it->Current()->GetID(), "two"); // stays on the last

    catalog = nullptr; // the iterator keeps the list
    EXPECT_EQ(it->Current()->GetID(), "two");
    // Reset moves back before the first entry of the list the iterator holds, even though the
    // catalog itself is released.
    it->Reset();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current()->GetID(), "one");
}

// Records the identity of every catalog it visits, so the test can check which object Accept
// passed on.
class TCatalogVisitor : public TInterfacedObject, public ICatalogVisitor {
    QX_CLASS(TCatalogVisitor, TInterfacedObject, ICatalogVisitor)
public:
    void Visit(const IPtr<ICatalog_Intf>& catalog) override { visited.push_back(catalog.identity()); }
    std::vector<IInterface*> visited;
};

TEST(IntfCatalogTest, AcceptVisitsOnlyCatalogVisitors) {
    auto catalog = MakeAs<ICatalog_Intf, TCatalog_Intf>();
    auto visitor = MakeIntf<TCatalogVisitor>();
    IntfCast<IVisitable>(catalog)->Accept(IPtr<ICatalogVisitor>(visitor));
    ASSERT_EQ(visitor->visited.size(), 1u);
    EXPECT_EQ(visitor->visited[0], catalog.identity());
    // An argument that is not an ICatalogVisitor, or is null, is ignored without raising.
    EXPECT_NO_THROW(IntfCast<IVisitable>(catalog)->Accept(NewThing()));
    EXPECT_NO_THROW(IntfCast<IVisitable>(catalog)->Accept(nullptr));
}

TEST(ClassCatalogTest, AddRulesIndexAndSharedList) {
    auto catalog = MakeAs<ICatalog_Class, TCatalog_Class>();
    TClass alpha = &TAlpha::StaticClass(), both = &TAlphaBeta::StaticClass();
    EXPECT_EQ(catalog->Find("TCXBUTTON"), nullptr);
    // Add returns the position of the new entry, counting from 0.
    EXPECT_EQ(catalog->Add("TCXBUTTON", alpha), 0);
    // The name differs only in case, so it clashes with "TCXBUTTON"; the message repeats the name
    // as given.
    EXPECT_EQ(RaisedBy([&] { catalog->Add("TcxButton", both); }), "class TcxButton already registered.");
    EXPECT_EQ(RaisedBy([&] { catalog->Add("", both); }), "TCatalog_Class: Empty Name is not allowed.");
    EXPECT_EQ(catalog->Find("tcxbutton"), alpha);

    // A name registered without a class finds nothing and may be registered again.
    EXPECT_EQ(catalog->Add("TcxMemo", nullptr), 1);
    // The entry with a null class does not block its name, so the same name is added again at
    // index 2.
    EXPECT_EQ(catalog->Add("TCXMEMO", both), 2);
    EXPECT_EQ(catalog->Find("TcxMemo"), nullptr); // the first entry still wins

    // GetList is the catalog's own list.
    IPtr<IInterfaceList> list = catalog->GetList();
    EXPECT_EQ(list->Count(), 3);
    // The list is the catalog's own, so deleting its first entry takes "TCXBUTTON" out of the
    // catalog.
    list->Delete(0);
    EXPECT_EQ(catalog->Find("TcxButton"), nullptr);
    IPtr<IClassItemIterator> it = catalog->GetIterator();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current()->GetName(), "TcxMemo");
    EXPECT_EQ(it->Current()->GetClass(), nullptr);
}

TEST(GUIDClassCatalogTest, AddFindByGuidInterfaceAndClass) {
    auto catalog = MakeAs<ICatalog_GUIDClass, TCatalog_GUIDClass>();
    TClass alpha = &TAlpha::StaticClass(), both = &TAlphaBeta::StaticClass();
    // Add returns the position of the new entry here too.
    EXPECT_EQ(catalog->Add(IBeta::IID, both), 0);
    EXPECT_EQ(catalog->Add(IAlpha::IID, alpha), 1);
    EXPECT_EQ(RaisedBy([&] { catalog->Add(IAlpha::IID, both); }),
              "class {0A1B2C3D-0000-4000-8000-000000000001} already registered.");
    EXPECT_EQ(catalog->Add(TGUID{}, alpha), 2); // the all-zero GUID is a key like any other

    EXPECT_EQ(catalog->Find(IAlpha::IID), alpha);
    EXPECT_EQ(catalog->Find(TGUID::Parse("{0A1B2C3D-0000-4000-8000-0000000000FF}")), nullptr);

    struct Case {
        const char* name;
        IInterfacePtr intf;
        TClass cls;
        TClass want;
    };
    // FindByInterface goes through the GUIDs in registration order and returns the first one the
    // object supports. TAlphaBeta supports IBeta at index 0 as well as IAlpha at index 1, so it
    // gets the class registered at index 0.
    Case cases[] = {
        // Supports both registered GUIDs: the earlier registration (IBeta) wins.
        {"both", MakeAs<IInterface, TAlphaBeta>(), both, both},
        {"alpha only", MakeAs<IInterface, TAlpha>(), alpha, alpha},
        {"none", nullptr, nullptr, nullptr},
        {"unregistered", MakeAs<IInterface, TCatalogVisitor>(), &TCatalogVisitor::StaticClass(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalog->FindByInterface(c.intf), c.want);
        EXPECT_EQ(catalog->FindByClass(c.cls), c.want);
    }
    // Three entries: the refused third Add left nothing behind.
    int count = 0;
    for (auto it = catalog->GetIterator(); it->MoveNext(); ++count)
        ;
    EXPECT_EQ(count, 3);
}

TEST(ClassFactoryTest, ProgramWideCatalogKeepsTheFirstRegistration) {
    // Finalising first leaves this test with an empty catalog, whatever earlier tests registered.
    FinalizeClassesFactory();
    TClass alpha = &TAlpha::StaticClass(), both = &TAlphaBeta::StaticClass();
    IPtr<ICatalog_Class> catalog = TClassFactory::Catalog();
    // The catalog stays the same object from call to call until it is finalised.
    EXPECT_EQ(TClassFactory::Catalog(), catalog);
    EXPECT_EQ(TClassFactory::Register("TAlphaVisitor", alpha), 0);
    EXPECT_EQ(RaisedBy([&] { TClassFactory::Register("talphavisitor", both); }),
              "class talphavisitor already registered.");
    EXPECT_EQ(TClassFactory::Catalog()->Find("TALPHAVISITOR"), alpha);
    FinalizeClassesFactory();
    // After finalising, Catalog() returns a new, empty catalog, so the earlier registration is
    // gone.
    EXPECT_EQ(TClassFactory::Catalog()->Find("TAlphaVisitor"), nullptr); // a fresh catalog
    // Finalising again leaves no registrations behind for later tests.
    FinalizeClassesFactory();
}

} // namespace
