// Sales and purchase documents that post to a customer or supplier ledger: the SE edition opens
// them under the ledger's business object and marks them under their own, so the archive, read
// back by Python, and the company's marks must name the same documents.

#include "workbench/export/Export.Pipeline.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Each record as "<name hex> <document hex>", the document being
// "DocKey|DocNo|CODE|DocAmt|ItemCode=Amount;..." of its master row and lines.
const char* kReader = R"(
import sys, zipfile, xml.etree.ElementTree as ET
archive = zipfile.ZipFile(sys.argv[1])
for name in archive.namelist():
    if name == 'Profile.txt':
        continue
    row = ET.fromstring(archive.read(name)).find('ROWDATA/ROW')
    lines = ';'.join('%s=%.2f' % (l.get('ItemCode', ''), float(l.get('Amount', '0')))
                     for l in row.iter('ROWcdsDocDetail'))
    doc = '|'.join((row.get('DocKey', ''), row.get('DocNo', ''), row.get('CODE', ''),
                    '%.2f' % float(row.get('DocAmt', '0')), lines))
    print(' '.join(f.encode('utf-8', 'surrogateescape').hex() for f in (name, doc)))
)";

// The same text for every document of a table, straight from the company file, by DocKey.
std::string DocumentSql(const std::string& table) {
    return "SELECT DocKey, DocKey || '|' || DocNo || '|' || CODE || '|' || printf('%.2f', DocAmt) || '|' || "
           "COALESCE((SELECT group_concat(ItemCode || '=' || printf('%.2f', Amount), ';') FROM (SELECT "
           "ItemCode, Amount FROM " +
           table + "DTL d WHERE d.DocKey = m.DocKey ORDER BY Seq)), '') FROM " + table + " m";
}

class PostedDocumentsExport : public TExportFixture {
protected:
    // Enough documents for numbers with a slash among the posted ones.
    PostedDocumentsExport() { company_.documents = 37 * 8; }

    std::map<std::string, std::string> Documents(const std::string& table) {
        std::map<std::string, std::string> docs;
        sqlite3* db = nullptr;
        sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, DocumentSql(table).c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            docs[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return docs;
    }
};

TEST_F(PostedDocumentsExport, EveryArchivedDocumentIsTheMarkedOneInEveryEdition) {
    struct TCase {
        const char* module;
        int index;
        const char* edition;
        const char* openedAs;
    } cases[] = {
        {"SL", 3, EditionSE, "AR_IV"},           {"SL", 4, EditionSE, "AR_IV"},
        {"SL", 6, EditionSE, "AR_DN"},           {"SL", 7, EditionSE, "AR_CN"},
        {"PH", 3, EditionSE, "AP_PI"},           {"PH", 4, EditionSE, "AP_PI"},
        {"PH", 6, EditionSE, "AP_SD"},           {"PH", 7, EditionSE, "AP_SC"},
        {"SL", 3, EditionV5, "SL_IV"},           {"SL", 4, "QuorvelExport.exe", "SL_CS"},
        {"PH", 3, "QuorvelExport.exe", "PH_PI"}, {"PH", 7, EditionV5, "PH_SC"},
    };
    for (const TCase& c : cases) {
        const TDocType& type = DocTypesOf(c.module).at(static_cast<size_t>(c.index));
        const std::string biz = GetSemicolonItem(type.Entry, 1);
        SCOPED_TRACE(biz + " in " + c.edition);
        const std::string ledger = RemapSEBizObject(c.module, c.index, biz).BizObject;
        // Every document waits for its export but the first; the ledger's own are unmarked.
        Exec("UPDATE " + biz + " SET UDF_Exported = 'F'");
        Exec("UPDATE " + biz + " SET UDF_Exported = 'T' WHERE DocKey = (SELECT MIN(DocKey) FROM " + biz +
             ")");
        Exec("UPDATE " + ledger + " SET UDF_Exported = 'F'");
        const std::map<std::string, std::string> docs = Documents(biz);
        ASSERT_GE(docs.size(), 8u);

        TDocReportInput in;
        in.ModuleCode = c.module;
        in.Edition = c.edition;
        in.BuildNo = TariffBuildNo;
        // As the documents window sets the run up.
        TListingExport::TOptions o;
        o.Edition = c.edition;
        o.BizObject = o.Edition == EditionSE ? ledger : biz;
        o.StatusBizObject = biz;
        o.DocTypeText = type.Name;
        o.WithStatus = true;
        ASSERT_EQ(o.BizObject, c.openedAs);
        TListingExport run(app_, ReportListing(GetSemicolonItem(type.Entry, 0), BuildDocReportParams(in)), o);
        const std::string archive = dir_ + "/" + biz + ".zip";
        TExportResult r = run.Execute(archive);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;

        // Each file holds the document its name gives, as the company holds it.
        std::set<std::string> archived;
        for (const std::string& line : PythonLines(kReader, archive, dir_)) {
            const size_t blank = line.find(' ');
            ASSERT_NE(blank, std::string::npos) << line;
            const std::string name = FromHex(line.substr(0, blank));
            const std::string doc = FromHex(line.substr(blank + 1));
            std::vector<std::string> fields;
            for (size_t from = 0, bar; fields.size() < 3; from = bar + 1) {
                bar = doc.find('|', from);
                ASSERT_NE(bar, std::string::npos) << doc;
                fields.push_back(doc.substr(from, bar - from));
            }
            const std::string &key = fields[0], &number = fields[1], &code = fields[2];
            EXPECT_EQ(name, RemoveInvalidFileNameChars(std::string(c.openedAs) + "." + number + "." + code +
                                                       ".xml"));
            ASSERT_EQ(docs.count(key), 1u) << name << " holds no " << biz << ": " << doc;
            EXPECT_EQ(doc, docs.at(key)) << name;
            archived.insert(number + "|" + code);
        }
        EXPECT_EQ(archived.size(), docs.size() - 1);
        // The marks are exactly the archived documents; the ledger's own stay as they were.
        EXPECT_EQ(Rows("SELECT DocNo || '|' || CODE FROM " + biz +
                       " WHERE UDF_Exported = 'T' AND DocKey > (SELECT MIN(DocKey) FROM " + biz + ")"),
                  archived);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + biz + " WHERE UDF_Exported <> 'T'"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + ledger + " WHERE UDF_Exported <> 'F'"), 0);
    }
}

