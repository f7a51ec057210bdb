// The customer and supplier masters window on the real main window over a small demo company.

#include "workbench/windows/fmMaintainARAPUnit.h"

#include "framework/App.Events.h"
#include "framework/FileCtrlEx.h"
#include "framework/VirtualKey.h"
#include "platform/rtl/DateUtils.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/Export.Road.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmMaintainARAPState.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The main window is not built in the constructor, so each test can choose the host's build
// through StartMain before the window exists.
class MastersWindow : public TWindowFixture {
protected:
    // Each test starts the main window once it has chosen the host's build.
    MastersWindow()
        : TWindowFixture({.Kind = TExportWindowKind::CustomerSupplierMasters,
                          .RegisterWindow = RegisterCustomerSupplierMastersWindow,
                          .Edition = nullptr}) {}
    // Copies the current host settings and changes only the build number, so the fixture's
    // database choice is kept.
    void StartMain(int buildNo = 776) {
        THostSettings s = CurrentHostSettings();
        s.buildNo = buildNo;
        SetHostSettings(s);
        MakeMain("QuorvelExport.exe");
    }
    // Opens the window through the main window's command of the module.
    TfmMaintainARAP* Open(bool customers) {
        // Goes through the main window's command, the same route a user takes. The callers check
        // the result for null before using it.
        return OpenBy<TfmMaintainARAP>(customers ? &TfmMain::actARMaintainExecute
                                                 : &TfmMain::actAPMaintainExecute);
    }
    std::set<std::string> Expected(const std::string& module, const std::string& where) {
        // The where text is pasted in unquoted, so callers must quote values themselves. For
        // module AR_Customer, code C1 gives the entry AR_Customer.C1.xml.
        return ArchiveOf("SELECT '" + module + ".' || CODE || '.xml' FROM " + module + " WHERE " + where);
    }
    // Counts the exported flags across both ledgers. The export test compares this before and
    // after an export to show that nothing was marked.
    int64_t Marked() {
        return Count("SELECT COUNT(*) FROM AR_Customer WHERE UDF_Exported='T'") +
               Count("SELECT COUNT(*) FROM AP_Supplier WHERE UDF_Exported='T'");
    }
};

TEST_F(MastersWindow, EachCommandOpensItsModule) {
    StartMain();
    struct TCase {
        bool customers;
        const char* caption;
        const char* module;
        const char* status;
        uint32_t rgb;
    } cases[] = {
        {true, "Customer Maintainance...", "AR_Customer", "Customer Status :-", 0xECF8FDu},
        {false, "Creditor Maintainance...", "AP_Supplier", "Supplier Status :-", 0xFFEBDFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        TfmMaintainARAP* fm = Open(c.customers);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->Caption(), c.caption);
        EXPECT_EQ(fm->ModuleCode(), c.module);
        EXPECT_EQ(fm->frRSARCustomer->isVisibleTo(fm), c.customers);
        EXPECT_EQ(fm->frRSAPSupplier->isVisibleTo(fm), !c.customers);
        EXPECT_EQ(fm->CompanyFrame(), c.customers ? fm->frRSARCustomer : fm->frRSAPSupplier);
        EXPECT_EQ(fm->CompanyFrame()->LookupDataSet(),
                  c.customers ? &dm_->cdsAR_Customer : &dm_->cdsAP_Supplier);
        EXPECT_GT(fm->CompanyFrame()->LookupDataSet()->RecordCount(), 0);
        EXPECT_EQ(fm->frRSAgent->LookupDataSet(), &dm_->cdsAgent);
        EXPECT_EQ(fm->frRSArea->LookupDataSet(), &dm_->cdsArea);
        EXPECT_EQ(fm->frRSCurrency->LookupDataSet(), &dm_->cdsCurrency);
        EXPECT_EQ(fm->frRSTerms->LookupDataSet(), &dm_->cdsTerms);
        EXPECT_GT(dm_->cdsTerms.RecordCount(), 0);
        EXPECT_EQ(fm->lbStatus->text().toStdString(), c.status);
        // rgb() sets the alpha byte, so it is masked off before comparing the colour.
        EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF, c.rgb);
        EXPECT_EQ(fm->Shape2->palette().color(QPalette::Window).rgb() & 0xFFFFFF, c.rgb);
        ASSERT_NE(fm->SubWindow(), nullptr);
        EXPECT_EQ(fm->size(), QSize(435, 310));
        EXPECT_EQ(fm->btnExportFile->text().toStdString(), "&Export");
        struct TBox {
            QCheckBox* box;
            const char* caption;
            bool ticked;
        } boxes[] = {{fm->edActive, "Active", true},
                     {fm->edProspect, "Prospect", false},
                     {fm->edPending, "Pending", false},
                     {fm->edSuspend, "Suspend", false},
                     {fm->edInactive, "Inactive", false}};
        for (const auto& b : boxes) {
            EXPECT_EQ(b.box->text().toStdString(), b.caption);
            EXPECT_EQ(b.box->isChecked(), b.ticked) << b.caption;
        }
        EXPECT_FALSE(fm->frDateSelector->IsDateSelected());
        EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDateSelector->edDateFrom()), NullDate);
        EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDateSelector->edDateTo()), NullDate);
        // Only Active is ticked and no date is chosen, so the condition holds just the Active
        // status filter.
        EXPECT_EQ(fm->Condition(), "0=0 AND Status IN('A')");
    }
    // Neither command showed a dialog or made a call the script did not expect.
    EXPECT_EQ(script_->Unexpected(), 0);
    EXPECT_TRUE(script_->Shown().empty());
}

