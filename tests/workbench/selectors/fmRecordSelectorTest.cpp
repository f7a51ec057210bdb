/*
 * Tests two pieces of the record selector. The first is TIncFetchDataThread, a worker that reports
 * its end by handing OnCompleted to PostToMainThread; the test's queue stands in for the GUI
 * thread and runs those calls when the test pumps it. The second is TRecordSelectorRows, which
 * copies a list dataset into its own dataset behind a leading "Checked" column, ticks rows from a
 * selection dataset and writes the ticked keys back. The row tests follow one order of calls:
 * SetKeyFieldName, LoadRecords, then SetSelection and MarkSelection, or the marking calls, and
 * finally CollectSelection.
 */
#include "workbench/selectors/fmRecordSelectorUnit.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stand-in for the GUI thread's queue: the test thread runs what the worker posts.
class TTestQueue {
public:
    // The returned callable only queues the call, under the lock, because the worker thread calls
    // it. It captures this, so the queue must outlive any worker that can still post; in the
    // destruction test the queue is declared before every worker.
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        };
    }
    // Runs posted calls until pred holds; false when it did not within a generous bound.
    template <class Pred> bool PumpUntil(Pred pred) {
        // The bound is 5000 rounds with a 1 ms sleep each, so a test gives up after at least about
        // five seconds.
        for (int i = 0; i < 5000 && !pred(); ++i) {
            RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    void RunPosted() {
        // The calls are swapped out under the lock and run after it is released. A call that posts
        // again would otherwise deadlock on the non-recursive mutex, and anything posted meanwhile
        // waits for the next round.
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& c : calls)
            c();
    }
    size_t Pending() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

// The test expects nothing to be posted before Resume. OnCompleted then runs inside RunPosted, on
// the test thread, and not on the worker.
TEST(IncFetchDataThread, CompletionRunsOnTheCallingThreadAfterResume) {
    TTestQueue queue;
    TIncFetchDataThread worker(true);
    worker.PostToMainThread = queue.Poster();
    std::vector<std::thread::id> ranOn;
    worker.OnCompleted = [&](TIncFetchDataThread& sender) {
        EXPECT_EQ(&sender, &worker);
        EXPECT_TRUE(sender.FetchFinished);
        ranOn.push_back(std::this_thread::get_id());
    };
    EXPECT_FALSE(worker.FetchFinished);
    EXPECT_EQ(queue.Pending(), 0u);

    worker.Resume();
    ASSERT_TRUE(queue.PumpUntil([&] { return !ranOn.empty(); }));
    // WaitFor comes only after the completion has run, so the worker's thread can end before the
    // counts are read.
    worker.WaitFor();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(worker.FetchedCount, 0);
    EXPECT_TRUE(worker.FetchData.IsEmpty());
}

TEST(IncFetchDataThread, PauseRequestedSuspendsUntilResumed) {
    TTestQueue queue;
    TIncFetchDataThread worker(true);
    worker.PostToMainThread = queue.Poster();
    int completed = 0;
    worker.OnCompleted = [&](TIncFetchDataThread&) { ++completed; };
    // PauseRequested is set before the first Resume, so the worker suspends itself instead of
    // finishing.
    worker.PauseRequested = true;
    worker.Resume();
    ASSERT_TRUE(queue.PumpUntil([&] { return worker.Suspended(); }));
    // This drains anything the worker posted before suspending, so the completed == 0 check also
    // covers calls that were still queued.
    queue.RunPosted();
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(worker.FetchFinished);

    worker.PauseRequested = false;
    worker.Resume();
    ASSERT_TRUE(queue.PumpUntil([&] { return completed == 1; }));
}

TEST(IncFetchDataThread, DestructionEndsWhateverTheWorkerIsDoing) {
    TTestQueue queue;
    int completed = 0;
    {
        // Never started.
        TIncFetchDataThread worker(true);
    }
    {
        // Suspended itself.
        TIncFetchDataThread worker(true);
        worker.PostToMainThread = queue.Poster();
        worker.PauseRequested = true;
        worker.Resume();
        ASSERT_TRUE(queue.PumpUntil([&] { return worker.Suspended(); }));
    }
    {
        // Waiting for its completion, which the queue has not run yet.
        auto worker = std::make_unique<TIncFetchDataThread>(true);
        worker->PostToMainThread = queue.Poster();
        worker->OnCompleted = [&](TIncFetchDataThread&) { ++completed; };
        worker->Resume();
        // The loop waits until the completion is posted, and the queue deliberately leaves it
        // unrun, so the worker is destroyed while its completion is still pending.
        for (int i = 0; i < 5000 && queue.Pending() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(queue.Pending(), 1u);
        worker.reset();
    }
    // The dropped completion no longer reaches the gone worker.
    queue.RunPosted();
    EXPECT_EQ(completed, 0);
}

// The records are appended out of key order (C-3, A-1, B-2, D-4), so the tests can see that the
// selector sorts on the key. D-4 is the only inactive one. Code is required with size 12.
TClientDataSet& AgentList(TClientDataSet& ds) {
    ds.FieldDefs().Add("Code", TFieldType::ftString, 12, true);
    ds.FieldDefs().Add("Description", TFieldType::ftString, 40);
    ds.FieldDefs().Add("IsActive", TFieldType::ftBoolean);
    ds.CreateDataSet();
    for (auto [code, desc] : std::vector<std::pair<std::string, std::string>>{
             {"C-3", "Carol"}, {"A-1", "Alice"}, {"B-2", "Bob"}, {"D-4", "Dan"}}) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(code);
        ds.FieldByName("Description")->SetAsString(desc);
        ds.FieldByName("IsActive")->SetAsBoolean(code != "D-4");
        ds.Post();
    }
    return ds;
}

// The key field is given size 20, unlike the list's 12, so a test can see CollectSelection rebuild
// it. The dataset is indexed on Code, so Keys returns the keys sorted.
TClientDataSet& Selection(TClientDataSet& ds, const std::vector<std::string>& keys) {
    ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
    ds.CreateDataSet();
    ds.SetIndexFieldNames("Code");
    for (const auto& k : keys) {
        ds.Append();
        ds.Fields(0)->SetAsString(k);
        ds.Post();
    }
    return ds;
}

// Moves the cursor from First to Eof and reads only field 0.
std::vector<std::string> Keys(TClientDataSet& ds) {
    std::vector<std::string> keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys.push_back(ds.Fields(0)->AsString());
    return keys;
}

// Walks record indices 0..RecordCount-1 with IsChecked and RecordCell. Code is looked up by name
// because the Checked column pushes it to index 1.
std::vector<std::string> CheckedKeys(TRecordSelectorRows& rows) {
    // Read without moving the cursor, whose place some tests check.
    const int code = rows.Data().FieldByName("Code")->Index();
    std::vector<std::string> keys;
    for (int r = 0; r < rows.Data().RecordCount(); ++r)
        if (rows.IsChecked(r))
            keys.push_back(std::get<std::string>(rows.Data().RecordCell(r, code)));
    return keys;
}

TEST(RecordSelectorRows, LoadCopiesFieldsAndRowsBehindAnUncheckedColumn) {
    TClientDataSet list;
    AgentList(list);
    TRecordSelectorRows rows;
    rows.SetKeyFieldName("Code");
    rows.LoadRecords(list);

    TClientDataSet& d = rows.Data();
    // Four fields are expected: the added Checked column plus the list's three. The copy keeps
    // Code's size but drops its Required flag.
    ASSERT_EQ(d.FieldCount(), 4);
    EXPECT_EQ(d.Fields(0)->FieldName(), "Checked");
    EXPECT_EQ(d.Fields(0)->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(d.Fields(1)->FieldName(), "Code");
    EXPECT_EQ(d.Fields(1)->Size(), 12);
    EXPECT_FALSE(d.Fields(1)->Required());
    EXPECT_EQ(d.Fields(3)->DataType(), TFieldType::ftBoolean);
    ASSERT_EQ(d.RecordCount(), 4);
    // A-1 was appended second, yet it is the current record after the load, which shows the copy
    // is indexed on Code.
    EXPECT_EQ(d.FieldByName("Code")->AsString(), "A-1"); // indexed on the key
    EXPECT_EQ(d.FieldByName("Description")->AsString(), "Alice");
    EXPECT_TRUE(d.Fields(0)->IsNull());
    EXPECT_EQ(rows.CheckedCount(), 0);
    // FooterText(false) gives the count with a word after it, and FooterText(true) gives the bare
    // number.
    EXPECT_EQ(rows.FooterText(false), "4 loaded");
    EXPECT_EQ(rows.FooterText(true), "4");
}

// In the third case "b-2" does not match B-2 because matching is case-sensitive, and "GONE" is not
// in the list, so only C-3 ends up ticked.
TEST(RecordSelectorRows, ChosenKeysTickedExactlyAndCollectedOnOK) {
    struct Case {
        std::vector<std::string> chosen;
        std::vector<std::string> ticked;
    } cases[] = {
        {{}, {}},
        {{"B-2"}, {"B-2"}},
        {{"b-2", "C-3", "GONE"}, {"C-3"}}, // case-sensitive; a key no longer listed is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        TClientDataSet list, sel;
        AgentList(list);
        Selection(sel, c.chosen);
        int closed = 0;
        // AfterClose counts closes, and CollectSelection is expected to close the selection
        // exactly once while it rebuilds it.
        sel.AfterClose = [&](TClientDataSet&) { ++closed; };
        TRecordSelectorRows rows;
        rows.SetKeyFieldName("Code");
        rows.LoadRecords(list);
        rows.SetSelection(&sel);
        rows.MarkSelection();
        EXPECT_EQ(CheckedKeys(rows), c.ticked);
        // After MarkSelection the cursor is back on the first record, RecNo 1.
        EXPECT_EQ(rows.Data().RecNo(), 1);

        rows.CollectSelection();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(Keys(sel), c.ticked);
        ASSERT_EQ(sel.FieldCount(), 1);
        // The rebuilt selection takes its key field from the list (size 12), not from its own
        // earlier definition (size 20).
        EXPECT_EQ(sel.Fields(0)->Size(), 12); // the list's key field now
        EXPECT_FALSE(rows.Data().Active());
    }
}

TEST(RecordSelectorRows, MarkAllClearAllMarkRowsAndToggle) {
    TClientDataSet list;
    AgentList(list);
    TRecordSelectorRows rows;
    rows.SetKeyFieldName("Code");
    rows.LoadRecords(list);
    rows.Data().SetRecNo(3);

    // MarkAll takes 0-based record indices in key order, so {1, 3} ticks B-2 and D-4. RecNo is
    // 1-based, so the current record stays C-3 (RecNo 3).
    rows.MarkAll(std::vector<int>{1, 3}); // a filtered view shows two rows
    EXPECT_EQ(CheckedKeys(rows), (std::vector<std::string>{"B-2", "D-4"}));
    EXPECT_EQ(rows.Data().RecNo(), 3);

    rows.MarkAll();
    EXPECT_EQ(rows.CheckedCount(), 4);
    rows.ClearAll();
    EXPECT_EQ(rows.CheckedCount(), 0);
    EXPECT_EQ(rows.Data().RecNo(), 3);

    // After ClearAll, MarkRows {0, 2} ticks A-1 and C-3. ToggleRow(0) then unticks A-1 and
    // ToggleRow(1) ticks B-2, which leaves B-2 and C-3.
    rows.MarkRows({0, 2});
    EXPECT_EQ(CheckedKeys(rows), (std::vector<std::string>{"A-1", "C-3"}));
    rows.ToggleRow(0);
    rows.ToggleRow(1);
    EXPECT_EQ(CheckedKeys(rows), (std::vector<std::string>{"B-2", "C-3"}));
}

// focused is a 0-based row and recNo is 1-based. The extra row is ticked only when focused equals
// recNo - 1. In the first case recNo 3 is C-3 at index 2, the same as focused 2, so C-3 is ticked.
// In the last case row 9 throws before row 1 is reached, so B-2 stays unticked, while D-4 (recNo
// 4, focused 3) is still ticked.
TEST(RecordSelectorRows, MarkRowsTicksTheFocusedCurrentRecordTooEvenAfterAFailure) {
    // Rows in key order: A-1, B-2, C-3, D-4.
    struct Case {
        std::vector<int> highlighted;
        int recNo, focused;
        std::vector<std::string> ticked;
        bool fails;
    } cases[] = {
        {{0}, 3, 2, {"A-1", "C-3"}, false},      // focused, current, not highlighted: ticked too
        {{0}, 3, 1, {"A-1"}, false},             // focus elsewhere than the current record
        {{}, 2, 1, {"B-2"}, false},              // nothing highlighted but the focused row
        {{0, 2}, 4, -1, {"A-1", "C-3"}, false},  // no focused row
        {{0, 9, 1}, 4, 3, {"A-1", "D-4"}, true}, // a bad row stops the walk; the focused one still ticked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "recNo " << c.recNo << " focused " << c.focused);
        TClientDataSet list;
        AgentList(list);
        TRecordSelectorRows rows;
        rows.SetKeyFieldName("Code");
        rows.LoadRecords(list);
        rows.Data().SetRecNo(c.recNo);
        if (c.fails)
            EXPECT_THROW(rows.MarkRows(c.highlighted, c.focused), Exception);
        else
            rows.MarkRows(c.highlighted, c.focused);
        EXPECT_EQ(CheckedKeys(rows), c.ticked);
        // Even after the throw the cursor is back on its record and the dataset is in dsBrowse,
        // with no edit left open.
        EXPECT_EQ(rows.Data().RecNo(), c.recNo);
        EXPECT_EQ(rows.Data().State(), TDataSetState::dsBrowse);
    }
}

// The list has no DocNo field, so LoadRecords throws. The selection is still open and holds the
// same two keys afterwards.
TEST(RecordSelectorRows, ListWithoutTheKeyFieldRefusedAndSelectionKept) {
    TClientDataSet list, sel;
    AgentList(list);
    Selection(sel, {"A-1", "B-2"});
    TRecordSelectorRows rows;
    rows.SetKeyFieldName("DocNo");
    rows.SetSelection(&sel);
    EXPECT_THROW(rows.LoadRecords(list), Exception);
    EXPECT_TRUE(sel.Active());
    EXPECT_EQ(Keys(sel), (std::vector<std::string>{"A-1", "B-2"}));
}

} // namespace
