/*
 * Tests the visitable wrappers and the form visitors. A wrapper registered for an object's class
 * holds that object, and Accept checks the object's kind and the visitor's interface before
 * calling the one visit operation that matches. TRecordingVisitor logs which operation ran and on
 * what. That log lets the tests check every field kind, a data set, a null object and mismatched
 * pairs. Form visitors are looked up in the class factory catalog by name, then used to show a
 * form, make it an MDI child or run it modally.
 */
#include "framework/Classes.Factory.h"
#include "framework/Form.Visitor.h"
#include "framework/Patterns.VCL.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records which operation was called, with the field's name.
class TRecordingVisitor : public TInterfacedObject, public IFieldVisitor, public IDataSetVisitor {
    // Implements both the field and the data-set visitor interfaces, so one instance can be given
    // to any wrapper in the first test.
    QX_CLASS(TRecordingVisitor, TInterfacedObject, IFieldVisitor, IDataSetVisitor)
public:
    void VisitBCDField(TField* f) override { Log("BCD", f); }
    void VisitBLOBField(TField* f) override { Log("BLOB", f); }
    void VisitBooleanField(TField* f) override { Log("Boolean", f); }
    void VisitDateField(TField* f) override { Log("Date", f); }
    void VisitFloatField(TField* f) override { Log("Float", f); }
    void VisitFmtBCDField(TField* f) override { Log("FmtBCD", f); }
    void VisitIntegerField(TField* f) override { Log("Integer", f); }
    void VisitSmallIntField(TField* f) override { Log("SmallInt", f); }
    void VisitStringField(TField* f) override { Log("String", f); }
    void VisitSQLTimeStampField(TField* f) override { Log("SQLTimeStamp", f); }
    void Visit(TClientDataSet* ds) override { calls.push_back("DataSet:" + (ds ? ds->Name() : "none")); }
    std::vector<std::string> calls;

private:
    // Entries read "Kind:FieldName", or "Kind:none" when the wrapper passes a null field.
    void Log(const char* what, TField* f) { calls.push_back(std::string(what) + ":" + (f ? f->FieldName() : "none")); }
};

// Has only the form interface, for checking that a field wrapper refuses it and a form wrapper
// accepts it.
class TFormOnlyVisitor : public TInterfacedObject, public IFormVisitor {
    QX_CLASS(TFormOnlyVisitor, TInterfacedObject, IFormVisitor)
public:
    void Visit(TForm*) override { ++visits; }
    int visits = 0;
};

// The wrapper registered for an object's class, made from its class reference.
IPtr<IVisitable> WrapperFor(TObject* obj) {
    // Matches the class name exactly, so a subclass without an entry of its own gets no wrapper;
    // the empty IPtr then fails the caller's ASSERT.
    for (const auto& entry : TVisitableFactory::Registry())
        if (entry.ObjectClassName == obj->ClassName()) {
            // Every registered wrapper class is taken to derive from TVisitable_TObject, since it
            // is static_cast to that so SetObject can be called.
            auto* wrapper = static_cast<TVisitable_TObject*>(entry.VisitableClass->NewInstance());
            wrapper->SetObject(obj);
            return IPtr<IVisitable>(wrapper);
        }
    return {};
}

class PatternsVCLTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializePatterns();
        InitializePatternsVCL();
        InitializeClassesFactory();
        InitializeFormVisitor();
    }
    void TearDown() override {
        FinalizeClassesFactory();
        FinalizePatterns();
    }
};

TEST_F(PatternsVCLTest, EachFieldKindReachesItsOwnVisitOperation) {
    TClientDataSet ds;
    struct {
        const char* name;
        TFieldType type;
        const char* expected;
    } cases[] = {
        {"S", TFieldType::ftString, "String:S"},         {"I", TFieldType::ftInteger, "Integer:I"},
        {"SI", TFieldType::ftSmallint, "SmallInt:SI"},   {"F", TFieldType::ftFloat, "Float:F"},
        {"M", TFieldType::ftCurrency, "Float:M"},        {"B", TFieldType::ftBCD, "BCD:B"},
        {"FB", TFieldType::ftFMTBcd, "FmtBCD:FB"},       {"D", TFieldType::ftDate, "Date:D"},
        {"TS", TFieldType::ftTimeStamp, "SQLTimeStamp:TS"}, {"L", TFieldType::ftBoolean, "Boolean:L"},
        {"BL", TFieldType::ftBlob, "BLOB:BL"},
    };
    // String fields need a size, here 10, and the other kinds take 0. Currency has no visit
    // operation of its own and is expected to reach VisitFloatField.
    for (const auto& c : cases)
        ds.FieldDefs().Add(c.name, c.type, c.type == TFieldType::ftString ? 10 : 0);
    // CreateDataSet turns the definitions into fields, which FieldByName then finds by name.
    ds.CreateDataSet();
    auto visitor = MakeIntf<TRecordingVisitor>();
    for (const auto& c : cases) {
        visitor->calls.clear();
        IPtr<IVisitable> wrapper = WrapperFor(ds.FieldByName(c.name));
        ASSERT_TRUE(wrapper) << c.name;
        // A fresh wrapper per field, with the log cleared each round, so each case must log
        // exactly one entry.
        wrapper->Accept(IInterfacePtr(visitor));
        EXPECT_EQ(visitor->calls, std::vector<std::string>{c.expected});
    }
    ds.SetName("cdsList");
    TPacketDataSet packet;
    packet.SetName("Packet");
    visitor->calls.clear();
    // The packet's wrapper calls the data-set Visit with the packet itself, logged by its name.
    WrapperFor(&packet)->Accept(IInterfacePtr(visitor));
    EXPECT_EQ(visitor->calls, std::vector<std::string>{"DataSet:Packet"});
}

