/*
 * Exercises TClientDataSet and its companions from DBClient.h: filter expressions, index orders,
 * cursor moves, field conversions, the change log and XML packets, events, observers, data
 * sources, nested datasets, variants, format settings and number parsing. Most tests build a
 * dataset in a fixed order: field definitions, then CreateDataSet, then Append or Edit before any
 * value is set, then Post or Cancel. The Listing fixture stores six rows in the order C,A,E,B,D,F,
 * with nulls scattered over the columns. Codes walks that view to read it back, and every expected
 * string below is written in its cursor order.
 */
#include "platform/data/DBClient.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Codes of the visible records, in cursor order.
std::string Codes(TClientDataSet& ds, const char* field = "Code") {
    // Runs the cursor from First until Eof, so the dataset is left at Eof afterwards; an empty
    // view gives an empty string.
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out += (out.empty() ? "" : ",") + ds.FieldByName(field)->AsString();
    return out;
}

// A null pointer skips the field, so it stays null; an empty text is still passed on to the field,
// and the field decides what an empty text means.
void AddRow(TClientDataSet& ds, const char* code, const char* qty, const char* amt, const char* flag,
            const char* day, const char* note) {
    // Append puts the dataset into insert state, so the SetAsString calls below are allowed, and
    // Post then stores the row.
    ds.Append();
    const std::pair<const char*, const char*> values[] = {{"Code", code}, {"Qty", qty}, {"Amt", amt},
                                                          {"Flag", flag}, {"Day", day}, {"Note", note}};
    for (const auto& [name, value] : values)
        if (value)
            ds.FieldByName(name)->SetAsString(value);
    ds.Post();
}

// Six rows with nulls in several columns.
class Listing : public ::testing::Test {
protected:
    // Gives every test its own six rows; gtest builds a new fixture for each test, so edits made
    // in one test never reach another.
    void SetUp() override {
        ds.FieldDefs().Add("Code", TFieldType::ftString, 10);
        ds.FieldDefs().Add("Qty", TFieldType::ftInteger);
        ds.FieldDefs().Add("Amt", TFieldType::ftFloat);
        ds.FieldDefs().Add("Flag", TFieldType::ftBoolean);
        ds.FieldDefs().Add("Day", TFieldType::ftDate);
        ds.FieldDefs().Add("Note", TFieldType::ftString, 20);
        ds.CreateDataSet();
        // Dates use the dd/mm/yyyy form of the default format settings, which
        // TextsFollowTheFormatSettings reads back as 15/03/2026.
        AddRow(ds, "C", "3", "1.5", "True", "02/01/2026", "O'Brien");
        AddRow(ds, "A", "1", "10", "False", "01/01/2026", "F");
        AddRow(ds, "E", "3", "-2", nullptr, "03/01/2026", nullptr);
        AddRow(ds, "B", "2", "10", "True", nullptr, "T");
        // D gets an empty Note, which stays distinct from null: Note='' matches only D, and Note
        // IS NOT NULL still counts D.
        AddRow(ds, "D", nullptr, "0.25", "False", "01/01/2026", "");
        AddRow(ds, "F", "-1", nullptr, "True", "31/12/2025", "f");
    }
    TClientDataSet ds;
};

