// Tab through each export window from its first control: the focus must reach every visible,
// enabled control once, the controls inside the frames included, in the window's order, and come
// back round to the first; Shift+Tab goes the other way. Keyboard navigation (Down, Up) walks the same
// ring.

#include "platform/ui/DBGrids.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmARAPSLPHUnit.h"
#include "workbench/windows/fmFastExportUnit.h"
#include "workbench/windows/fmGLUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmMaintainUnit.h"
#include "workbench/windows/fmSTItemUnit.h"
#include "workbench/windows/fmStockUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control by its names from the form down, "frRSAgent/edCode/Edit"; unnamed levels are left out.
std::string NameOf(const QWidget* w, TForm* form) {
    if (!w)
        return "<none>";
    std::string name;
    for (const QWidget* p = w; p && p != form && p != form->Client(); p = p->parentWidget()) {
        if (p->objectName().isEmpty())
            continue;
        name = p->objectName().toStdString() + (name.empty() ? "" : "/" + name);
    }
    return name.empty() ? std::string(w->metaObject()->className()) : name;
}

// The Tab stops of a selector frame and of a date frame, as the user meets them.
std::vector<QWidget*> Stops(TfrRecordSelector* f) {
    return {f->edCode()->Edit(), f->btnMore()};
}
std::vector<QWidget*> Stops(TfrDateSelector* f, bool ticked = true) {
    if (!ticked)
        return {f->edSelectDate()};
    return {f->edSelectDate(), f->edDateFrom(), f->edDateTo()};
}

using TChain = std::vector<std::string>;

TChain Names(const std::vector<std::vector<QWidget*>>& groups, TForm* form) {
    TChain names;
    for (const auto& g : groups)
        for (QWidget* w : g)
            names.push_back(NameOf(w, form));
    return names;
}

// Presses key on the focused control until the focus is back on the first one (or has gone
// further than any window has stops); the last entry is where the focus went after the round.
TChain Walk(TForm* form, QWidget* first, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    TChain chain{NameOf(QApplication::focusWidget(), form)};
    for (int i = 0; i < 60; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, key, modifiers);
        QCoreApplication::processEvents();
        chain.push_back(NameOf(QApplication::focusWidget(), form));
        if (QApplication::focusWidget() == first)
            break;
    }
    return chain;
}

class ExportTabOrder : public TKeyboardWindowsFixture {
protected:
    // Tab goes round the expected stops from the first, Shift+Tab the other way round; so do Down and
    // Up where no control keeps them.
    void ExpectRing(TForm* fm, const std::vector<std::vector<QWidget*>>& stops, bool down = true) {
        TChain ring = Names(stops, fm);
        ring.push_back(ring.front());
        QWidget* first = stops.front().front();
        EXPECT_EQ(Walk(fm, first, Qt::Key_Tab), ring) << "Tab";
        EXPECT_EQ(Walk(fm, first, Qt::Key_Backtab, Qt::ShiftModifier), TChain(ring.rbegin(), ring.rend()))
            << "Shift+Tab";
        if (down) {
            EXPECT_EQ(Walk(fm, first, Qt::Key_Down), ring) << "Down";
            EXPECT_EQ(Walk(fm, first, Qt::Key_Up), TChain(ring.rbegin(), ring.rend())) << "Up";
        }
    }
};

TEST_F(ExportTabOrder, DocumentsWindow) {
    struct TCase {
        void (TfmMain::*command)();
        bool customers;
    } cases[] = {{&TfmMain::actARDocExecute, true}, {&TfmMain::actPHExecute, false}};
    for (const auto& c : cases) {
        TfmARAPSLPH* fm = Open<TfmARAPSLPH>(c.command);
        ASSERT_NE(fm, nullptr);
        SCOPED_TRACE(fm->ModuleCode());
        fm->edDocType->setCurrentIndex(0);
        ASSERT_TRUE(fm->btnExportFile->isEnabled());
        TfrRecordSelector* company = c.customers ? fm->frRSARCustomer : fm->frRSAPSupplier;
        ExpectRing(fm, {{fm->edDocType},
                        Stops(fm->frDateSelector),
                        Stops(fm->frRSDocNo),
                        Stops(company),
                        Stops(fm->frRSAgent),
                        Stops(fm->frRSArea),
                        Stops(fm->frRSCompanyCategory),
                        Stops(fm->frRSCurrency),
                        Stops(fm->frRSDocProject),
                        {fm->btnExportFile, fm->cxCBStatus}});
    }
}

