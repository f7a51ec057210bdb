#pragma once
// The company database's tables, the business objects over them and the report objects that
// list them. Names are found without regard to case.

#include <string>
#include <string_view>
#include <vector>

enum class TColumnType { String, Integer, Float, Money, Date };

struct TColumnDef {
    std::string name;
    TColumnType type = TColumnType::String;
    int width = 0; // strings only
};

enum class TTableKind { Master, Document, Detail, Profile };

// How a document family's lines and partner look.
enum class TDocFamily { None, Ledger, Trade, CashBook, Journal, Stock, Bom };

struct TTableDef {
    std::string name;
    TTableKind kind = TTableKind::Master;
    TDocFamily family = TDocFamily::None;
    std::string keyField;    // "DocKey" or "CODE"
    std::string partner;     // "AR_Customer" / "AP_Supplier" for customer and supplier documents
    std::string detailTable; // documents: the table of their lines
    // Sales and purchase documents that post to a customer or supplier ledger ("AR_IV"): they
    // share that ledger's keys and numbers, and its business object opens them.
    std::string postsTo;
    std::vector<TColumnDef> columns;

    const TColumnDef* FindColumn(std::string_view column) const;
    bool HasColumn(std::string_view column) const { return FindColumn(column) != nullptr; }
};

struct TBizObjectDef {
    std::string name;
    const TTableDef* table = nullptr;
    // Cash book vouchers: the DocType the object is limited to ("OR", "PV"); empty for all.
    std::string docType;
};

// One report filter: a flag ("AllAgent") and a selection ("AgentData") that narrows a column, or a
// subquery whose "%s" becomes the placeholders of the chosen keys. With selectWhenTrue the flag
// turns the filter on ("SelectCategory") instead of off. A filter without column or subquery is
// accepted and leaves the listing as it is.
struct TReportFilterDef {
    std::string allParam;
    std::string dataParam;
    std::string column;
    std::string subquery;
    bool selectWhenTrue = false;
};

enum class TReportKind { Documents, StockItems };

struct TReportDef {
    std::string name;
    TReportKind kind = TReportKind::Documents;
    const TTableDef* table = nullptr;
    std::vector<TReportFilterDef> filters;
    // Flags accepted without a selection partner (they shape the printed report, not the listing).
    std::vector<std::string> flags;
    // Text parameters that must equal a column when given ("DocType").
    std::vector<std::string> texts;
    // The column the date range applies to.
    std::string dateColumn;
    std::vector<std::string> listFields;
};

class TCompanySchema {
public:
    static const TCompanySchema& Instance();

    const std::vector<TTableDef>& Tables() const { return tables_; }
    const TTableDef* FindTable(std::string_view name) const;
    const TBizObjectDef* FindBizObject(std::string_view name) const;
    const TReportDef* FindReport(std::string_view name) const;
    const std::vector<TBizObjectDef>& BizObjects() const { return bizObjects_; }
    const std::vector<TReportDef>& Reports() const { return reports_; }
    // The documents posted to a ledger table, in table order; none for other tables.
    std::vector<const TTableDef*> PostedTo(std::string_view ledger) const;

    // CREATE TABLE and CREATE INDEX statements for a new company.
    std::vector<std::string> CreateStatements() const;

private:
    TCompanySchema();
    std::vector<TTableDef> tables_;
    std::vector<TBizObjectDef> bizObjects_;
    std::vector<TReportDef> reports_;
};

// The layout a new company file is stamped with (PRAGMA user_version); an older file is brought
// up to it when it is opened. 1: the posted documents share their ledger's keys.
inline constexpr int CompanyVersion = 1;

// The SQL type a column is declared with. Dates are stored as "yyyy-mm-dd" texts, which sort and
// compare as dates; the declared type DATETEXT tells the packet writer they are dates.
std::string SqlTypeOf(const TColumnDef& column);
// Identifier quoting for names that come from the schema (never from callers' text).
std::string QuoteIdent(std::string_view name);
