/*
 * Tests the metadata descriptors. Each kind, made by its type class, answers only its own
 * interface and calls only its own visit operation. Lengths reject negative values and keep the
 * last good one. Each descriptor has a single change subject. Start-up registers seven types, in a
 * fixed order, in a catalog keyed by interface GUID. A recording visitor and an observer stub
 * stand in for real clients.
 */
#include "framework/Metadata.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each visit as the operation's name, checking the interface it was handed works.
class TRecordingVisitor : public TInterfacedObject, public IMetadataVisitor {
    QX_CLASS(TRecordingVisitor, TInterfacedObject, IMetadataVisitor)
public:
    // BCD, Currency and Float are handed a plain IMetadata, so only their names are recorded and
    // no identity is taken.
    void VisitBCD(const IPtr<IMetadata>&) override { calls.push_back("BCD"); }
    void VisitBoolean(const IPtr<IMetadataBoolean>& m) override { Record("Boolean", m); }
    void VisitCurrency(const IPtr<IMetadata>&) override { calls.push_back("Currency"); }
    void VisitDate(const IPtr<IMetadataDate>& m) override { Record("Date", m); }
    void VisitGUID(const IPtr<IMetadataGUID>& m) override { Record("GUID", m); }
    void VisitInteger(const IPtr<IMetadataInteger>& m) override { Record("Integer", m); }
    void VisitInt64(const IPtr<IMetadataInt64>& m) override { Record("Int64", m); }
    void VisitLiteral(const IPtr<IMetadataLiteral>& m) override {
        Record("Literal", m);
        // Holds the length from the last Literal or String visit, read through the interface the
        // visit passed in; -1 means no such visit has happened.
        length = m->GetLength();
    }
    void VisitFloat(const IPtr<IMetadata>&) override { calls.push_back("Float"); }
    void VisitString(const IPtr<IMetadataString>& m) override {
        Record("String", m);
        length = m->GetLength();
    }

    // Names of the visit operations, in the order they were called.
    std::vector<std::string> calls;
    // Identities of the descriptors handed to each recorded visit, compared by the test with the
    // visited descriptor's own identity.
    std::vector<IInterface*> visited;
    int32_t length = -1;

private:
    template <class T> void Record(const char* name, const IPtr<T>& m) {
        calls.push_back(name);
        // The test expects this identity to equal m.identity() taken through IMetadata, which
        // shows the visit handed back the same descriptor.
        visited.push_back(m.identity());
    }
};

class TObserverStub : public TInterfacedObject, public IObserver {
    QX_CLASS(TObserverStub, TInterfacedObject, IObserver)
public:
    void Update(const IInterfacePtr&) override {}
};

struct KindCase {
    const char* visit;
    TGUID iid;
    TMetadataTypeClass type;
    const char* className;
};

// Row order matters: the factory test expects the catalog to iterate in exactly this order, and
// the unit test expects seven entries.
const KindCase kKinds[] = {
    {"String", IMetadataString::IID, &TMetadataType_String::StaticClass(), "TMetadata_String"},
    {"Literal", IMetadataLiteral::IID, &TMetadataType_Literal::StaticClass(), "TMetadata_Literal"},
    {"Integer", IMetadataInteger::IID, &TMetadataType_Integer::StaticClass(), "TMetadata_Integer"},
    {"Int64", IMetadataInt64::IID, &TMetadataType_Int64::StaticClass(), "TMetadata_Int64"},
    {"Boolean", IMetadataBoolean::IID, &TMetadataType_Boolean::StaticClass(), "TMetadata_Boolean"},
    {"Date", IMetadataDate::IID, &TMetadataType_Date::StaticClass(), "TMetadata_Date"},
    {"GUID", IMetadataGUID::IID, &TMetadataType_GUID::StaticClass(), "TMetadata_GUID"},
};

TEST(MetadataTest, EachKindAnswersItsOwnInterfaceAndVisitOperation) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.visit);
        IPtr<IMetadata> m = k.type->CreateMetadata();
        ASSERT_TRUE(m);
        // The type class must build the concrete descriptor class named in the row, not just any
        // IMetadata.
        EXPECT_EQ(dynamic_cast<TObject*>(m.get())->ClassName(), k.className);
        EXPECT_EQ(m->GetName(), "");
        m->SetName("Field");
        EXPECT_EQ(m->GetName(), "Field");
        for (const KindCase& other : kKinds)
            EXPECT_EQ(Supports(m, other.iid), &other == &k) << other.visit;

        auto visitor = MakeIntf<TRecordingVisitor>();
        IntfCast<IVisitable>(m)->Accept(IPtr<IMetadataVisitor>(visitor));
        // Exactly one call, so accepting does not also run the other visit operations.
        EXPECT_EQ(visitor->calls, std::vector<std::string>{k.visit});
        EXPECT_EQ(visitor->visited, std::vector<IInterface*>{m.identity()});
    }
}