// The controls whose visible tab stops one round of Tab reaches, in order, from the first control
// given; a control comes up again when its own tab stops are not together.
std::vector<QWidget*> TabOrder(QWidget* form, const std::vector<QWidget*>& controls) {
    // Each visible tab stop is credited to every listed control that is it or contains it. A
    // control is added only when it differs from the last one added. For example, stops in A, A,
    // B, A give A, B, A. The walk relies on the focus chain wrapping back to the first control.
    std::vector<QWidget*> owners;
    QWidget* w = controls.front();
    do {
        if (w->isVisibleTo(form) && (w->focusPolicy() & Qt::TabFocus)) {
            for (QWidget* c : controls)
                if ((c == w || c->isAncestorOf(w)) && (owners.empty() || owners.back() != c))
                    owners.push_back(c);
        }
        w = w->nextInFocusChain();
    } while (w != controls.front());
    return owners;
}

TEST_F(MastersWindow, TabGoesThroughTheControlsInOrder) {
    StartMain();
    for (bool customers : {true, false}) {
        SCOPED_TRACE(customers);
        TfmMaintainARAP* fm = Open(customers);
        ASSERT_NE(fm, nullptr);
        std::vector<QWidget*> order = {
            fm->CompanyFrame(),      fm->frRSAgent,      fm->frRSArea,     fm->frRSCurrency, fm->frRSTerms,
            fm->frRSCompanyCategory, fm->frDateSelector, fm->edActive,     fm->edProspect,   fm->edPending,
            fm->edSuspend,           fm->edInactive,     fm->btnExportFile};
        // Equality requires each control's stops to be contiguous and in the listed order. The
        // other ledger's hidden frame is skipped because of the visibility check.
        EXPECT_EQ(TabOrder(fm, order), order);
    }
}

TEST_F(MastersWindow, FailingCompanyListStillOpensAUsableWindow) {
    StartMain();
    auto& diag = THostDiagnostics::Instance();
    diag.SetLogging(true);
    dm_->GetData("Tools");
    // Counts how many Select calls one Tools load makes, so that the failure can be set on the
    // first Select that follows the window's own Tools reload.
    const int toolsSelects = static_cast<int>(diag.CallsOf("Select").size());
    ASSERT_GT(toolsSelects, 0);
    // The window loads "Tools" again, then the customer list, whose Select fails.
    diag.FailOn("Select", toolsSelects + 1, "customer list unavailable");
    TfmMaintainARAP* fm = Open(true);
    ASSERT_NE(fm, nullptr);
    // The failure appears as one error dialog, yet the window is fully laid out and bound. It also
    // keeps its default condition.
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(script_->Shown()[0].Text.find("customer list unavailable"), std::string::npos);
    EXPECT_EQ(fm->Caption(), "Customer Maintainance...");
    EXPECT_EQ(fm->size(), QSize(435, 310));
    EXPECT_EQ(fm->lbStatus->text().toStdString(), "Customer Status :-");
    EXPECT_TRUE(fm->frRSARCustomer->isVisibleTo(fm));
    EXPECT_FALSE(fm->frRSAPSupplier->isVisibleTo(fm));
    EXPECT_EQ(fm->frRSAgent->LookupDataSet(), &dm_->cdsAgent);
    EXPECT_EQ(fm->frRSTerms->LookupDataSet(), &dm_->cdsTerms);
    EXPECT_EQ(fm->Condition(), "0=0 AND Status IN('A')");
}

TEST_F(MastersWindow, CompanyCategoryIsBoundOnlyAbove448) {
    for (int build : {448, 449}) {
        SCOPED_TRACE(build);
        StartMain(build);
        TfmMaintainARAP* fm = Open(true);
        ASSERT_NE(fm, nullptr);
        EXPECT_TRUE(fm->frRSCompanyCategory->isVisibleTo(fm));
        // At 448 the category frame is shown but left unbound. Binding starts at 449.
        EXPECT_EQ(fm->frRSCompanyCategory->LookupDataSet(), build > 448 ? &dm_->cdsCompanyCategory : nullptr);
        // The main form is cleared before the window is freed so the application never points at a
        // destroyed form. The main window and the data module are reset so the next build starts
        // fresh.
        Application().SetMainForm(nullptr);
        main_.reset();
        dm_.reset();
    }
}

