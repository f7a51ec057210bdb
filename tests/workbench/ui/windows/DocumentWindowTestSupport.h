#pragma once
// What the documents, GL and stock BOM window tests check alike: the window as it opens, its
// frames' lookups, the document-number list of a dated type, and an export through the Export
// button with the save dialog and the message it ends with.

#include "platform/rtl/DateUtils.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmDocumentExportBaseUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// A selector frame with its caption, the lookup list it offers and its key field.
struct TFrameBinding {
    TfrRecordSelector* frame;
    const char* caption;
    TClientDataSet* list;
    const char* key;
};

inline void ExpectFramesBound(const std::vector<TFrameBinding>& frames) {
    for (const TFrameBinding& f : frames) {
        SCOPED_TRACE(f.caption);
        EXPECT_EQ(f.frame->edSelect()->text().toStdString(), f.caption);
        EXPECT_EQ(f.frame->LookupDataSet(), f.list);
        EXPECT_EQ(f.frame->KeyFieldName(), f.key);
    }
}

class TDocumentWindowFixture : public TWindowFixture {
protected:
    using TWindowFixture::TWindowFixture;

    // Opens a window through the main window's command; a command that opens none fails the test.
    template <class TWindow> TWindow* OpenWindow(void (TfmMain::*command)()) {
        TWindow* fm = OpenBy<TWindow>(command);
        if (!fm)
            throw std::runtime_error("the command opened no window of its kind");
        return fm;
    }

    // The window showed no message and the script was asked for none it did not expect.
    void ExpectNoMessages() {
        EXPECT_EQ(script_->Unexpected(), 0);
        EXPECT_TRUE(script_->Shown().empty());
    }

    // A fresh window: no type chosen, so Export is disabled, and the working month ticked.
    void ExpectOpenedWithoutAType(TfmDocumentExportBase* fm) {
        EXPECT_EQ(fm->edDocType->currentIndex(), -1);
        EXPECT_EQ(fm->GetDocTypeEntry(), "");
        EXPECT_FALSE(fm->btnExportFile->isEnabled());
        EXPECT_EQ(fm->btnExportFile->text().toStdString(), "&Export");
        EXPECT_TRUE(fm->frDateSelector->IsDateSelected());
        EXPECT_EQ(fm->frDateSelector->GetDateFrom(), FirstDayOfMonth(main_->WorkingDate()));
        EXPECT_EQ(fm->frDateSelector->GetDateTo(), LastDayOfMonth(main_->WorkingDate()));
    }

    // The type chosen over a ticked range loads only the documents of its table dated in the range,
    // fewer than the table holds.
    void ExpectTheRangeNarrowsTheList(TfmDocumentExportBase* fm, int index, TDateTime from, TDateTime to,
                                      const std::string& table, const std::string& where = "1=1") {
        fm->frDateSelector->SetDateSelected(true);
        fm->frDateSelector->SetDateFrom(from);
        fm->frDateSelector->SetDateTo(to);
        fm->edDocType->setCurrentIndex(index);
        const std::string all = "SELECT COUNT(*) FROM " + table + " WHERE " + where;
        const int64_t dated = Count(all + " AND DocDate BETWEEN '" + FormatDateTime("yyyy-mm-dd", from) +
                                    "' AND '" + FormatDateTime("yyyy-mm-dd", to) + " 23:59:59'");
        EXPECT_GT(dated, 0);
        EXPECT_LT(dated, Count(all));
        EXPECT_EQ(dm_->cdsDocNo.RecordCount(), dated);
    }

    // Exports through the Export button's handler into the archive, with the host's calls logged.
    void ExportInto(TfmDocumentExportBase* fm, const std::string& archive) {
        script_->Clear();
        script_->AnswerFileDialog(archive);
        THostDiagnostics::Instance().ClearCalls();
        WithHostLog([&] { fm->btnExportFileClick(); });
    }

    // The export asked for a zip archive and told of its success, once.
    void ExpectZipDialogAndSuccess() {
        ASSERT_FALSE(script_->FileDialogs().empty());
        EXPECT_EQ(script_->FileDialogs().back().Filter, "Zip files (*.zip)|*.ZIP");
        EXPECT_EQ(script_->FileDialogs().back().DefaultExt, "zip");
        ASSERT_EQ(script_->Texts().size(), 1u);
        EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    }
};