TEST_F(Listing, FilterExpressions) {
    // With no index set, expected codes follow the stored order C,A,E,B,D,F.
    struct Case {
        const char* filter;
        const char* codes;
    } cases[] = {
        {"Code='C'", "C"},
        {"code = 'c'", ""}, // texts compare case-sensitively
        {"Note='F' ", "A"}, // a trailing blank is fine
        {"Note='O''Brien'", "C"},
        {"Qty=3", "C,E"},
        {"Qty<>3", "A,B,F"}, // a null Qty passes no comparison
        {"Qty>=2 AND Amt<5", "C,E"},
        {"Qty<0 OR Amt>5", "A,B,F"},
        {"NOT Qty=3", "A,B,D,F"},
        {"NOT (Qty=3 OR Code='A')", "B,D,F"},
        {"(Code='A' OR Code='B') AND Flag=True", "B"},
        {"Code='A' OR Code='B' AND Flag=True", "A,B"}, // AND binds tighter than OR
        {"Flag=False", "A,D"},
        {"Flag", "C,B,F"},
        {"Flag IS NULL", "E"},
        {"Note IS NOT NULL", "C,A,B,D,F"},
        {"Note = NULL", "E"},
        {"Note=''", "D"},
        {"Day='01/01/2026'", "A,D"},
        {"Day<'20260101'", "F"},
        {"Amt=0.25", "D"},
        {"Amt>-3 and Amt<=1.5", "C,E,D"},
        {"Code>='B' AND Code<'E'", "C,B,D"},
        {"Qty=Qty", "C,A,E,B,F"},
        {"0=0", "C,A,E,B,D,F"},
        {"  ", "C,A,E,B,D,F"},
        {"[Code]='E'", "E"},
    };
    // The cases show a null never passes a comparison (Qty<>3 leaves out D), Note = NULL acts like
    // IS NULL, a bare boolean field filters on true, and a date may be compared as yyyymmdd text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.SetFilter(c.filter);
        ds.SetFiltered(true);
        EXPECT_EQ(Codes(ds), c.codes);
        // The view's count must equal the number of listed codes: commas plus one, or zero for an
        // empty list; "C,E" has one comma, so 2.
        EXPECT_EQ(ds.RecordCount(),
                  static_cast<int>(std::count(c.codes, c.codes + strlen(c.codes), ',')) + (*c.codes ? 1 : 0));
        // Switching filtering off brings back all six rows, which the final check confirms.
        ds.SetFiltered(false);
    }
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(Listing, MalformedFilterRaisesAndKeepsTheOldOne) {
    struct Case {
        const char* filter;
        const char* error;
    } cases[] = {
        {"Code=", "expected a field name or a value at the end"},
        {"Code='A", "unterminated quoted text at position 6"},
        {"(Code='A'", "missing \")\""},
        {"Code='A')", "unexpected \")\" at position 9"},
        {"Code 'A'", "expected a comparison"},
        {"Code=='A'", "expected a field name or a value, not \"=\""},
        {"Qty='many'", "'many' cannot be compared with field 'Qty'"},
        {"Day='31/02/2026'", "cannot be compared with field 'Day'"},
        {"Price=1", "Field 'Price' not found"},
        {"Code='A' AND", "at the end"},
        {"Code IS 'A'", "expected NULL after IS"},
        {"Code=#1", "unexpected \"#\""},
        {"Code<NULL", "NULL can only be compared with = or <>"},
        {"Code=Qty", "hold values of different kinds"},
    };
    // A working filter is active first, so each failing SetFilter can be shown to keep both the
    // old filter text and its C,E view.
    ds.SetFilter("Qty=3");
    ds.SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        try {
            // While filtering is on, the new text is parsed at once and rejected with
            // EDatabaseError before it replaces the old one.
            ds.SetFilter(c.filter);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
        EXPECT_EQ(ds.Filter(), "Qty=3");
        EXPECT_EQ(Codes(ds), "C,E");
    }
    // Switching on a bad filter fails and leaves filtering off.
    ds.SetFiltered(false);
    // With filtering off, the bad text is accepted without parsing; the error only comes when
    // filtering is switched on, and the switch then does not take effect.
    ds.SetFilter("Code=");
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(Listing, IndexOrders) {
    struct Case {
        const char* index;
        const char* codes;
    } cases[] = {
        {"Code", "A,B,C,D,E,F"},      {"Qty", "D,F,A,B,C,E"}, // null first; equal keys keep the stored order
        {"Qty;Code", "D,F,A,B,C,E"},  {"Amt;Qty", "F,E,D,C,A,B"},
        {"Flag;Code", "E,A,D,B,C,F"}, {"day; code", "B,F,A,D,C,E"}, // names in any case, blanks around them
        {"Note", "E,D,A,C,B,F"},                                    // bytes: upper case before lower
        {"", "C,A,E,B,D,F"},
    };
    // On Qty, D (null) comes first, then F (-1), A (1), B (2), then C and E (both 3) in stored
    // order; Flag;Code gives E (null), A and D (false), then B, C and F (true); an empty name list
    // restores stored order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ds.SetIndexFieldNames(c.index);
        EXPECT_EQ(Codes(ds), c.codes);
    }
    // A list naming an unknown field is refused as a whole, so the index names stay at the empty
    // value set by the last case.
    EXPECT_THROW(ds.SetIndexFieldNames("Code;Nope"), EDatabaseError);
    EXPECT_EQ(ds.IndexFieldNames(), "");
}