TEST_F(PatternsVCLTest, WrongObjectsAndVisitorsAreRefusedBeforeAnyCall) {
    TClientDataSet ds;
    ds.FieldDefs().Add("S", TFieldType::ftString, 10);
    ds.CreateDataSet();
    auto visitor = MakeIntf<TRecordingVisitor>();
    // A wrapper over an object of another kind.
    auto wrongKind = MakeIntf<TVisitable_TStringField>(static_cast<TObject*>(&ds));
    EXPECT_THROW(wrongKind->Accept(IInterfacePtr(visitor)), EInvalidCast);
    // No object passes and reaches the visitor as none.
    MakeIntf<TVisitable_TStringField>()->Accept(IInterfacePtr(visitor));
    EXPECT_EQ(visitor->calls, std::vector<std::string>{"String:none"});
    // A form wrapper with a visitor that has only the field interface.
    TForm form;
    // The field visitor lacks IFormVisitor, so the form wrapper's Accept throws EIntfCastError.
    EXPECT_THROW(MakeIntf<TVisitable_TForm>(&form)->Accept(IInterfacePtr(visitor)), EIntfCastError);
    auto formVisitor = MakeIntf<TFormOnlyVisitor>();
    EXPECT_THROW(MakeIntf<TVisitable_TStringField>(ds.FieldByName("S"))->Accept(IInterfacePtr(formVisitor)),
                 EIntfCastError);
    // The refused Accept above must not have reached the form visitor.
    EXPECT_EQ(formVisitor->visits, 0);
    MakeIntf<TVisitable_TForm>(&form)->Accept(IInterfacePtr(formVisitor));
    EXPECT_EQ(formVisitor->visits, 1);
}

TEST_F(PatternsVCLTest, FormVisitorsShowDockAndRunModally) {
    auto catalog = TClassFactory::Catalog();
    TClass show = catalog->Find("Form.Visitor.Show");
    TClass mdi = catalog->Find("Form.Visitor.MDIChild");
    TClass modal = catalog->Find("Form.Visitor.ShowModal");
    ASSERT_TRUE(show && mdi && modal);
    // Each use makes a new instance of the catalog class, cast to IFormVisitor and held by IPtr.
    auto make = [](TClass cls) { return IPtr<IFormVisitor>(dynamic_cast<IFormVisitor*>(cls->NewInstance())); };
    // A name already in the catalog cannot be registered a second time.
    EXPECT_THROW(TClassFactory::Register("Form.Visitor.Show", show), Exception);

    TForm frame(nullptr, TFormStyle::fsMDIForm);
    Application().SetMainForm(&frame);
    frame.show();
    auto* child = NewComponent<TForm>(&frame);
    child->SetClientSize(100, 50);
    // The child is owned by the frame but still in normal style, so the show visitor gives it a
    // window of its own.
    make(show)->Visit(child);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->SubWindow(), nullptr); // a window of its own
    ASSERT_TRUE(QTest::qWaitForWindowActive(child));
    // Already visible: only brought to the front, from behind another window, and not shown again.
    int shows = 0;
    child->OnShow = [&] { ++shows; };
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The form is already visible, so this visit only raises and activates it; the OnShow counter
    // must stay at zero.
    make(show)->Visit(child);
    EXPECT_TRUE(QTest::qWaitForWindowActive(child));
    EXPECT_EQ(shows, 0);
    child->OnShow = nullptr;
    // The MDI visitor switches the style to fsMDIChild and shows the form again in a sub-window of
    // the frame.
    make(mdi)->Visit(child);
    EXPECT_EQ(child->FormStyle(), TFormStyle::fsMDIChild);
    ASSERT_NE(child->SubWindow(), nullptr); // shown again, now inside the frame
    EXPECT_EQ(frame.MDIChildren().size(), 1u);
    // While it has an MDI child, the frame refuses to leave fsMDIForm.
    EXPECT_THROW(frame.SetFormStyle(TFormStyle::fsNormal), EInvalidOperation);

    TForm dialog;
    // The zero-delay timer fires inside the modal loop and sets mrOk, so Visit can return. With
    // the dialog as context, the timer is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, [&] { dialog.SetModalResult(mrOk); });
    make(modal)->Visit(&dialog);
    EXPECT_FALSE(dialog.isVisible());
    Application().SetMainForm(nullptr);
}

} // namespace
