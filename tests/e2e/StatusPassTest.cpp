// The status pass of every window that marks: a record another program changes once its file is
// written stays unmarked for the next export with status, the company stays readable by other
// programs while the marks are saved, and a kill in the middle of the pass leaves a sound company
// whose marks are all in the committed archive.

#include "workbench/export/Export.Pipeline.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/windows/fmGLState.h"
#include "workbench/windows/fmMaintainState.h"
#include "workbench/windows/fmStockState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The moments another program changes the first record written.
struct THooks {
    std::function<void()> WhileWriting;    // as the second record is about to be written
    std::function<void()> BeforeFirstMark; // the archive is committed, nothing is marked yet
    // Before each mark, with its position from 1.
    std::function<void(int)> BeforeMark;
};

// A window that marks, as its export is set up.
struct TMarkingWindow {
    const char* Name;
    const char* Table; // where its records and their marks are
    std::vector<const char*> Editions;
};

const char* const kPlain = "QuorvelExport.exe";

const TMarkingWindow kWindows[] = {
    {"documents", "AR_IV", {EditionV5, kPlain}},
    // Opened under the ledger's object, marked under their own.
    {"documents posted to a ledger", "SL_IV", {EditionSE}},
    {"GL", "GL_JE", {EditionV5, kPlain}},
    {"stock BOM", "ST_AS", {EditionV5, kPlain}},
    {"master files' stock documents", "ST_RC", {EditionV5, kPlain}},
};

class StatusPass : public TExportFixture {
protected:
    void SetUp() override {
        TExportFixture::SetUp();
        // Every record is listed and waits for its export.
        for (const TMarkingWindow& w : kWindows)
            Exec(std::string("UPDATE ") + w.Table + " SET UDF_Exported = 'F', Cancelled = 'F'");
    }

    TExportResult Export(const TMarkingWindow& w, const std::string& edition, const THooks& hooks) {
        TExportFeedback fb;
        fb.RecordProgress = [&](const std::string&, int, int position) {
            if (position == 2 && hooks.WhileWriting)
                hooks.WhileWriting();
        };
        int marks = 0;
        auto beforeMark = [&] {
            ++marks;
            if (marks == 1 && hooks.BeforeFirstMark)
                hooks.BeforeFirstMark();
            if (hooks.BeforeMark)
                hooks.BeforeMark(marks);
        };
        const std::string table = w.Table;
        std::unique_ptr<TExportRun> run;
        if (table == "ST_RC") {
            TMaintainExport::TOptions o;
            o.ModuleCode = StockDocModule;
            o.Entries = {{"Stock Received", "ST_RC"}};
            o.Condition = StockDocCondition(false, 0, 0, true);
            o.WithStatus = true;
            o.Edition = edition;
            o.ShowStatusWait = [&](const std::string&, const std::string&) { beforeMark(); };
            run = std::make_unique<TMaintainExport>(app_, o);
        } else {
            TListingExport::TOptions o;
            std::string listing;
            if (table == "AR_IV") {
                o = InvoiceExportOptions(edition, true);
                listing = AllInvoicesListing();
            } else if (table == "SL_IV") {
                const TDocType& type = DocTypesOf("SL").at(3);
                TDocReportInput in;
                in.ModuleCode = "SL";
                in.Edition = edition;
                in.BuildNo = TariffBuildNo;
                o.Edition = edition;
                o.BizObject = RemapSEBizObject("SL", 3, "SL_IV").BizObject;
                o.StatusBizObject = "SL_IV";
                o.DocTypeText = type.Name;
                o.WithStatus = true;
                listing = ReportListing(GetSemicolonItem(type.Entry, 0), BuildDocReportParams(in));
            } else if (table == "GL_JE") {
                TGLReportInput in;
                in.TypeIndex = 2;
                in.Edition = edition;
                o = GLExportOptions(2, "GL_JE", "Journal Voucher", edition, true);
                listing = ReportListing("GL.JE.RO", BuildGLReportParams(in));
            } else {
                TStockReportInput in;
                in.Edition = edition;
                o = StockExportOptions("ST_AS", "Stock Assembly", edition, true);
                listing = ReportListing("Stock.AS.RO", BuildStockReportParams(in));
            }
            o.StatusProgress = [&](const std::string&, int, int) { beforeMark(); };
            run = std::make_unique<TListingExport>(app_, listing, o);
        }
        run->SetProfileLine(TestProfileLine);
        run->SetFeedback(fb);
        return run->Execute(archive_);
    }