TEST_F(Listing, IndexAndFilterFollowEdits) {
    // The view is B(2), C(3), E(3): A(1), D(null) and F(-1) fail Qty>=2.
    ds.SetIndexFieldNames("Code");
    ds.SetFilter("Qty>=2");
    ds.SetFiltered(true);
    EXPECT_EQ(Codes(ds), "B,C,E");
    ds.Append();
    ds.FieldByName("Code")->SetAsString("BB");
    ds.FieldByName("Qty")->SetAsInteger(9);
    // BB sorts between B and C, so the posted record takes position 2 in the filtered, indexed
    // view.
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "BB") << "the cursor stays on the posted record";
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Append();
    ds.FieldByName("Code")->SetAsString("Z");
    ds.FieldByName("Qty")->SetAsInteger(0);
    // Z has Qty 0, so it is stored but never visible while the filter is on.
    ds.Post(); // filtered out at once
    EXPECT_EQ(Codes(ds), "B,BB,C,E");
    ASSERT_TRUE(ds.Locate("Code", "C"));
    ds.Edit();
    ds.FieldByName("Code")->SetAsString("A");
    // Renaming C to A moves the row to the front, because posting re-sorts it.
    ds.Post();
    EXPECT_EQ(Codes(ds), "A,B,BB,E");
    // An edit that leaves the filter drops out of the view; the rest stays in order.
    ASSERT_TRUE(ds.Locate("Code", "BB"));
    ds.Edit();
    ds.FieldByName("Qty")->SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(Codes(ds), "A,B,E");
    ds.SetFiltered(false);
    // Six fixture rows plus BB and Z give 8 once the filter is off.
    EXPECT_EQ(ds.RecordCount(), 8);
    // Rows read without moving the cursor, for grid models.
    ds.SetRecNo(3);
    EXPECT_EQ(std::get<std::string>(ds.RecordCell(2, 0)), "B");
    EXPECT_TRUE(CellIsNull(ds.RecordCell(8, 0)));
    EXPECT_TRUE(CellIsNull(ds.RecordCell(0, 99)));
    EXPECT_EQ(ds.RecNo(), 3);
}

TEST_F(Listing, CursorMoves) {
    // RecNo counts from 1.
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    // Prior on the first record only sets Bof; the position does not change.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // Last sets Eof, so a walk that tests Eof stops after the last row.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "F");
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 6);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "D");
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "A");
    // MoveBy returns the distance actually moved: from 2, a move of 10 stops at row 6, which is 4
    // steps.
    EXPECT_EQ(ds.MoveBy(10), 4);
    EXPECT_EQ(ds.MoveBy(-2), -2);
    EXPECT_EQ(ds.RecNo(), 4);

    // loCaseInsensitive makes the value match regardless of case, and the field name is found
    // regardless of case too.
    EXPECT_TRUE(ds.Locate("note", "o'brien", loCaseInsensitive));
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "C");
    EXPECT_FALSE(ds.Locate("Note", "o'brien"));
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "C") << "a failed locate does not move";
    // loPartialKey matches the given text as a prefix of the field's value.
    EXPECT_TRUE(ds.Locate("Note", "O'B", loPartialKey));
    // Several fields are joined by ';' and their values are given in the same order.
    EXPECT_TRUE(ds.Locate("Qty;Amt", std::vector<TCell>{int64_t(3), -2.0}));
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "E");
    // A value that cannot be converted to the field's type just fails to match, while an unknown
    // field name raises.
    EXPECT_FALSE(ds.Locate("Qty", "three"));
    EXPECT_THROW(ds.Locate("Nope", "1"), EDatabaseError);
}

