#pragma once
// A small demo company in a temporary folder, the host registered over it, and a packet reader.

#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Diagnostics.h"
#include "host/Host.Settings.h"
#include "tests/support/TempCompany.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TPacketView {
    std::vector<std::string> fields;
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<size_t> nestedRows; // rows of the first nested dataset, per row
};

inline TPacketView ReadPacket(const std::string& text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str())) << text.substr(0, 200);
    TPacketView v;
    pugi::xml_node packet = doc.child("DATAPACKET");
    for (pugi::xml_node f : packet.child("METADATA").child("FIELDS").children("FIELD"))
        v.fields.push_back(f.attribute("attrname").value());
    for (pugi::xml_node r : packet.child("ROWDATA").children("ROW")) {
        std::map<std::string, std::string> row;
        for (pugi::xml_attribute a : r.attributes())
            row[a.name()] = a.value();
        v.rows.push_back(row);
        pugi::xml_node nested = r.first_child();
        v.nestedRows.push_back(
            static_cast<size_t>(std::distance(nested.children().begin(), nested.children().end())));
    }
    return v;
}

class THostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tempCompany_.emplace(company_, "qxhost");
        dir_ = tempCompany_->Folder().Path();
        db_ = tempCompany_->Path();
        THostSettings s;
        s.companyDatabase = db_;
        SetHostSettings(s);
        RegisterBizAppServer();
        THostDiagnostics::Instance().Reset();
    }
    void TearDown() override {
        THostDiagnostics::Instance().Reset();
        ResetHostSettings();
        UnregisterProgID(HostProgID);
        tempCompany_.reset();
    }

    // A count straight from the file, independent of the host.
    int64_t Count(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        int64_t n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        EXPECT_GE(n, 0) << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    }

    // A change made straight in the file, behind the host's back.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // The first column of every row, straight from the file; a null reads "<null>".
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3* db = nullptr;
        sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return values;
    }

    std::set<std::string> Rows(const std::string& sql) {
        std::vector<std::string> values = Column(sql);
        return {values.begin(), values.end()};
    }

    TAutoObject App() { return CreateOleObject("Quorvel.BizApp"); }

    // The company SetUp makes, four documents of every family; a fixture that wants more says so in
    // its constructor.
    TDemoCompanyOptions company_{.seed = 7, .documents = 37 * 4, .year = 2026};
    std::optional<TTempCompany> tempCompany_;
    std::string dir_, db_;
};