    std::set<std::string> Marked(const TMarkingWindow& w) {
        return Rows(std::string("SELECT DocKey FROM ") + w.Table + " WHERE UDF_Exported = 'T'");
    }
    // The archive's entry of a document, found by its number.
    std::string EntryOf(const std::map<std::string, std::string>& entries, const std::string& docNo) {
        for (const auto& [name, content] : entries)
            if (name.find("." + RemoveInvalidFileNameChars(docNo) + ".") != std::string::npos)
                return content;
        ADD_FAILURE() << "no entry for " << docNo;
        return {};
    }
};

TEST_F(StatusPass, ARecordChangedAfterItsFileWasWrittenStaysUnmarkedUntilTheNextExport) {
    enum TChange { None, MasterWhileWriting, MasterAfterCommit, LineAfterCommit, MasterBeforeItsMarkIsSaved };
    const TChange changes[] = {None, MasterWhileWriting, MasterAfterCommit, LineAfterCommit,
                               MasterBeforeItsMarkIsSaved};
    int round = 0;
    for (const TMarkingWindow& w : kWindows) {
        for (const char* edition : w.Editions) {
            for (TChange change : changes) {
                ++round;
                SCOPED_TRACE(std::string(w.Name) + " in " + edition + ", change " + std::to_string(change));
                const std::string table = w.Table;
                Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
                const std::vector<std::string> keys =
                    Column("SELECT DocKey FROM " + table + " ORDER BY DocNo");
                ASSERT_GE(keys.size(), 3u);
                const std::string first = keys[0];
                const std::string docNo =
                    Column("SELECT DocNo FROM " + table + " WHERE DocKey = " + first)[0];
                // Each round changes to values of its own, so that no change restores an earlier text.
                const std::string text = "CHANGED AFTER WRITING " + std::to_string(round);
                const std::string amount = std::to_string(999000 + round) + ".99";
                const auto changeIt = [&] {
                    if (change == LineAfterCommit)
                        Exec("UPDATE " + table + "DTL SET DESCRIPTION = '" + text +
                             "' WHERE DocKey = " + first);
                    else
                        Exec("UPDATE " + table + " SET DocAmt = " + amount + ", DESCRIPTION = '" + text +
                             "' WHERE DocKey = " + first);
                };
                THooks hooks;
                if (change == MasterWhileWriting)
                    hooks.WhileWriting = changeIt;
                else if (change == MasterBeforeItsMarkIsSaved)
                    THostDiagnostics::Instance().RunBefore("BizObject.Save", 1, changeIt);
                else if (change != None)
                    hooks.BeforeFirstMark = changeIt;

                TExportResult r = Export(w, edition, hooks);
                ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
                const std::map<std::string, std::string> entries = ReadArchive(archive_);
                const std::multiset<std::string> held = ArchivedDocKeys(entries);
                ASSERT_EQ(std::set<std::string>(held.begin(), held.end()),
                          std::set<std::string>(keys.begin(), keys.end()));
                if (change == None) {
                    EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin(), keys.end()));
                    EXPECT_EQ(r.RecordsLeftUnmarked, 0);
                    EXPECT_EQ(ExportEndMessage(r, archive_), SExportSucceeded);
                    continue;
                }
                // The archive holds the record as it was written; the company keeps the change, unmarked.
                EXPECT_EQ(EntryOf(entries, docNo).find(text), std::string::npos);
                EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin() + 1, keys.end()));
                EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table + " WHERE DocKey = " + first +
                                " AND UDF_Exported = 'F'"),
                          1);
                EXPECT_EQ(r.RecordsLeftUnmarked, 1);
                EXPECT_EQ(r.UnmarkedRecords, std::vector<std::string>{docNo});
                EXPECT_EQ(
                    ExportEndMessage(r, archive_),
                    std::string(SExportSucceeded) +
                        "\n1 record changed after its file was written, so it was not marked as exported; "
                        "the next export with status takes it again: " +
                        docNo);

                // The next export with status takes the changed record as it is now, and marks it.
                // The master files' window has no status filter without a date range.
                if (table == "ST_RC")
                    continue;
                TExportResult next = Export(w, edition, {});
                ASSERT_EQ(next.Outcome, TExportOutcome::Completed) << next.Message;
                const std::map<std::string, std::string> again = ReadArchive(archive_);
                EXPECT_EQ(again.size(), 2u);
                EXPECT_NE(EntryOf(again, docNo).find(text), std::string::npos);
                EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin(), keys.end()));
                EXPECT_EQ(ExportEndMessage(next, archive_), SExportSucceeded);
            }
        }
    }
}