TEST_F(Listing, FieldLookupAndConversions) {
    // FindField ignores case and returns nullptr for an unknown name, where FieldByName raises
    // instead.
    EXPECT_EQ(ds.FindField("CODE"), ds.Fields(0));
    EXPECT_EQ(ds.FindField("Price"), nullptr);
    try {
        ds.FieldByName("Price");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'Price' not found");
    }
    // The six fields are numbered 0 to 5, so index 6 is out of range.
    EXPECT_THROW(ds.Fields(6), EListError);
    ds.First();
    // After First the dataset is in browse state, and values can only be set after Edit, Insert or
    // Append.
    EXPECT_THROW(ds.FieldByName("Code")->SetAsString("X"), EDatabaseError) << "not in edit mode";
    ds.Edit();
    TField* qty = ds.FieldByName("Qty");
    EXPECT_THROW(qty->SetAsString("x1"), EConvertError);
    EXPECT_EQ(qty->AsInteger(), 3) << "a refused value changes nothing";
    // An empty text clears an integer field to null rather than failing conversion.
    qty->SetAsString("");
    EXPECT_TRUE(qty->IsNull());
    EXPECT_THROW(ds.FieldByName("Flag")->SetAsString("maybe"), EConvertError);
    ds.FieldByName("Flag")->SetAsString("n");
    EXPECT_FALSE(ds.FieldByName("Flag")->AsBoolean());
    // The value carries a fraction of a day, and the date field keeps only the whole day,
    // 15/03/2026.
    ds.FieldByName("Day")->SetAsDateTime(46096.75);
    EXPECT_EQ(ds.FieldByName("Day")->AsString(), "15/03/2026") << "a date field drops the time";
    // Cancel restores every field changed since Edit, including Qty, which was cleared.
    ds.Cancel();
    EXPECT_EQ(qty->AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName("Flag")->AsString(), "True");
}

TEST_F(Listing, ChangeLogAndMerge) {
    TClientDataSet fresh;
    // The source's six appended rows were never merged, so the loaded packet carries them as six
    // logged changes.
    fresh.SetXMLData(ds.XMLData());
    EXPECT_EQ(fresh.ChangeCount(), 6);
    fresh.MergeChangeLog();
    EXPECT_EQ(fresh.ChangeCount(), 0);
    ASSERT_TRUE(fresh.Locate("Code", "A"));
    fresh.Edit();
    fresh.FieldByName("Qty")->SetAsInteger(100);
    fresh.Post();
    fresh.Edit();
    // Posting an edit that changed nothing adds no log entry.
    fresh.Post(); // no change, no entry
    ASSERT_TRUE(fresh.Locate("Code", "B"));
    fresh.Delete();
    fresh.Append();
    fresh.FieldByName("Code")->SetAsString("N");
    fresh.Post();
    // The three entries are the edit of A, the deletion of B and the insert of N; the count stays
    // 6 because one row left and one came in.
    EXPECT_EQ(fresh.ChangeCount(), 3);
    EXPECT_EQ(fresh.RecordCount(), 6);

    // The log survives a trip through a packet.
    TClientDataSet copy;
    copy.SetXMLData(fresh.XMLData());
    EXPECT_EQ(copy.ChangeCount(), 3);
    EXPECT_EQ(copy.RecordCount(), 6);
    EXPECT_EQ(copy.XMLData(), fresh.XMLData());

    TClientDataSet undone;
    undone.SetXMLData(fresh.XMLData());
    // CancelUpdates undoes all three entries: B returns, N goes away, and A gets Qty 1 back.
    undone.CancelUpdates();
    EXPECT_EQ(Codes(undone), "C,A,E,B,D,F");
    ASSERT_TRUE(undone.Locate("Code", "A"));
    EXPECT_EQ(undone.FieldByName("Qty")->AsInteger(), 1);

    // Merging applies the log for good: B is gone and N stays at the end of stored order.
    fresh.MergeChangeLog();
    EXPECT_EQ(fresh.ChangeCount(), 0);
    EXPECT_EQ(Codes(fresh), "C,A,E,D,F,N");
    // A merged packet carries neither row states nor the change-log section.
    EXPECT_EQ(fresh.XMLData().find("RowState"), std::string::npos);
    EXPECT_EQ(fresh.XMLData().find("CHANGE_LOG"), std::string::npos);
}