// Another program gave a ledger's own record the key of a document posted to it, so the SE edition's
// ledger object opens its own record under that key. Unless it agrees with the listed document on
// its number, date and customer or supplier, nothing is written or marked for that document, the
// others are exported and marked, and the end message names the key and what differs. One that
// agrees is written and the document marked, unless the document's own row, under which it is
// marked, then changes its date or account.
TEST_F(PostedDocumentsExport, AKeyThatOpensAnotherDocumentWritesAndMarksNothingForIt) {
    struct TCase {
        const char* what;
        // The ledger row's number, date and account as SQL over the listed document's row, with
        // {C2} for another account of the table.
        const char* docNo;
        const char* docDate;
        const char* code;
        // What the end message tells, with {K} the key, {N} the number, {D} the date, {D+1} the day
        // after, {C} the account and {C2} the other; empty: the ledger's row is written.
        const char* told;
        // Made to the document's row once the archive is in place; it is then left unmarked.
        const char* changeBeforeMark = "";
    } cases[] = {
        {"another number", "'IV-COLLIDE'", "DocDate", "CODE",
         "key {K} (listed as {N}, opened as IV-COLLIDE)"},
        {"no number", "NULL", "DocDate", "CODE", "key {K} (listed as {N}, opened as )"},
        {"the same number, another customer", "DocNo", "DocDate", "'{C2}'",
         "key {K} (listed as {N} for {C}, opened as {N} for {C2})"},
        {"the same number, another date", "DocNo", "date(DocDate, '+1 day')", "CODE",
         "key {K} (listed as {N} of {D}, opened as {N} of {D+1})"},
        {"the same number, no date", "DocNo", "NULL", "CODE",
         "key {K} (listed as {N} of {D}, opened as {N} of no date)"},
        {"the same number, date and customer", "DocNo", "DocDate", "CODE", ""},
        {"the same, then the document's date changes", "DocNo", "DocDate", "CODE", "",
         "DocDate = date(DocDate, '+1 day')"},
        {"the same, then the document's customer changes", "DocNo", "DocDate", "CODE", "", "CODE = '{C2}'"},
    };
    for (const TCase& c : cases)
        for (const char* module : {"SL", "PH"}) {
            const TDocType& type = DocTypesOf(module).at(3);
            const std::string biz = GetSemicolonItem(type.Entry, 1);
            const std::string ledger = RemapSEBizObject(module, 3, biz).BizObject;
            SCOPED_TRACE(biz + " under " + ledger + ": " + c.what);
            Exec("UPDATE " + biz + " SET UDF_Exported = 'F'");
            const std::vector<std::string> keys = Column("SELECT DocKey FROM " + biz + " ORDER BY DocKey");
            ASSERT_GE(keys.size(), 3u);
            const std::string key = keys[1];
            const auto valueOf = [&](const std::string& sql) {
                return Column("SELECT " + sql + " FROM " + biz + " WHERE DocKey = " + key).at(0);
            };
            const std::string number = valueOf("DocNo"), code = valueOf("CODE");
            const std::string otherCode =
                Column("SELECT MIN(CODE) FROM " + biz + " WHERE CODE <> '" + code + "'").at(0);
            const auto fill = [&](std::string text) {
                for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                         {"{K}", key},
                         {"{N}", number},
                         {"{D}", valueOf("strftime('%d/%m/%Y', DocDate)")},
                         {"{D+1}", valueOf("strftime('%d/%m/%Y', DocDate, '+1 day')")},
                         {"{C2}", otherCode},
                         {"{C}", code}})
                    text = StringReplace(text, from, to, rfReplaceAll);
                return text;
            };
            Exec(fill("INSERT INTO " + ledger +
                      " (DocKey, DocNo, DocDate, CODE, CompanyName, DocAmt, UDF_Exported) SELECT DocKey, " +
                      c.docNo + ", " + c.docDate + ", " + c.code + ", 'Look-alike', 9055.12, 'F' FROM " +
                      biz + " WHERE DocKey = " + key));

            TDocReportInput in;
            in.ModuleCode = module;
            in.Edition = EditionSE;
            in.BuildNo = TariffBuildNo;
            TListingExport::TOptions o;
            o.Edition = EditionSE;
            o.BizObject = ledger;
            o.StatusBizObject = biz;
            o.DocTypeText = type.Name;
            o.WithStatus = true;
            o.StatusProgress = [&](const std::string&, int, int position) {
                if (position == 1 && *c.changeBeforeMark)
                    Exec(fill("UPDATE " + biz + " SET " + c.changeBeforeMark + " WHERE DocKey = " + key));
            };
            TListingExport run(app_, ReportListing(GetSemicolonItem(type.Entry, 0), BuildDocReportParams(in)),
                               o);
            TExportResult r = run.Execute(archive_);
            ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;

            const std::map<std::string, std::string> entries = ReadArchive(archive_);
            std::set<std::string> others(keys.begin(), keys.end());
            others.erase(key);
            const std::multiset<std::string> held = ArchivedDocKeys(entries);
            EXPECT_EQ(Column("SELECT UDF_Exported FROM " + ledger + " WHERE DocKey = " + key),
                      std::vector<std::string>{"F"});
            if (!*c.told) {
                // The ledger's row is what the key opened, and what the archive holds for the document.
                EXPECT_EQ(std::set<std::string>(held.begin(), held.end()),
                          std::set<std::string>(keys.begin(), keys.end()));
                EXPECT_EQ(held.size(), keys.size());
                size_t lookAlikes = 0;
                for (const auto& [name, content] : entries)
                    if (name != "Profile.txt" && ReadPacket(content).rows.at(0)["DocKey"] == key) {
                        ++lookAlikes;
                        EXPECT_EQ(ReadPacket(content).rows.at(0)["DocAmt"], "9055.12") << name;
                    }
                EXPECT_EQ(lookAlikes, 1u);
                if (!*c.changeBeforeMark) {
                    EXPECT_EQ(Rows("SELECT DocKey FROM " + biz + " WHERE UDF_Exported = 'T'"),
                              std::set<std::string>(keys.begin(), keys.end()));
                    EXPECT_EQ(ExportEndMessage(r, archive_), SExportSucceeded);
                } else {
                    EXPECT_EQ(Rows("SELECT DocKey FROM " + biz + " WHERE UDF_Exported = 'T'"), others);
                    EXPECT_EQ(r.UnmarkedRecords, std::vector<std::string>{number});
                    EXPECT_EQ(ExportEndMessage(r, archive_),
                              std::string(SExportSucceeded) +
                                  "\n1 record changed after its file was written, so it was not marked as "
                                  "exported; the next export with status takes it again: " +
                                  number);
                }
            } else {
                for (const auto& [name, content] : entries) {
                    EXPECT_EQ(content.find("Look-alike"), std::string::npos) << name;
                    EXPECT_EQ(name.find("." + RemoveInvalidFileNameChars(number) + "."), std::string::npos)
                        << name;
                }
                EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), others);
                EXPECT_EQ(held.size(), others.size());
                EXPECT_EQ(Rows("SELECT DocKey FROM " + biz + " WHERE UDF_Exported = 'T'"), others);
                const std::string told = fill(c.told);
                EXPECT_EQ(r.OtherDocuments, std::vector<std::string>{told});
                EXPECT_EQ(ExportEndMessage(r, archive_),
                          std::string(SExportSucceeded) +
                              "\n1 record was neither written nor marked as exported, as its key opened "
                              "another document than the listed one: " +
                              told);
            }
            Exec("DELETE FROM " + ledger + " WHERE DocKey = " + key);
        }
}

} // namespace