// The status pass of every window goes on past a record that another program removed once its file
// was written: the record stays in the archive as it was written, and the end message names it.
TEST_F(StatusPass, ARecordRemovedAfterItsFileWasWrittenIsLeftUnmarkedAndThePassGoesOn) {
    enum TMoment { WhileWriting, AfterCommit, BeforeItsMarkIsSaved };
    for (const TMarkingWindow& w : kWindows) {
        for (const char* edition : w.Editions) {
            for (TMoment moment : {WhileWriting, AfterCommit, BeforeItsMarkIsSaved}) {
                SCOPED_TRACE(std::string(w.Name) + " in " + edition + ", moment " + std::to_string(moment));
                const std::string table = w.Table;
                Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
                const std::vector<std::string> keys =
                    Column("SELECT DocKey FROM " + table + " ORDER BY DocNo");
                ASSERT_GE(keys.size(), 3u);
                const std::string first = keys[0];
                const std::string docNo =
                    Column("SELECT DocNo FROM " + table + " WHERE DocKey = " + first)[0];
                // Kept aside, to be put back for the next round.
                Exec("CREATE TABLE kept AS SELECT * FROM " + table + " WHERE DocKey = " + first +
                     "; CREATE TABLE keptdtl AS SELECT * FROM " + table + "DTL WHERE DocKey = " + first);
                const auto removeIt = [&] {
                    Exec("DELETE FROM " + table + "DTL WHERE DocKey = " + first + "; DELETE FROM " + table +
                         " WHERE DocKey = " + first);
                };
                THooks hooks;
                if (moment == WhileWriting)
                    hooks.WhileWriting = removeIt;
                else if (moment == AfterCommit)
                    hooks.BeforeFirstMark = removeIt;
                else
                    THostDiagnostics::Instance().RunBefore("BizObject.Save", 1, removeIt);

                TExportResult r = Export(w, edition, hooks);
                ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
                const std::map<std::string, std::string> entries = ReadArchive(archive_);
                const std::multiset<std::string> held = ArchivedDocKeys(entries);
                EXPECT_EQ(std::set<std::string>(held.begin(), held.end()),
                          std::set<std::string>(keys.begin(), keys.end()));
                EXPECT_EQ(ReadPacket(EntryOf(entries, docNo)).rows.at(0)["DocKey"], first);
                EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin() + 1, keys.end()));
                EXPECT_EQ(r.RecordsRemoved, 1);
                EXPECT_EQ(r.RemovedRecords, std::vector<std::string>{docNo});
                EXPECT_EQ(r.RecordsLeftUnmarked, 0);
                EXPECT_EQ(ExportEndMessage(r, archive_),
                          std::string(SExportSucceeded) +
                              "\n1 record was removed after its file was written, so it was not marked as "
                              "exported: " +
                              docNo);
                Exec("INSERT INTO " + table + " SELECT * FROM kept; INSERT INTO " + table +
                     "DTL SELECT * FROM keptdtl; DROP TABLE kept; DROP TABLE keptdtl");
            }
        }
    }
}