TEST_F(MastersWindow, ConditionFollowsTheControls) {
    StartMain();
    TfmMaintainARAP* fm = Open(false);
    ASSERT_NE(fm, nullptr);
    fm->frRSAgent->State().SetText("A1");
    // Only the visible ledger's frame contributes to the Code filter, so this text never appears
    // in the condition.
    fm->frRSARCustomer->State().SetText("NOT-MINE"); // the hidden frame of the other ledger
    fm->frRSAPSupplier->State().SetText("O'Neil");
    fm->edActive->setChecked(false);
    fm->edSuspend->setChecked(true);
    fm->edInactive->setChecked(true);
    EXPECT_EQ(fm->StatusList(), "'S','I'");
    fm->frDateSelector->SetDateSelected(true);
    fm->frDateSelector->SetDateFrom(EncodeDate(2026, 2, 1));
    fm->frDateSelector->SetDateTo(EncodeDate(2026, 2, 28));
    // The clauses are date, Code, Agent and Status, in that order. The apostrophe in O'Neil is
    // doubled, and dates are written day, short month and year. The string is compared exactly,
    // including the double space after the date range.
    EXPECT_EQ(fm->Condition(), "0=0 AND CreationDate BETWEEN '01 Feb 2026' AND '28 Feb 2026'  AND Code IN "
                               "('O''Neil') AND Agent IN ('A1') AND Status IN('S','I')");
    fm->edSuspend->setChecked(false);
    fm->edInactive->setChecked(false);
    fm->frRSAgent->State().SetSelected(false);
    fm->frDateSelector->SetDateSelected(false);
    // An empty status list drops the Status clause entirely, and the unselected agent and date
    // filters drop theirs too.
    EXPECT_EQ(fm->StatusList(), "");
    EXPECT_EQ(fm->Condition(), "0=0 AND Code IN ('O''Neil')");
}

TEST_F(MastersWindow, ExportWritesTheChosenRecordsAndMarksNothing) {
    StartMain();
    TfmMaintainARAP* fm = Open(true);
    ASSERT_NE(fm, nullptr);
    // Takes the agent from the data set's current record. Ticking Prospect alongside Active gives
    // the status pair A and P.
    const std::string agent = dm_->cdsAgent.FieldByName("Code")->AsString();
    ASSERT_FALSE(agent.empty());
    fm->frRSAgent->State().SetText(agent);
    fm->edProspect->setChecked(true);
    const std::set<std::string> expected =
        Expected("AR_Customer", "AGENT = '" + agent + "' AND Status IN ('A', 'P')");
    // More than one record must match, so the archive is known to hold every chosen record.
    ASSERT_GT(expected.size(), 1u);
    const int64_t marked = Marked();
    const std::string archive = dir_ + "/customers.zip";
    script_->AnswerFileDialog(archive);
    fm->btnExportFile->click();
    // The archive's entries match the chosen records exactly, and the exported flags are
    // unchanged.
    EXPECT_EQ(ArchiveNames(archive), expected);
    EXPECT_EQ(Marked(), marked);
    ASSERT_EQ(script_->FileDialogs().size(), 1u);
    EXPECT_EQ(script_->FileDialogs()[0].Filter, SZipFilter);
    EXPECT_EQ(script_->FileDialogs()[0].DefaultExt, "zip");
    EXPECT_EQ(script_->FileDialogs()[0].Title, "");
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(script_->Shown()[0].Text, SExportSucceeded);
    EXPECT_FALSE(fm->ExportRunning());

    // Filters stay for the next export.
    EXPECT_TRUE(fm->frRSAgent->IsSelected());
    EXPECT_TRUE(fm->edProspect->isChecked());
}

} // namespace

namespace {

// Runs without the fixture and sets up and tears down the key and event machinery itself, in
// reverse order.
TEST(MastersWindowUnit, RegistrationSwitchesKeyboardNavigationOn) {
    InitializeVirtualKey();
    RegisterCustomerSupplierMastersWindow();
    EXPECT_TRUE(IsExportWindowRegistered(TExportWindowKind::CustomerSupplierMasters));
    EXPECT_TRUE(VirtualKeysEnabled());
    // Registration also adds a message handler entry to the application event catalog.
    EXPECT_TRUE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.40"));
    // A second registration keeps the one switch.
    RegisterCustomerSupplierMastersWindow();
    EXPECT_TRUE(VirtualKeysEnabled());
    UnregisterExportWindow(TExportWindowKind::CustomerSupplierMasters);
    FinalizeVirtualKey();
    FinalizeAppEvents();
}

} // namespace