TEST(MetadataTest, LengthIsNeverNegative) {
    auto s = MakeAs<IMetadataString, TMetadata_String>();
    auto l = MakeAs<IMetadataLiteral, TMetadata_Literal>(12);
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(l->GetLength(), 12);
    s->SetLength(5);
    s->SetLength(0); // zero, no limit, is accepted
    EXPECT_EQ(s->GetLength(), 0);
    s->SetLength(5);
    // Both -1 and INT32_MIN raise EAssertionFailed; rfind at position 0 checks that the message
    // starts with the given text.
    for (int32_t bad : {-1, INT32_MIN}) {
        try {
            s->SetLength(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message().rfind("Invalid Value (positive only)", 0), 0u) << e.Message();
        }
        EXPECT_THROW(l->SetLength(bad), EAssertionFailed);
    }
    // The refused values left the earlier lengths, 5 and 12, untouched.
    EXPECT_EQ(s->GetLength(), 5);
    EXPECT_EQ(l->GetLength(), 12);
    // The constructor checks its length argument the same way and raises for -3.
    EXPECT_THROW((MakeAs<IMetadataString, TMetadata_String>(-3)), EAssertionFailed);

    auto visitor = MakeIntf<TRecordingVisitor>();
    IntfCast<IVisitable>(s)->Accept(IPtr<IMetadataVisitor>(visitor));
    // The literal is visited last, so length ends at 12 rather than the string's 5.
    IntfCast<IVisitable>(l)->Accept(IPtr<IMetadataVisitor>(visitor));
    EXPECT_EQ(visitor->length, 12); // read through the interface handed to the visitor
}

TEST(MetadataTest, VisitorsWithoutTheVisitorInterface) {
    // The plain descriptor visits nothing, whatever the visitor.
    auto plain = MakeAs<IVisitable, TMetadata>();
    auto visitor = MakeIntf<TRecordingVisitor>();
    plain->Accept(IPtr<IMetadataVisitor>(visitor));
    // The plain descriptor takes even a non-visitor without raising.
    plain->Accept(MakeAs<IMetadata, TMetadata>());
    EXPECT_TRUE(visitor->calls.empty());

    // A kind refuses a visitor that is not a metadata visitor, visiting nothing.
    auto s = MakeAs<IVisitable, TMetadata_String>();
    try {
        // A kind given an interface that is not a metadata visitor raises EIntfCastError, and so
        // does nullptr below.
        s->Accept(MakeAs<IMetadata, TMetadata>());
        FAIL() << "accepted a non-visitor";
    } catch (const EIntfCastError& e) {
        EXPECT_EQ(e.Message(), "Interface not supported");
    }
    EXPECT_THROW(s->Accept(nullptr), EIntfCastError);
}

TEST(MetadataTest, OneChangeSubjectPerDescriptor) {
    auto m = MakeAs<IMetadata, TMetadata_Boolean>();
    IPtr<ISubject> first = IntfCast<ISubject>(m);
    IPtr<ISubject> second = IntfCast<ISubject>(m);
    auto* descriptor = dynamic_cast<TMetadata*>(m.get());
    // Each call returns the same subject object, not a new one.
    EXPECT_EQ(descriptor->ChangeSubject().identity(), descriptor->ChangeSubject().identity());
    // Whichever ISubject reference is used, the observers land on the one change subject.
    IPtr<IObserver> observer = MakeAs<IObserver, TObserverStub>();
    // Attaching through one ISubject and iterating through the other finds exactly the one
    // observer.
    first->Attach(observer);
    IPtr<IObserverIterator> it = second->GetIterator();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), observer);
    EXPECT_FALSE(it->MoveNext());
    // The ISubject handed out is the descriptor's own: checking for it keeps the count right.
    EXPECT_TRUE(Supports(m, ISubject::IID));
    EXPECT_TRUE(Supports(m, ISubject::IID));
    EXPECT_EQ(m->GetName(), "");
}

TEST(MetadataTypeFactoryTest, StartUpRegistersSevenKindsInOrder) {
    // Finalising first gives a fresh catalog whatever earlier tests registered.
    FinalizeMetadata();
    InitializeMetadata();
    IPtr<ICatalog_GUIDClass> catalog = TMetadataTypeFactory::GetCatalog();
    std::vector<TGUID> guids;
    std::vector<TClass> classes;
    for (auto it = catalog->GetIterator(); it->MoveNext();) {
        guids.push_back(it->Current()->GetGUID());
        classes.push_back(it->Current()->GetClass());
    }
    ASSERT_EQ(guids.size(), std::size(kKinds));
    for (size_t i = 0; i < guids.size(); ++i) {
        EXPECT_EQ(guids[i], kKinds[i].iid) << i;
        EXPECT_EQ(classes[i], kKinds[i].type) << i;
    }

    // A descriptor finds its type by the interfaces it answers.
    EXPECT_EQ(catalog->FindByInterface(MakeAs<IMetadata, TMetadata_Date>()),
              &TMetadataType_Date::StaticClass());

    try {
        // A second class under a GUID already in use raises, and the lookup below shows the first
        // mapping stays.
        TMetadataTypeFactory::Register(IMetadataDate::IID, &TMetadataType_String::StaticClass());
        FAIL() << "registered twice";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "class {00259D29-6F23-4901-9C64-0127BA5DDF11} already registered.");
    }
    EXPECT_EQ(catalog->Find(IMetadataDate::IID), &TMetadataType_Date::StaticClass());
    // The abstract base type cannot create a descriptor and raises EAbstractError.
    EXPECT_THROW(TMetadataType::StaticClass().CreateMetadata(), EAbstractError);

    FinalizeMetadata();
    // After finalisation the catalog handed out is new and empty, so the lookup gives null.
    EXPECT_FALSE(TMetadataTypeFactory::GetCatalog()->Find(IMetadataDate::IID)); // a fresh catalog
    FinalizeMetadata();
}

} // namespace