// Two copies of the program export the same records with status: a record whose only difference
// from its file is its export status is marked and not told as changed; any other difference still
// leaves it unmarked.
TEST_F(StatusPass, ARecordAnotherProgramOnlyMarkedIsMarkedAndNotToldAsChanged) {
    struct TCase {
        const char* what;
        const char* change; // SET clause of the first record's change
        bool allRecords;    // the change is made to every record, not only the first
        bool beforeItsSave; // made just before its mark is saved, not once the archive is committed
        bool changed;       // told as changed and left as the change leaves it
    } cases[] = {
        {"another copy marked them all", "UDF_Exported = 'T'", true, false, false},
        {"another copy marked it as its mark was saved", "UDF_Exported = 'T'", false, true, false},
        {"its status emptied as its mark was saved", "UDF_Exported = NULL", false, true, false},
        {"its status set otherwise", "UDF_Exported = 'X'", false, false, false},
        {"its status and description changed", "UDF_Exported = 'X', DESCRIPTION = 'REVISED'", false, false,
         true},
    };
    for (const TMarkingWindow& w : kWindows) {
        for (const char* edition : w.Editions) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::string(w.Name) + " in " + edition + ": " + c.what);
                const std::string table = w.Table;
                Exec("UPDATE " + table + " SET UDF_Exported = 'F', DESCRIPTION = 'AS WRITTEN'");
                const std::vector<std::string> keys =
                    Column("SELECT DocKey FROM " + table + " ORDER BY DocNo");
                const std::string first = keys.at(0);
                const std::string docNo =
                    Column("SELECT DocNo FROM " + table + " WHERE DocKey = " + first)[0];
                const auto changeIt = [&] {
                    Exec("UPDATE " + table + " SET " + c.change +
                         (c.allRecords ? std::string() : " WHERE DocKey = " + first));
                };
                THooks hooks;
                if (c.beforeItsSave)
                    THostDiagnostics::Instance().RunBefore("BizObject.Save", 1, changeIt);
                else
                    hooks.BeforeFirstMark = changeIt;

                TExportResult r = Export(w, edition, hooks);
                ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
                const std::map<std::string, std::string> entries = ReadArchive(archive_);
                const std::multiset<std::string> held = ArchivedDocKeys(entries);
                EXPECT_EQ(std::set<std::string>(held.begin(), held.end()),
                          std::set<std::string>(keys.begin(), keys.end()));
                // The archive holds it as it was written.
                const std::map<std::string, std::string> written =
                    ReadPacket(EntryOf(entries, docNo)).rows.at(0);
                EXPECT_EQ(written.at("UDF_Exported"), "F");
                EXPECT_EQ(written.at("DESCRIPTION"), "AS WRITTEN");
                if (!c.changed) {
                    EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin(), keys.end()));
                    EXPECT_EQ(r.RecordsLeftUnmarked, 0);
                    EXPECT_EQ(ExportEndMessage(r, archive_), SExportSucceeded);
                    continue;
                }
                EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin() + 1, keys.end()));
                EXPECT_EQ(
                    Column("SELECT COALESCE(UDF_Exported, '-') FROM " + table + " WHERE DocKey = " + first),
                    std::vector<std::string>{"X"});
                EXPECT_EQ(r.UnmarkedRecords, std::vector<std::string>{docNo});
                EXPECT_EQ(
                    ExportEndMessage(r, archive_),
                    std::string(SExportSucceeded) +
                        "\n1 record changed after its file was written, so it was not marked as exported; "
                        "the next export with status takes it again: " +
                        docNo);
            }
        }
    }
}