TEST_F(Listing, DeleteWalksToTheEnd) {
    // With logging off, deletions are not recorded in the change log.
    ds.SetLogChanges(false);
    ds.SetFilter("Flag=True");
    ds.SetFiltered(true);
    ds.First();
    // Each Delete leaves the cursor on the next visible row, so the loop removes C, B and F and
    // then reaches Eof.
    while (!ds.Eof())
        ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 0);
    // Delete on an empty view raises EDatabaseError.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    ds.SetFiltered(false);
    EXPECT_EQ(Codes(ds), "A,E,D");
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    // An empty dataset reports both Eof and Bof.
    EXPECT_TRUE(ds.Eof() && ds.Bof());
}

TEST(DataSet, EditOnEmptyStartsANewRecord) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Description", TFieldType::ftString, 200);
    ds.FieldDefs().Add("Content", TFieldType::ftMemo);
    ds.CreateDataSet();
    // The filter has a trailing blank and matches nothing, so the view is empty.
    ds.SetFilter("Description='Missing' ");
    ds.SetFiltered(true);
    // Edit on an empty view starts an insert instead of failing; the unposted record has RecNo -1.
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds.RecNo(), -1);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(DataSet, EventsDefaultsAndRequiredFields) {
    TClientDataSet ds;
    // The fourth argument marks SEQ as required, which Post enforces.
    ds.FieldDefs().Add("SEQ", TFieldType::ftInteger, 0, true);
    ds.FieldDefs().Add("TYPE", TFieldType::ftString, 10);
    ds.CreateDataSet();
    ds.FieldByName("TYPE")->SetDefaultExpression("'String'");
    // A default that cannot be converted to the field's type is refused at once.
    EXPECT_THROW(ds.FieldByName("SEQ")->SetDefaultExpression("'x'"), EConvertError);
    std::string log;
    int next = 7;
    ds.BeforeInsert = [&](TClientDataSet&) { log += "before;"; };
    ds.OnNewRecord = [&](TClientDataSet& d) {
        log += "new;";
        d.FieldByName("SEQ")->SetAsInteger(next++);
    };
    ds.AfterPost = [&](TClientDataSet& d) { log += "posted " + d.FieldByName("SEQ")->AsString() + ";"; };
    ds.AfterClose = [&](TClientDataSet&) { log += "closed;"; };
    // Append fires BeforeInsert, fills in the default, and then calls OnNewRecord, which sets SEQ
    // to 7 and moves next on to 8.
    ds.Append();
    EXPECT_EQ(ds.FieldByName("TYPE")->AsString(), "String");
    ds.Post();
    ds.Insert();
    // Clearing the required SEQ makes Post raise, and AfterPost does not fire, so the log never
    // gets "posted 8".
    ds.FieldByName("SEQ")->Clear();
    try {
        ds.Post();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'SEQ' must have a value");
    }
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert) << "a refused post keeps the edit";
    ds.Cancel();
    // Close drops the rows and fires AfterClose but keeps the field definitions, so CreateDataSet
    // can reopen with the same layout.
    ds.Close();
    EXPECT_EQ(log, "before;new;posted 7;before;new;closed;");
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldDefs().Count(), 2);
    // The default survives reopening, as a design-time setting would.
    ds.CreateDataSet();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("TYPE")->AsString(), "String");
    ds.Cancel();
}