TEST_F(ExportTabOrder, GLWindow) {
    TfmGL* fm = Open<TfmGL>(&TfmMain::actGLExecute);
    ASSERT_NE(fm, nullptr);
    for (int type : {2, 0, 3, 1}) {
        SCOPED_TRACE(type);
        fm->edDocType->setCurrentIndex(type);
        const bool cashBook = type < 2;
        std::vector<std::vector<QWidget*>> groups = {
            {fm->edDocType}, Stops(fm->frDateSelector), Stops(cashBook ? fm->frRSDocNo : fm->frRSGLJEDocNo)};
        if (type != 3)
            groups.push_back(Stops(fm->frRSCurrency));
        if (cashBook) {
            groups.push_back(Stops(fm->frRSDocProject));
            groups.push_back(Stops(fm->frRSPaymentMethod));
        }
        groups.push_back({fm->btnExportFile, fm->cxCBStatus});
        ExpectRing(fm, groups);
    }
}

TEST_F(ExportTabOrder, StockBOMWindow) {
    TfmStock* fm = Open<TfmStock>(&TfmMain::actSTBOMExecute);
    ASSERT_NE(fm, nullptr);
    fm->edDocType->setCurrentIndex(0);
    ExpectRing(fm, {{fm->edDocType},
                    Stops(fm->frDateSelector),
                    Stops(fm->frRSDocNo),
                    Stops(fm->frRSDocProject),
                    Stops(fm->frRSSTGroup),
                    Stops(fm->frRSLocation),
                    Stops(fm->frRSBOMItem),
                    {fm->cxCBStatus, fm->btnExportFile}});
}

TEST_F(ExportTabOrder, StockItemWindow) {
    TfmSTItem* fm = Open<TfmSTItem>(&TfmMain::dxbb_STItemClick);
    ASSERT_NE(fm, nullptr);
    // The price frames are disabled until their boxes are ticked; the date edits until "Date" is.
    std::vector<QWidget*> boxes = {fm->edPrintStockControlItem, fm->edPrintNonStockControlItem,
                                   fm->edPrintActiveItem,       fm->edPrintInActiveItem,
                                   fm->edHasSellingPrice,       fm->edHasPurchasePrice};
    ExpectRing(fm,
               {Stops(fm->frSTItem), Stops(fm->frSTGroup), boxes, Stops(fm->frDS, false), {fm->btnGetFile}});
    fm->edHasSellingPrice->setChecked(true);
    fm->edHasPurchasePrice->setChecked(true);
    fm->frDS->SetDateSelected(true);
    ExpectRing(fm, {Stops(fm->frSTItem),
                    Stops(fm->frSTGroup),
                    Stops(fm->frSTPriceTagAR),
                    Stops(fm->frSTPriceTagAP),
                    boxes,
                    Stops(fm->frDS),
                    {fm->btnGetFile}});
}

TEST_F(ExportTabOrder, MasterFilesWindow) {
    TfmMaintain* tools = Open<TfmMaintain>(&TfmMain::actMaintainExecute);
    ASSERT_NE(tools, nullptr);
    // The check list keeps Down for its entries: only Tab walks this window.
    ExpectRing(tools, {{tools->ExportFilesListBox, tools->btnGetFile}}, false);
    TfmMaintain* docs = Open<TfmMaintain>(&TfmMain::actSTDocExecute);
    ASSERT_NE(docs, nullptr);
    ExpectRing(docs,
               {Stops(docs->frDateSelector), {docs->ExportFilesListBox, docs->cxCBStatus, docs->btnGetFile}},
               false);
}

TEST_F(ExportTabOrder, CustomerSupplierMastersWindow) {
    for (bool customers : {true, false}) {
        SCOPED_TRACE(customers);
        TfmMaintainARAP* fm = Open<TfmMaintainARAP>(customers ? &TfmMain::actARMaintainExecute
                                                              : &TfmMain::actAPMaintainExecute);
        ASSERT_NE(fm, nullptr);
        fm->frDateSelector->SetDateSelected(true);
        ExpectRing(fm, {Stops(fm->CompanyFrame()),
                        Stops(fm->frRSAgent),
                        Stops(fm->frRSArea),
                        Stops(fm->frRSCurrency),
                        Stops(fm->frRSTerms),
                        Stops(fm->frRSCompanyCategory),
                        Stops(fm->frDateSelector),
                        {fm->edActive, fm->edProspect, fm->edPending, fm->edSuspend, fm->edInactive,
                         fm->btnExportFile}});
    }
}

TEST_F(ExportTabOrder, FastExportWindow) {
    TfmFastExport* fm = Open<TfmFastExport>(&TfmMain::actFastExportExecute);
    ASSERT_NE(fm, nullptr);
    fm->frDSDate->SetDateSelected(true);
    ASSERT_TRUE(fm->btnChange->isEnabled());
    ExpectRing(fm, {{fm->gvGrid->Table()}, Stops(fm->frDSDate), {fm->btnChange, fm->btnExportFile}}, false);
}

} // namespace