// A GL journal, a stock assembly or a stock document without a number gets no key, so it is left
// out: the end message counts it. The documents window opens its records by their keys, so a
// document without a number is exported and marked as any other.
TEST_F(StatusPass, RecordsWithoutANumberAreLeftOutAndCounted) {
    for (const TMarkingWindow& w : kWindows) {
        for (const char* edition : w.Editions) {
            SCOPED_TRACE(std::string(w.Name) + " in " + edition);
            const std::string table = w.Table;
            const bool byNumber = table != "AR_IV" && table != "SL_IV";
            const std::vector<std::string> keys = Column("SELECT DocKey FROM " + table + " ORDER BY DocKey");
            ASSERT_GE(keys.size(), 3u);
            Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
            for (size_t without = 1; without <= 2; ++without) {
                SCOPED_TRACE(std::to_string(without) + " without a number");
                Exec("UPDATE " + table +
                     " SET UDF_Exported = 'F', DocNo = NULL WHERE DocKey = " + keys[without - 1]);
                // The master files' window lists its stock documents with or without status.
                Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
                TExportResult r = Export(w, edition, {});
                ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
                const std::multiset<std::string> held = ArchivedDocKeys(ReadArchive(archive_));
                const std::set<std::string> expected(keys.begin() + (byNumber ? without : 0), keys.end());
                EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), expected);
                EXPECT_EQ(Marked(w), expected);
                if (!byNumber) {
                    EXPECT_EQ(r.RecordsWithoutNumber, 0);
                    EXPECT_EQ(ExportEndMessage(r, archive_), SExportSucceeded);
                    continue;
                }
                EXPECT_EQ(r.RecordsWithoutNumber, static_cast<int>(without));
                EXPECT_EQ(ExportEndMessage(r, archive_),
                          std::string(SExportSucceeded) +
                              (without == 1
                                   ? "\n1 record has no number, so it was left out of the archive."
                                   : "\n2 records have no number, so they were left out of the archive."));
            }
            Exec("UPDATE " + table + " SET DocNo = 'RENUMBERED-' || DocKey WHERE DocNo IS NULL");
        }
    }
}

class StatusPassOfManyRecords : public StatusPass {
protected:
    // Enough invoices for a pass that lasts a while.
    StatusPassOfManyRecords() { company_.documents = 37 * 300; }
};

TEST_F(StatusPassOfManyRecords, ManyChangedRecordsAreCountedAndTheFirstTenNamed) {
    const TMarkingWindow& w = kWindows[0];
    const std::vector<std::string> numbers = Column("SELECT DocNo FROM AR_IV ORDER BY DocNo");
    ASSERT_GT(numbers.size(), 10u);
    THooks hooks;
    hooks.BeforeFirstMark = [&] { Exec("UPDATE AR_IV SET DESCRIPTION = DESCRIPTION || ' (revised)'"); };
    TExportResult r = Export(w, kPlain, hooks);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_TRUE(Marked(w).empty());
    EXPECT_EQ(r.RecordsLeftUnmarked, static_cast<int>(numbers.size()));
    std::string named;
    for (size_t i = 0; i < 10; ++i)
        named += numbers[i] + ", ";
    named += "...";
    EXPECT_EQ(ExportEndMessage(r, archive_),
              std::string(SExportSucceeded) + "\n" + std::to_string(numbers.size()) +
                  " records changed after their files were written, so they were not marked as exported; "
                  "the next export with status takes them again: " +
                  named);
}