TEST(DataSet, ObserversAndDisabledControls) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Code", TFieldType::ftString, 5);
    ds.CreateDataSet();
    std::vector<TDataEvent> heard;
    // The returned id is what RemoveObserver needs later.
    int id = ds.AddObserver([&](TDataEvent e) { heard.push_back(e); });
    ds.Append();
    ds.FieldByName("Code")->SetAsString("A");
    ds.Post();
    EXPECT_FALSE(heard.empty());
    heard.clear();

    // Disabling nests, so two calls need two EnableControls before observers hear anything again.
    ds.DisableControls();
    ds.DisableControls();
    for (const char* c : {"B", "C"}) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(c);
        ds.Post();
    }
    ds.First();
    // The changes made while disabled are not replayed one by one; only the last EnableControls
    // sends a single LayoutChanged.
    ds.EnableControls();
    EXPECT_TRUE(heard.empty()) << "still disabled once";
    ds.EnableControls();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], TDataEvent::LayoutChanged);
    // An extra EnableControls does not push the count below zero.
    ds.EnableControls(); // one too many is harmless
    EXPECT_FALSE(ds.ControlsDisabled());

    heard.clear();
    // After removal, a cursor move notifies nobody.
    ds.RemoveObserver(id);
    ds.Next();
    EXPECT_TRUE(heard.empty());
}

TEST(DataSet, DataSourceAutoEdit) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Code", TFieldType::ftString, 5);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("Code")->SetAsString("A");
    ds.Post();
    TDataSource src(&ds);
    int changes = 0;
    src.OnDataChange = [&](TDataSource&, TDataEvent) { ++changes; };
    // With AutoEdit off, the source refuses to start an edit and the dataset stays in browse
    // state.
    src.SetAutoEdit(false);
    EXPECT_THROW(src.Edit(), EDatabaseError);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    src.SetAutoEdit(true);
    // With AutoEdit on, the source puts the dataset into edit state, and OnDataChange fires along
    // the way.
    src.Edit();
    EXPECT_EQ(src.State(), TDataSetState::dsEdit);
    EXPECT_GT(changes, 0);
    ds.Cancel();
    {
        // Destroying the dataset clears the source's link to it.
        TClientDataSet shortLived;
        src.SetDataSet(&shortLived);
    }
    EXPECT_EQ(src.DataSet(), nullptr) << "a freed dataset leaves no dangling link";
}

TEST(DataSet, NestedDatasetFollowsItsMaster) {
    TClientDataSet ds;
    // A dataset field takes its detail columns from ChildDefs; Add returns the new definition, so
    // they can be filled in before CreateDataSet.
    TFieldDef& lines = ds.FieldDefs().Add("Lines", TFieldType::ftDataSet);
    lines.ChildDefs.emplace_back("Item", TFieldType::ftString, 10);
    ds.FieldDefs().Add("DocNo", TFieldType::ftString, 10);
    ds.CreateDataSet();
    // The nested dataset shows the lines of the current master row, so detail rows appended after
    // a master Post belong to that row.
    TClientDataSet* detail = static_cast<TDataSetField*>(ds.FieldByName("Lines"))->NestedDataSet();
    for (const char* doc : {"D1", "D2"}) {
        ds.Append();
        ds.FieldByName("DocNo")->SetAsString(doc);
        ds.Post();
        // D1 gets two lines and D2 gets one.
        for (int i = 0; i < (doc[1] == '1' ? 2 : 1); ++i) {
            detail->Append();
            detail->FieldByName("Item")->SetAsString(std::string(doc) + "-" + std::to_string(i));
            detail->Post();
        }
    }
    // Moving the master refreshes the detail view to that row's lines.
    ds.First();
    EXPECT_EQ(Codes(*detail, "Item"), "D1-0,D1-1");
    ds.Next();
    EXPECT_EQ(Codes(*detail, "Item"), "D2-0");
    // After merging, the packet holds no row states, and each nested row is written as ROW
    // followed by the field name.
    ds.MergeChangeLog();
    EXPECT_EQ(
        ds.XMLData(),
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Lines\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"Item\" "
        "fieldtype=\"string\" "
        "WIDTH=\"10\"/></FIELDS><PARAMS/></FIELD><FIELD attrname=\"DocNo\" fieldtype=\"string\" "
        "WIDTH=\"10\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW DocNo=\"D1\"><Lines><ROWLines Item=\"D1-0\"/>"
        "<ROWLines Item=\"D1-1\"/></Lines></ROW><ROW DocNo=\"D2\"><Lines><ROWLines Item=\"D2-0\"/></Lines>"
        "</ROW></ROWDATA></DATAPACKET>");
    // A change in a detail marks its master row as detail-updated.
    detail->First();
    // The master cursor is on D2 here, so this deletes D2-0 and logs one change on the master.
    detail->Delete();
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_NE(ds.XMLData().find("<ROW RowState=\"64\" DocNo=\"D2\"><Lines><ROWLines RowState=\"2\""),
              std::string::npos);
    // Undoing the log takes the deleted detail back and drops a new one, in the detail's view too.
    ds.First();
    detail->Append();
    detail->FieldByName("Item")->SetAsString("new");
    detail->Post();
    EXPECT_EQ(Codes(*detail, "Item"), "D1-0,D1-1,new");
    // CancelUpdates restores D2-0 and removes "new", and the detail view of D1 is refreshed as
    // well.
    ds.CancelUpdates();
    EXPECT_EQ(Codes(*detail, "Item"), "D1-0,D1-1");
    ds.Last();
    EXPECT_EQ(Codes(*detail, "Item"), "D2-0");
    detail->Append();
    detail->FieldByName("Item")->SetAsString("gone");
    detail->Post();
    detail->First();
    // Within D2 the first line is D2-0, so after merging only "gone" remains.
    detail->Delete();
    ds.MergeChangeLog();
    EXPECT_EQ(Codes(*detail, "Item"), "gone");
    // Closing the master closes its nested dataset too.
    ds.Close();
    EXPECT_FALSE(detail->Active());
}

} // namespace

