/*
 * Tests the GL window helpers: the four GL document types and their entries, which frames each
 * type shows, the filter text, the report parameter order and values, and the export options.
 * Receipt and payment vouchers share the GL.CB.RO report. They are told apart by the GL document
 * type OR or PV, which appears in the filter, the DocType parameter and the fixed export filter.
 * Indexes -1 and 4 stand for no type.
 */
#include "workbench/windows/fmGLState.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/workbench/windows/ReportParamsTestSupport.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

namespace {

TEST(GLWindowTypes, EntriesAndGLDocTypesByIndex) {
    // Each row gives an index, a name, an entry and the report and business object expected from
    // it. A null name marks an index outside the table.
    ExpectDocTypes(GLDocTypes(), GetGLDocTypeEntry,
                   {
                       {0, "Receipt Voucher", "GL.CB.RO;GL_OR;", "GL.CB.RO", "GL_OR"},
                       {1, "Payment Voucher", "GL.CB.RO;GL_PV;", "GL.CB.RO", "GL_PV"},
                       {2, "Journal Voucher", "GL.JE.RO;GL_JE;", "GL.JE.RO", "GL_JE"},
                       {3, "Foreign Bank Adjustment", "GL.BA.RO;GL_BA;", "GL.BA.RO", "GL_BA"},
                       {4, nullptr, "", "", ""},
                       {-1, nullptr, "", "", ""},
                   });
    // Receipts and payments are the cash book's, told apart by the GL document type.
    struct TCase {
        int index;
        const char* glType;
        bool cashBook;
    } cases[] = {{0, "OR", true},  {1, "PV", true}, {2, "JE", false},
                 {3, "BA", false}, {4, "", false},  {-1, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // GLDocTypeOf turns the business object into its GL type, giving "" for the empty name of
        // a missing index. Only indexes 0 and 1 are cash book types.
        EXPECT_EQ(GLDocTypeOf(GetSemicolonItem(GetGLDocTypeEntry(c.index), 1)), c.glType);
        EXPECT_EQ(IsCashBookType(c.index), c.cashBook);
    }
}

TEST(GLWindowTypes, FramesEachTypeShows) {
    // Cash book types show the payment method and project frames. Type 3 also hides currency.
    // JournalDocNo is optional: it is set for each real type and left empty for -1.
    struct TCase {
        int index;
        bool payment, project, currency;
        std::optional<bool> journalDocNo;
    } cases[] = {
        {0, true, true, true, false},   {1, true, true, true, false},           {2, false, false, true, true},
        {3, false, false, false, true}, {-1, false, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TGLFrameLayout l = GLFrameLayout(c.index);
        EXPECT_EQ(l.PaymentMethod, c.payment);
        EXPECT_EQ(l.DocProject, c.project);
        EXPECT_EQ(l.Currency, c.currency);
        EXPECT_EQ(l.JournalDocNo, c.journalDocNo);
    }
}

// Cash book types add "FromDocType is NULL AND DocType=..." even when unticked. The date text ends
// in a space, so the join shows two spaces before AND. Index -1 keeps only the date part.
TEST(GLWindowFilter, DateRangeAndSourceDocumentCondition) {
    const TDateTime from = EncodeDate(2019, 1, 1), to = EncodeDate(2019, 1, 31);
    struct TCase {
        int index;
        bool ticked;
        TDateTime from, to;
        const char* filter;
    } cases[] = {
        {0, true, from, to,
         "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019'  AND FromDocType is "
         "NULL AND DocType='OR'"},
        {1, false, from, to, "FromDocType is NULL AND DocType='PV'"},
        {2, true, from, to, "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' "},
        {3, false, from, to, ""},
        // a cleared end leaves that side open; both cleared leave no date
        // condition
        {1, true, EmptyDocDate, to, "DocDate <= '31 Jan 2019'  AND FromDocType is NULL AND DocType='PV'"},
        {0, true, EmptyDocDate, EmptyDocDate, "FromDocType is NULL AND DocType='OR'"},
        {3, true, from, EmptyDocDate, "DocDate >= '01 Jan 2019' "},
        {-1, true, from, to, "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.ticked ? " ticked" : ""));
        EXPECT_EQ(GLDocNoFilter(c.index, c.ticked, c.from, c.to), c.filter);
    }
}

// Cash book types put project and payment method after the document list, and type 3 has no
// currency pair. The V5 edition appends four area and agent flags. SE and an unrelated executable
// name get none.
TEST(GLWindowReport, ParameterOrderByTypeAndEdition) {
    const std::vector<std::string> head = {"SelectDate", "DateFrom", "DateTo", "DocType"};
    const std::vector<std::string> currency = {"AllCurrency", "CurrencyData"};
    const std::vector<std::string> doc = {"DocumentData", "AllDocument", "AllItemProject"};
    const std::vector<std::string> cash = {"AllDocProject", "DocProjectData", "AllPaymentMethod",
                                           "PaymentMethodData"};
    const std::vector<std::string> tail = {"IncludeCancelled", "PrintDocumentStyle"};
    const std::vector<std::string> v5 = {"AllItemArea", "AllItemAgent", "AllDocArea", "AllDocAgent"};
    struct TCase {
        int index;
        const char* edition;
        std::vector<std::string> names;
    } cases[] = {
        {0, EditionV5, Join({head, currency, doc, cash, tail, v5})},
        {1, EditionSE, Join({head, currency, doc, cash, tail})},
        {2, EditionV5, Join({head, currency, doc, tail, v5})},
        {2, "QuorvelExport.exe", Join({head, currency, doc, tail})},
        {3, EditionV5, Join({head, doc, tail, v5})},
        {3, EditionSE, Join({head, doc, tail})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.edition);
        TGLReportInput in;
        in.TypeIndex = c.index;
        in.Edition = c.edition;
        EXPECT_EQ(Names(BuildGLReportParams(in)), c.names);
    }
}

// For a V5 payment voucher, DocType is a string parameter holding "PV". Six flags outside the
// frames are on and PrintDocumentStyle is off.
TEST(GLWindowReport, FramesGiveAllFlagsSelectionsAndTheGLDocType) {
    TGLReportInput in;
    in.TypeIndex = 1;
    in.Edition = EditionV5;
    auto params = ExpectFramesSent(
        in, BuildGLReportParams,
        {
            {&TGLReportInput::Currency, "AllCurrency", "CurrencyData", {true, "USD\r\n"}},
            {&TGLReportInput::DocNo, "AllDocument", "DocumentData", {false, ""}},
            {&TGLReportInput::DocProject, "AllDocProject", "DocProjectData", {true, "<DATAPACKET/>"}},
            {&TGLReportInput::PaymentMethod,
             "AllPaymentMethod",
             "PaymentMethodData",
             {true, "BANK\r\nCASH\r\n"}},
        });
    const TReportParam* docType = Find(params, "DocType");
    ASSERT_TRUE(docType);
    EXPECT_EQ(docType->Kind, TParamKind::AsString);
    EXPECT_EQ(VarToStr(docType->Value), "PV");
    for (const char* on :
         {"AllItemProject", "IncludeCancelled", "AllItemArea", "AllItemAgent", "AllDocArea", "AllDocAgent"})
        EXPECT_TRUE(Find(params, on)->Value.AsBoolean()) << on;
    EXPECT_FALSE(Find(params, "PrintDocumentStyle")->Value.AsBoolean());
}

TEST(GLWindowReport, DatesSentOnlyWhenTickedWithClearedEndsOpen) {
    TGLReportInput in;
    in.TypeIndex = 2;
    // Runs the shared date range checks on journal vouchers, index 2.
    ExpectDateRangesSent(in, BuildGLReportParams, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31));
}

// Only cash book types carry the fixed filter "FromDocType is NULL ", trailing space included.
// WithStatus only echoes the argument, and every type keys by DocNo with no change-log merge and
// no record close.
TEST(GLWindowExport, OptionsByType) {
    struct TCase {
        int index;
        bool status;
        const char* fixedFilter;
    } cases[] = {
        {0, true, "FromDocType is NULL "},
        {1, false, "FromDocType is NULL "},
        {2, true, ""},
        {3, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::string biz = GetSemicolonItem(GetGLDocTypeEntry(c.index), 1);
        // The same type text is passed for each index and comes back unchanged.
        TListingExport::TOptions o = GLExportOptions(c.index, biz, "Journal Voucher", EditionV5, c.status);
        EXPECT_EQ(o.FixedFilter, c.fixedFilter);
        EXPECT_EQ(o.WithStatus, c.status);
        EXPECT_EQ(o.BizObject, biz);
        EXPECT_EQ(o.DocTypeText, "Journal Voucher");
        EXPECT_EQ(o.Edition, EditionV5);
        EXPECT_TRUE(o.KeyByDocNo);
        EXPECT_FALSE(o.MergeChangeLog);
        EXPECT_FALSE(o.CloseRecord);
        EXPECT_EQ(o.StatusCaption, "Export %s No : %s");
        ASSERT_TRUE(o.FileName);
        // Three parts, no key: business object, DocNo, "xml".
        TClientDataSet listing;
        // A one-row listing, DocKey 17 and DocNo JV/0042, loaded from a data packet.
        listing.SetXMLData(R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="DocKey" fieldtype="i4"/><FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>
</FIELDS><PARAMS/></METADATA><ROWDATA><ROW DocKey="17" DocNo="JV/0042"/></ROWDATA></DATAPACKET>)");
        listing.First();
        // The name uses DocNo only, so the key 17 never appears.
        EXPECT_EQ(o.FileName(listing), biz + ".JV/0042.xml");
    }
}

} // namespace