// A connection of another program, without any wait for locks.
class TOtherReader {
public:
    explicit TOtherReader(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~TOtherReader() { sqlite3_close(db_); }
    TOtherReader(const TOtherReader&) = delete;
    TOtherReader& operator=(const TOtherReader&) = delete;
    // The statement's first value, or the error's text.
    std::string Read(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        std::string out = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                           : std::string("error: ") + sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return out;
    }
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(StatusPass, OtherProgramsReadTheCompanyWhileTheMarksAreSaved) {
    for (const TMarkingWindow& w : kWindows) {
        SCOPED_TRACE(w.Name);
        const std::string table = w.Table;
        Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
        const std::string count = "SELECT COUNT(*) FROM " + table + " WHERE UDF_Exported = 'T'";
        // A report that keeps reading through the whole pass, and another program reading over and over.
        TOtherReader report(db_);
        ASSERT_TRUE(report.Exec("BEGIN"));
        ASSERT_EQ(report.Read(count), "0");
        std::atomic<bool> passing{false}, done{false};
        std::atomic<int> reads{0};
        std::vector<std::string> refused;
        std::thread other([&] {
            TOtherReader reader(db_);
            while (!done) {
                if (!passing) {
                    std::this_thread::yield();
                    continue;
                }
                const std::string got = reader.Read(count);
                if (got.rfind("error: ", 0) == 0 && refused.size() < 5)
                    refused.push_back(got);
                ++reads;
            }
        });
        THooks hooks;
        std::vector<std::string> seen;
        hooks.BeforeMark = [&](int position) {
            passing = true;
            // Let the reader in between the marks as well as during them.
            for (const int before = reads; reads == before && position > 1;)
                std::this_thread::yield();
            seen.push_back(report.Read(count));
        };
        TExportResult r = Export(w, w.Editions.back(), hooks);
        done = true;
        other.join();
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(refused, std::vector<std::string>{});
        EXPECT_GT(reads, 0);
        // The report's reading sees the company as it began, all through the pass.
        EXPECT_EQ(seen, std::vector<std::string>(seen.size(), "0"));
        EXPECT_TRUE(report.Exec("COMMIT"));
        EXPECT_EQ(report.Read(count), std::to_string(Count("SELECT COUNT(*) FROM " + table)));
    }
}

// Another program holds the company's write lock, so the host cannot save a mark: the pass stops
// and says how many it marked; the next export with status takes exactly the others.
TEST_F(StatusPass, APassStoppedByALockedCompanyTellsHowManyItMarked) {
    const TMarkingWindow& w = kWindows[0];
    const std::vector<std::string> keys = Column("SELECT DocKey FROM AR_IV ORDER BY DocNo");
    ASSERT_GE(keys.size(), 4u);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
    THooks hooks;
    hooks.BeforeMark = [&](int position) {
        if (position == 3) {
            EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    };
    TExportResult r = Export(w, kPlain, hooks);
    EXPECT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(r.Outcome, TExportOutcome::Failed);
    const std::string begins =
        "The archive " + archive_ + " was written, but marking its records as exported failed: ";
    EXPECT_EQ(r.Message.rfind(begins, 0), 0u) << r.Message;
    const std::string ends = "\n2 of " + std::to_string(keys.size()) +
                             " records were marked as exported; the next export with status takes those not "
                             "marked again.";
    ASSERT_GE(r.Message.size(), ends.size());
    EXPECT_EQ(r.Message.substr(r.Message.size() - ends.size()), ends) << r.Message;
    const std::multiset<std::string> held = ArchivedDocKeys(ReadArchive(archive_));
    EXPECT_EQ(std::set<std::string>(held.begin(), held.end()),
              std::set<std::string>(keys.begin(), keys.end()));
    EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin(), keys.begin() + 2));

    TExportResult next = Export(w, kPlain, {});
    ASSERT_EQ(next.Outcome, TExportOutcome::Completed) << next.Message;
    const std::multiset<std::string> again = ArchivedDocKeys(ReadArchive(archive_));
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()),
              std::set<std::string>(keys.begin() + 2, keys.end()));
    EXPECT_EQ(Marked(w), std::set<std::string>(keys.begin(), keys.end()));
}

// Kills a child export with status at a random moment of its status pass.
TEST_F(StatusPassOfManyRecords, AKillDuringThePassLeavesASoundCompanyWhoseMarksAreAllInTheArchive) {
    const std::string listing = AllInvoicesListing();
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < 3; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Exec("UPDATE AR_IV SET UDF_Exported = 'F'");
        std::filesystem::remove(archive_);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            TListingExport::TOptions o = InvoiceExportOptions(kPlain, true);
            o.StatusProgress = [&](const std::string&, int count, int position) {
                if (position == 1)
                    (void)!::write(ready[1], "m", 1);
                // The last record waits for the kill, so that it lands inside the pass.
                if (position == count)
                    for (;;)
                        ::pause();
            };
            TListingExport run(app_, listing, o);
            (void)run.Execute(archive_);
            ::_exit(1);
        }
        ::close(ready[1]);
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1) << "the child export did not reach its status pass";
        ::close(ready[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<>(0, 50000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        TOtherReader company(db_);
        EXPECT_EQ(company.Read("PRAGMA integrity_check"), "ok");
        const std::multiset<std::string> held = ArchivedDocKeys(ReadArchive(archive_));
        const std::set<std::string> marked = Rows("SELECT DocKey FROM AR_IV WHERE UDF_Exported = 'T'");
        EXPECT_LT(marked.size(), held.size());
        for (const std::string& key : marked)
            EXPECT_EQ(held.count(key), 1u) << "marked but not archived: " << key;
    }
}

} // namespace