namespace {

TEST(DataSet, VariantValues) {
    TClientDataSet ds;
    ds.FieldDefs().Add("S", TFieldType::ftString, 10);
    ds.FieldDefs().Add("I", TFieldType::ftInteger);
    ds.FieldDefs().Add("F", TFieldType::ftFloat);
    ds.FieldDefs().Add("B", TFieldType::ftBoolean);
    ds.FieldDefs().Add("D", TFieldType::ftDateTime);
    ds.FieldDefs().Add("BIN", TFieldType::ftBlob);
    ds.CreateDataSet();
    ds.Append();
    // SetAsVariant converts to the field's type: 42 is stored as the text "42", and "17" as the
    // integer 17.
    ds.FieldByName("S")->SetAsVariant(Variant(42));
    ds.FieldByName("I")->SetAsVariant(Variant("17"));
    ds.FieldByName("F")->SetAsVariant(Variant(2.5));
    ds.FieldByName("B")->SetAsVariant(Variant(true));
    ds.FieldByName("D")->SetAsVariant(Variant::FromDateTime(46096.5));
    ds.FieldByName("BIN")->SetAsVariant(Variant(TBytes{0, 255, 10}));
    ds.Post();
    EXPECT_EQ(ds.FieldByName("S")->AsString(), "42");
    EXPECT_EQ(ds.FieldByName("I")->AsVariant().Type(), TVarType::Integer);
    EXPECT_EQ(ds.FieldByName("I")->AsVariant().AsInteger(), 17);
    EXPECT_EQ(ds.FieldByName("F")->AsVariant().Type(), TVarType::Double);
    EXPECT_TRUE(ds.FieldByName("B")->AsVariant().AsBoolean());
    EXPECT_EQ(ds.FieldByName("D")->AsVariant().Type(), TVarType::Date);
    EXPECT_DOUBLE_EQ(ds.FieldByName("D")->AsDateTime(), 46096.5);
    EXPECT_EQ(ds.FieldByName("BIN")->AsVariant().AsBlob(), (TBytes{0, 255, 10}));
    // Locate converts each Variant to its field's type before comparing.
    EXPECT_TRUE(ds.Locate("I;S", std::vector<Variant>{Variant(17), Variant("42")}));
    EXPECT_FALSE(ds.Locate("I", std::vector<Variant>{Variant(18)}));

    ds.Edit();
    // A null Variant clears the field.
    ds.FieldByName("I")->SetAsVariant(Variant::Null());
    EXPECT_TRUE(ds.FieldByName("I")->IsNull());
    EXPECT_TRUE(ds.FieldByName("I")->AsVariant().IsNull());
    // A text that cannot become an integer is refused with an exception.
    EXPECT_THROW(ds.FieldByName("I")->SetAsVariant(Variant("x")), Exception);
    ds.Cancel();
}

} // namespace

