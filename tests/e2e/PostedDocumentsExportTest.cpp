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
// ledger object opens its own record under that key: nothing is written or marked for the listed
// document, the others are exported and marked, and the end message names the key and both numbers.
TEST_F(PostedDocumentsExport, AKeyThatOpensAnotherDocumentWritesAndMarksNothingForIt) {
    // The other document's number, also none at all.
    for (const std::optional<std::string>& collide :
         {std::optional<std::string>("IV-COLLIDE"), std::optional<std::string>()})
        for (const char* module : {"SL", "PH"}) {
            const TDocType& type = DocTypesOf(module).at(3);
            const std::string biz = GetSemicolonItem(type.Entry, 1);
            const std::string ledger = RemapSEBizObject(module, 3, biz).BizObject;
            SCOPED_TRACE(biz + " under " + ledger + " opened as " + collide.value_or("no number"));
            Exec("UPDATE " + biz + " SET UDF_Exported = 'F'");
            const std::vector<std::string> keys = Column("SELECT DocKey FROM " + biz + " ORDER BY DocKey");
            ASSERT_GE(keys.size(), 3u);
            const std::string key = keys[1];
            const std::string number = Column("SELECT DocNo FROM " + biz + " WHERE DocKey = " + key)[0];
            Exec("INSERT INTO " + ledger +
                 " (DocKey, DocNo, DocDate, CODE, DocAmt, UDF_Exported) SELECT DocKey, " +
                 (collide ? "'" + *collide + "'" : std::string("NULL")) + ", DocDate, CODE, 1, 'F' FROM " +
                 biz + " WHERE DocKey = " + key);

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
            TListingExport run(app_, ReportListing(GetSemicolonItem(type.Entry, 0), BuildDocReportParams(in)),
                               o);
            TExportResult r = run.Execute(archive_);
            ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;

            const std::map<std::string, std::string> entries = ReadArchive(archive_);
            for (const auto& [name, content] : entries) {
                EXPECT_EQ(content.find("IV-COLLIDE"), std::string::npos) << name;
                EXPECT_EQ(name.find("." + RemoveInvalidFileNameChars(number) + "."), std::string::npos)
                    << name;
            }
            std::set<std::string> others(keys.begin(), keys.end());
            others.erase(key);
            const std::multiset<std::string> held = ArchivedDocKeys(entries);
            EXPECT_EQ(std::set<std::string>(held.begin(), held.end()), others);
            EXPECT_EQ(held.size(), others.size());
            EXPECT_EQ(Rows("SELECT DocKey FROM " + biz + " WHERE UDF_Exported = 'T'"), others);
            EXPECT_EQ(Column("SELECT UDF_Exported FROM " + ledger + " WHERE DocKey = " + key),
                      std::vector<std::string>{"F"});
            const std::string told =
                "key " + key + " (listed as " + number + ", opened as " + collide.value_or("") + ")";
            EXPECT_EQ(r.OtherDocuments, std::vector<std::string>{told});
            EXPECT_EQ(ExportEndMessage(r, archive_),
                      std::string(SExportSucceeded) +
                          "\n1 record was neither written nor marked as exported, as its key opened another "
                          "document than the listed one: " +
                          told);
            Exec("DELETE FROM " + ledger + " WHERE DocKey = " + key);
        }
}

} // namespace
