/*
 * Tests TRecordSelection, which keeps typed text, a tick box and a one-field selection dataset
 * together. The keys come either from typed text, which GetSelection takes in, or from records
 * appended straight into Selection(). ShowSelection turns the stored keys into the box's text.
 * GetSelectedKeys and GetSelectionPacket give the keys out as CRLF lines and as an XML data
 * packet, and DefineKey sets the key field's name and width.
 */
#include "workbench/selectors/frRecordSelectorUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Keys(TClientDataSet& ds) {
    std::vector<std::string> keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys.push_back(ds.Fields(0)->AsString());
    return keys;
}

// Appends directly to the selection dataset, bypassing the text.
void AddKeys(TRecordSelection& s, const std::vector<std::string>& keys) {
    for (const auto& k : keys) {
        s.Selection().Append();
        s.Selection().Fields(0)->SetAsString(k);
        s.Selection().Post();
    }
}

// Taken together, the cases show these rules. Blank text adds nothing, and a leading space is
// kept. "a1" leaves a stored A1 as it is, while "B2" replaces a single stored key. With three keys
// stored, the typed text is not taken, even when it is the summary text.
TEST(RecordSelection, TypedTextTakenIntoTheSelection) {
    struct Case {
        std::vector<std::string> stored;
        std::string typed;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, "   ", {}},
        {{}, " A1", {" A1"}},
        {{"A1"}, "a1", {"A1"}},
        {{"A1"}, "B2", {"B2"}},
        {{"A1", "B2", "C3"}, "D4", {"A1", "B2", "C3"}},
        {{"A1", "B2", "C3"}, "3 selected", {"A1", "B2", "C3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TRecordSelection s;
        // The text is set before the keys are stored, so it is only weighed when GetSelection is
        // called.
        s.SetText(c.typed);
        AddKeys(s, c.stored);
        EXPECT_EQ(Keys(s.GetSelection()), c.expected);
        // Asking again changes nothing more.
        EXPECT_EQ(Keys(s.GetSelection()), c.expected);
    }
}

TEST(RecordSelection, KeyLinesInIndexOrderEachEndedByCRLF) {
    TRecordSelection s;
    s.SetSelected(true);
    EXPECT_TRUE(s.Selected());
    // A ticked box with no keys still yields an empty string and counts as empty.
    EXPECT_EQ(s.GetSelectedKeys(), "");
    EXPECT_TRUE(s.IsSelectionEmpty());

    AddKeys(s, {"C3", "A1", "B2"});
    s.ShowSelection();
    EXPECT_EQ(s.Text(), "3 selected");
    // The keys come out in index order whatever order they were added, and the last line also ends
    // with CRLF.
    EXPECT_EQ(s.GetSelectedKeys(), "A1\r\nB2\r\nC3\r\n");
    EXPECT_FALSE(s.IsSelectionEmpty());

    TRecordSelection one;
    one.SetText("K9");
    EXPECT_EQ(one.GetSelectedKeys(), "K9\r\n");
}

TEST(RecordSelection, UntickingEmptiesTextAndSelectionButKeepsThePacketsField) {
    TRecordSelection s;
    // DefineKey gives the field a name and width, which the packet keeps even after unticking
    // empties it.
    s.DefineKey("DocNo", 20);
    AddKeys(s, {"IV-1", "IV-2"});
    s.ShowSelection();
    ASSERT_TRUE(s.Selected());

    s.SetSelected(false);
    EXPECT_EQ(s.Text(), "");
    EXPECT_EQ(s.GetSelectedKeys(), "");
    EXPECT_TRUE(s.Selection().Active());

    TClientDataSet read;
    read.SetXMLData(s.GetSelectionPacket());
    ASSERT_EQ(read.FieldCount(), 1);
    EXPECT_EQ(read.Fields(0)->FieldName(), "DocNo");
    EXPECT_EQ(read.Fields(0)->Size(), 20);
    EXPECT_EQ(read.RecordCount(), 0);
}

TEST(RecordSelection, PacketCarriesTheChosenKeysWhateverTheBox) {
    TRecordSelection s;
    // The packet carries the typed text without any ShowSelection or tick.
    s.SetText("AGENT-7");
    TClientDataSet read;
    read.SetXMLData(s.GetSelectionPacket());
    EXPECT_EQ(Keys(read), std::vector<std::string>{"AGENT-7"});
}

TEST(RecordSelection, ShowSelectionAndTheBox) {
    TRecordSelection s;
    int told = 0;
    s.OnChanged = [&] { ++told; };

    AddKeys(s, {"A1"});
    s.ShowSelection();
    // A single key shows as itself rather than as a count.
    EXPECT_EQ(s.Text(), "A1");
    EXPECT_TRUE(s.Selected());
    EXPECT_GT(told, 0);

    // Closing the selection, as the dialog does when it rebuilds it, unticks the box.
    s.Selection().Close();
    EXPECT_FALSE(s.Selected());
    EXPECT_EQ(s.Text(), "");

    TRecordSelection cleared;
    cleared.SetText("X");
    cleared.SetText("");
    EXPECT_FALSE(cleared.Selected());
}

// After DropDown, typed text replaces two stored keys, whereas without it text typed over several
// stored keys is not taken.
TEST(RecordSelection, AfterTheDropDownThePickReplacesTheSelection) {
    TRecordSelection s;
    AddKeys(s, {"A1", "B2"});
    s.ShowSelection();
    s.DropDown();
    // Closed without a pick: the keys stand.
    EXPECT_EQ(s.GetSelectedKeys(), "A1\r\nB2\r\n");
    s.SetText("C3");
    EXPECT_TRUE(s.Selected());
    EXPECT_EQ(s.GetSelectedKeys(), "C3\r\n");
}

TEST(RecordSelection, TypedTextCutToTheKeyWidth) {
    // The code is 25 characters long. A width of 30 keeps it whole, and a width of 20 cuts it to
    // its first 20 characters.
    const std::string code25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    struct Case {
        int width;
        std::string expected;
    } cases[] = {{30, code25}, {20, code25.substr(0, 20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        TRecordSelection s;
        s.DefineKey("Code", c.width);
        s.SetText(code25);
        EXPECT_EQ(s.GetSelectedKeys(), c.expected + "\r\n");
    }
}

} // namespace