namespace {

TEST(DataSet, TextsFollowTheFormatSettings) {
    TClientDataSet ds;
    ds.FieldDefs().Add("D", TFieldType::ftDate);
    ds.FieldDefs().Add("F", TFieldType::ftFloat);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("D")->SetAsString("15/03/2026");
    ds.FieldByName("F")->SetAsString("1.25");
    ds.Post();
    // FormatSettings is global, so it is saved here and restored before any expectation runs,
    // keeping a failure from leaving other tests with changed settings.
    TFormatSettings saved = FormatSettings;
    // The '/' in the format stands for DateSeparator, so with '-' the date reads 2026-03-15.
    FormatSettings.ShortDateFormat = "yyyy/mm/dd";
    FormatSettings.DateSeparator = '-';
    FormatSettings.DecimalSeparator = ',';
    std::string date = ds.FieldByName("D")->AsString();
    std::string number = ds.FieldByName("F")->AsString();
    ds.Edit();
    // Texts are also parsed with the changed settings, so "2026-04-01" and "2,5" are accepted.
    ds.FieldByName("D")->SetAsString("2026-04-01");
    ds.FieldByName("F")->SetAsString("2,5");
    ds.Post();
    std::string packet = ds.XMLData();
    FormatSettings = saved;
    EXPECT_EQ(date, "2026-03-15");
    EXPECT_EQ(number, "1,25");
    // Packets keep their own fixed forms whatever the settings.
    EXPECT_NE(packet.find("D=\"20260401\" F=\"2.5\""), std::string::npos) << packet;
}

} // namespace

// Number texts of packets and fields read to exactly the double the standard conversion gives,
// whichever way the reader takes.
TEST(DataSet, NumberTextsReadExactly) {
    // Reference conversion: from_chars does not accept a leading '+', so one is skipped, and the
    // whole text must be consumed; "12a" stops at 'a' and fails, and "" and "-" fail outright.
    auto standard = [](std::string_view text, double& v) {
        const char* b = text.data() + (!text.empty() && text[0] == '+');
        auto r = std::from_chars(b, text.data() + text.size(), v, std::chars_format::general);
        return r.ec == std::errc() && r.ptr == text.data() + text.size();
    };
    std::vector<std::string> texts = {"0",      "-0",         "+7",          "0.1",         "1234.56",
                                      "-99.95", "0.30000000000000004",       "123456789012345",
                                      "1234567890123456",     "0.000000000000001", "9007199254740993",
                                      "1.",     ".5",         "1e3",         "-1.5E-3",     "--1",
                                      "1.2.3",  "",           "-",           "12a",         "1,5"};
    // The fixed seed makes every run produce the same 20000 texts.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string t = (random() & 1) ? "-" : "";
        // Each generated text has an optional minus sign, an integer part below ten billion, and
        // zero to eight decimals.
        t += std::to_string(random() % 10000000000ULL);
        int decimals = static_cast<int>(random() % 9);
        if (decimals) {
            t += '.';
            for (int d = 0; d < decimals; ++d)
                t += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double expected = 0, got = 0;
        bool ok = standard(t, expected);
        // ParseFloatText must accept and refuse exactly the texts the reference conversion does.
        ASSERT_EQ(ParseFloatText(t, got), ok) << t;
        if (ok) {
            // memcmp compares the bits, so "-0" must give negative zero and every result must
            // match the correctly rounded double exactly.
            ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << t << ": " << expected << " vs " << got;
        }
    }
}
