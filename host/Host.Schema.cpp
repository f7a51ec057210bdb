/*
 * Builds the fixed company schema once: the tables of a company file, the business objects that
 * reach them and the report definitions with their filters and flags. The constructor fills
 * tables_ first, then bizObjects_ and reports_, which hold pointers into tables_. Those pointers
 * stay valid only while tables_ does not grow after they are taken. Lookups are case-insensitive
 * linear scans. CreateStatements renders every table as SQL with quoted identifiers, a primary key
 * on the key field and indexes chosen by table kind.
 */
#include "host/Host.Schema.h"

#include "platform/rtl/SysUtils.h"

namespace {

// Only string columns carry a width; every other type uses 0.
TColumnDef Str(const char* name, int width) {
    return {name, TColumnType::String, width};
}
TColumnDef Int(const char* name) {
    return {name, TColumnType::Integer, 0};
}
TColumnDef Flt(const char* name) {
    return {name, TColumnType::Float, 0};
}
TColumnDef Money(const char* name) {
    return {name, TColumnType::Money, 0};
}
TColumnDef Dt(const char* name) {
    return {name, TColumnType::Date, 0};
}

// Every master starts with CODE as key and DESCRIPTION, then the extra columns, then ISACTIVE
// unless active is false, and CreationDate last. Master("Tax", {Flt("TaxRate")}) gives CODE,
// DESCRIPTION, TaxRate, ISACTIVE, CreationDate.
TTableDef Master(const char* name, std::vector<TColumnDef> extra, bool active = true) {
    TTableDef t;
    t.name = name;
    t.kind = TTableKind::Master;
    t.keyField = "CODE";
    t.columns = {Str("CODE", 20), Str("DESCRIPTION", 100)};
    for (auto& c : extra)
        t.columns.push_back(std::move(c));
    if (active)
        t.columns.push_back(Str("ISACTIVE", 1));
    t.columns.push_back(Dt("CreationDate"));
    return t;
}

// Customers and suppliers are keyed on CODE with a fixed column set that has no DESCRIPTION or
// ISACTIVE.
TTableDef Company(const char* name) {
    TTableDef t;
    t.name = name;
    t.kind = TTableKind::Master;
    t.keyField = "CODE";
    t.columns = {Str("CODE", 20),      Str("CompanyName", 100), Str("CurrencyCode", 6),     Str("AGENT", 10),
                 Str("AREA", 10),      Str("CreditTerm", 10),   Str("CompanyCategory", 20), Str("Status", 1),
                 Str("Attention", 60), Str("Address1", 60),     Str("Address2", 60),        Str("Phone1", 30),
                 Money("CreditLimit"), Dt("CreationDate"),      Str("UDF_Exported", 1)};
    return t;
}

// Each call appends two tables in order: the header named name, keyed on integer DocKey, and its
// detail name+"DTL", keyed on DtlKey. The detail links back by DocKey and orders lines by Seq. The
// family chooses the partner columns and the detail lines, and the common trailing header columns
// come last. "AR_IV" gives AR_IV and AR_IVDTL.
void AddDocument(std::vector<TTableDef>& tables, const std::string& name, TDocFamily family,
                 const std::string& partner) {
    TTableDef doc;
    doc.name = name;
    doc.kind = TTableKind::Document;
    doc.family = family;
    doc.keyField = "DocKey";
    doc.partner = partner;
    doc.detailTable = name + "DTL";
    doc.columns = {Int("DocKey"), Str("DocNo", 30), Dt("DocDate")};
    TTableDef dtl;
    dtl.name = doc.detailTable;
    dtl.kind = TTableKind::Detail;
    dtl.keyField = "DtlKey";
    dtl.columns = {Int("DtlKey"), Int("DocKey"), Int("Seq")};
    switch (family) {
    case TDocFamily::Ledger:
    case TDocFamily::Trade:
        // Ledger and trade headers both carry the partner's code, name, agent, area, currency,
        // rate and terms.
        for (auto c : {Str("CODE", 20), Str("CompanyName", 100), Str("AGENT", 10), Str("AREA", 10),
                       Str("CurrencyCode", 6), Flt("CurrencyRate"), Str("CreditTerm", 10)})
            doc.columns.push_back(c);
        // Ledger details are account lines with an amount; trade details are item lines with
        // location, quantity, unit and price.
        if (family == TDocFamily::Ledger) {
            doc.columns.push_back(Str("PaymentMethod", 20));
            for (auto c : {Str("Account", 20), Str("DESCRIPTION", 200), Money("Amount"), Str("Project", 20)})
                dtl.columns.push_back(c);
        } else {
            for (auto c : {Str("ItemCode", 30), Str("DESCRIPTION", 200), Str("Location", 20), Flt("Qty"),
                           Str("UOM", 10), Money("UnitPrice"), Money("Amount"), Str("Project", 20)})
                dtl.columns.push_back(c);
        }
        break;
    case TDocFamily::CashBook:
        for (auto c : {Str("DocType", 2), Str("FromDocType", 2), Str("PaymentMethod", 20),
                       Str("CurrencyCode", 6), Flt("CurrencyRate")})
            doc.columns.push_back(c);
        for (auto c : {Str("Account", 20), Str("DESCRIPTION", 200), Money("Amount"), Str("Project", 20)})
            dtl.columns.push_back(c);
        break;
    case TDocFamily::Journal:
        doc.columns.push_back(Str("CurrencyCode", 6));
        for (auto c :
             {Str("Account", 20), Str("DESCRIPTION", 200), Money("DR"), Money("CR"), Str("Project", 20)})
            dtl.columns.push_back(c);
        break;
    case TDocFamily::Stock:
        for (auto c :
             {Str("ItemCode", 30), Str("DESCRIPTION", 200), Str("Location", 20), Str("ToLocation", 20),
              Flt("Qty"), Money("UnitCost"), Money("Amount"), Str("Project", 20)})
            dtl.columns.push_back(c);
        break;
    // A bill-of-materials header names the item, location and quantity built, and its details list
    // the component items.
    case TDocFamily::Bom:
        for (auto c : {Str("ItemCode", 30), Str("Location", 20), Flt("Qty")})
            doc.columns.push_back(c);
        for (auto c :
             {Str("ItemCode", 30), Str("DESCRIPTION", 200), Str("Location", 20), Flt("Qty"), Money("Amount")})
            dtl.columns.push_back(c);
        break;
    // A None family gets only the key columns and the common trailing columns.
    case TDocFamily::None:
        break;
    }
    // The family branches put DESCRIPTION and Project only on details, so adding them here to the
    // header does not duplicate a column.
    for (auto c : {Str("DESCRIPTION", 200), Str("Project", 20), Money("DocAmt"), Str("Cancelled", 1),
                   Str("UDF_Exported", 1)})
        doc.columns.push_back(c);
    tables.push_back(std::move(doc));
    tables.push_back(std::move(dtl));
}

} // namespace

const TColumnDef* TTableDef::FindColumn(std::string_view column) const {
    for (const TColumnDef& c : columns)
        if (SameText(c.name, column))
            return &c;
    return nullptr;
}

// Embedded quotes are doubled, so a"b becomes "a""b".
std::string QuoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A string column's width goes into its declaration, e.g. width 20 gives VARCHAR(20).
std::string SqlTypeOf(const TColumnDef& column) {
    switch (column.type) {
    case TColumnType::String:
        return Format("VARCHAR(%d)", column.width);
    case TColumnType::Integer:
        return "INTEGER";
    case TColumnType::Float:
        return "FLOAT";
    case TColumnType::Money:
        return "MONEY FLOAT";
    case TColumnType::Date:
        return "DATETEXT";
    }
    // Reached only for a type value outside the enumerators listed above.
    return "VARCHAR(1)";
}

// The schema is built on the first call. A function-local static is initialised once, even across
// threads.
const TCompanySchema& TCompanySchema::Instance() {
    static const TCompanySchema schema;
    return schema;
}

TCompanySchema::TCompanySchema() {
    // Profiles: the newer edition reads SY_PROFILE, older ones PROFILE.
    for (const char* name : {"SY_PROFILE", "PROFILE"}) {
        TTableDef t;
        t.name = name;
        t.kind = TTableKind::Profile;
        t.columns = {Str("CompanyName", 100), Str("Remark", 200), Str("RegisterNo", 30), Str("Address1", 60),
                     Str("Address2", 60),     Str("Phone1", 30),  Str("BaseCurrency", 6)};
        tables_.push_back(std::move(t));
    }
    for (const char* name :
         {"Agent", "Area", "Project", "CompanyCategory", "ST_Group", "ST_Category", "ST_PriceTag"})
        tables_.push_back(Master(name, {}));
    tables_.push_back(Master("Terms", {Int("TermDays")}));
    tables_.push_back(Master("Currency", {Str("SYMBOL", 5), Flt("BuyingRate"), Flt("SellingRate")}));
    tables_.push_back(Master("Tax", {Flt("TaxRate")}));
    tables_.push_back(Master("ST_Location", {Str("ATTENTION", 60)}));
    // ST_Item_Matrix and PMMethod pass false and so get no ISACTIVE column.
    tables_.push_back(Master("ST_Item_Matrix", {Str("ItemCode", 30)}, false));
    tables_.push_back(Master("PMMethod", {Str("CurrencyCode", 6), Str("JournalType", 10)}, false));
    tables_.push_back(Company("AR_Customer"));
    tables_.push_back(Company("AP_Supplier"));
    {
        // GL_Acc and ST_Item are masters keyed on an integer DocKey that still carry CODE.
        // CreateStatements gives CODE a unique index for such masters.
        TTableDef t;
        t.name = "GL_Acc";
        t.kind = TTableKind::Master;
        t.keyField = "DocKey";
        t.columns = {Int("DocKey"), Str("CODE", 20),          Str("DESCRIPTION", 100),
                     Int("Parent"), Str("SpecialAccType", 2), Dt("CreationDate")};
        tables_.push_back(std::move(t));
    }
    {
        TTableDef t;
        t.name = "ST_Item";
        t.kind = TTableKind::Master;
        t.keyField = "DocKey";
        t.columns = {Int("DocKey"),         Str("CODE", 30),        Str("DESCRIPTION", 200),
                     Str("STOCKGROUP", 20), Str("Category", 20),    Str("ItemType", 1),
                     Str("ISACTIVE", 1),    Str("StockControl", 1), Flt("BALSQTY"),
                     Str("UOM", 10),        Money("RefPrice"),      Money("RefCost"),
                     Dt("CreationDate"),    Str("UDF_Exported", 1)};
        tables_.push_back(std::move(t));
    }
    for (const char* t : {"IV", "PM", "DN", "CN", "CF", "CT"})
        AddDocument(tables_, std::string("AR_") + t, TDocFamily::Ledger, "AR_Customer");
    for (const char* t : {"PI", "SP", "SD", "SC", "SF", "ST"})
        AddDocument(tables_, std::string("AP_") + t, TDocFamily::Ledger, "AP_Supplier");
    for (const char* t : {"QT", "SO", "DO", "IV", "CS", "ED", "DN", "CN"})
        AddDocument(tables_, std::string("SL_") + t, TDocFamily::Trade, "AR_Customer");
    for (const char* t : {"PQ", "PO", "GR", "PI", "CP", "EG", "SD", "SC"})
        AddDocument(tables_, std::string("PH_") + t, TDocFamily::Trade, "AP_Supplier");
    // Sales and purchase invoices, cash sales and purchases, debit and credit notes post to the
    // ledger's document of their kind.
    for (auto [from, to] : {std::pair{"SL_IV", "AR_IV"},
                            {"SL_CS", "AR_IV"},
                            {"SL_DN", "AR_DN"},
                            {"SL_CN", "AR_CN"},
                            {"PH_PI", "AP_PI"},
                            {"PH_CP", "AP_PI"},
                            {"PH_SD", "AP_SD"},
                            {"PH_SC", "AP_SC"}})
        for (TTableDef& t : tables_)
            if (t.name == from)
                t.postsTo = to;
    // Cash book, journals and stock documents pass an empty partner.
    AddDocument(tables_, "GL_CB", TDocFamily::CashBook, "");
    AddDocument(tables_, "GL_JE", TDocFamily::Journal, "");
    AddDocument(tables_, "GL_BA", TDocFamily::Journal, "");
    for (const char* t : {"RC", "IS", "XF", "AJ"})
        AddDocument(tables_, std::string("ST_") + t, TDocFamily::Stock, "");
    AddDocument(tables_, "ST_AS", TDocFamily::Bom, "");
    AddDocument(tables_, "ST_DS", TDocFamily::Bom, "");

    // Every master and document table is a business object of its own name; the cash book is
    // reached as receipts and payments.
    for (const TTableDef& t : tables_) {
        // These entries keep &t into tables_, taken only after every table has been added. Adding
        // a table after this point could reallocate the vector and leave them dangling.
        if (t.kind == TTableKind::Master || t.kind == TTableKind::Document)
            bizObjects_.push_back({t.name, &t, ""});
    }
    // Two more business objects reach the same GL_CB table, told apart only by the code in their
    // third member.
    bizObjects_.push_back({"GL_OR", FindTable("GL_CB"), "OR"});
    bizObjects_.push_back({"GL_PV", FindTable("GL_CB"), "PV"});

    const std::vector<std::string> docFields = {"DocKey",      "DocNo",  "DocDate",   "CODE",
                                                "CompanyName", "DocAmt", "Cancelled", "UDF_Exported"};
    // The category filter names no column. Instead it gives an SQL condition on the document's
    // partner table, where the category is stored. For AR_IV it reads "CODE IN (SELECT CODE FROM
    // AR_Customer WHERE CompanyCategory IN (%s))".
    auto partnerFilters = [](const TTableDef& t) {
        std::vector<TReportFilterDef> f = {
            {"AllAgent", "AgentData", "AGENT", "", false},
            {"AllArea", "AreaData", "AREA", "", false},
            {"AllCompany", "CompanyData", "CODE", "", false},
            {"AllCurrency", "CurrencyData", "CurrencyCode", "", false},
            {"AllDocProject", "DocProjectData", "Project", "", false},
            {"AllCompanyCategory", "CompanyCategoryData", "",
             "CODE IN (SELECT CODE FROM " + t.partner + " WHERE CompanyCategory IN (%s))", false},
            {"AllDocument", "DocumentData", "DocNo", "", false},
        };
        return f;
    };
    // The table is dereferenced at once, so every name passed here must exist in tables_. Ledger
    // reports add a payment-method flag, while trade reports add item, location, stock-group,
    // category, batch and tariff flags.
    auto addDocReport = [&](const std::string& report, const std::string& table) {
        TReportDef r;
        r.name = report;
        r.table = FindTable(table);
        r.filters = partnerFilters(*r.table);
        r.flags = {"SelectDate", "IncludeCancelled", "PrintDocumentStyle", "AllItemProject"};
        if (r.table->family == TDocFamily::Ledger)
            r.flags.push_back("AllPaymentMethod");
        else
            for (const char* f :
                 {"AllItem", "AllLocation", "AllStockGroup", "HasCategory", "AllBatch", "AllTariff"})
                r.flags.push_back(f);
        r.dateColumn = "DocDate";
        r.listFields = docFields;
        reports_.push_back(std::move(r));
    };
    for (const char* t : {"IV", "PM", "DN", "CN", "CF", "CT"})
        addDocReport(std::string("Customer.") + t + ".RO", std::string("AR_") + t);
    // The supplier invoice report is named "Supplier.Invoice.RO" rather than after its PI code.
    addDocReport("Supplier.Invoice.RO", "AP_PI");
    for (const char* t : {"SP", "SD", "SC", "SF", "ST"})
        addDocReport(std::string("Supplier.") + t + ".RO", std::string("AP_") + t);
    for (const char* t : {"QT", "SO", "DO", "IV", "CS", "ED", "DN", "CN"})
        addDocReport(std::string("Sales.") + t + ".RO", std::string("SL_") + t);
    for (const char* t : {"PQ", "PO", "GR", "PI", "CP", "EG", "SD", "SC"})
        addDocReport(std::string("Purchase.") + t + ".RO", std::string("PH_") + t);

    for (const char* name : {"GL.CB.RO", "GL.JE.RO", "GL.BA.RO"}) {
        TReportDef r;
        r.name = name;
        // Characters 3-4 of the report name pick the table: "GL.CB.RO" gives "CB" and so GL_CB.
        r.table = FindTable(std::string("GL_") + std::string(name).substr(3, 2));
        r.filters = {{"AllCurrency", "CurrencyData", "CurrencyCode", "", false},
                     {"AllDocument", "DocumentData", "DocNo", "", false},
                     {"AllDocProject", "DocProjectData", "Project", "", false}};
        // Only the cash book header has PaymentMethod, so only GL.CB.RO gets the payment-method
        // filter.
        if (r.table->HasColumn("PaymentMethod"))
            r.filters.push_back({"AllPaymentMethod", "PaymentMethodData", "PaymentMethod", "", false});
        r.flags = {"SelectDate",  "IncludeCancelled", "PrintDocumentStyle", "AllItemProject",
                   "AllItemArea", "AllItemAgent",     "AllDocArea",         "AllDocAgent"};
        r.texts = {"DocType"};
        r.dateColumn = "DocDate";
        r.listFields = {"DocKey", "DocNo", "DocDate", "DESCRIPTION", "DocAmt", "Cancelled", "UDF_Exported"};
        // The three cash book columns go in after DocDate, giving DocKey, DocNo, DocDate, DocType,
        // FromDocType, PaymentMethod, DESCRIPTION and so on.
        if (r.table->HasColumn("DocType"))
            r.listFields.insert(r.listFields.begin() + 3, {"DocType", "FromDocType", "PaymentMethod"});
        reports_.push_back(std::move(r));
    }
    for (const char* name : {"Stock.AS.RO", "Stock.DS.RO"}) {
        TReportDef r;
        r.name = name;
        // Characters 6-7 pick the table: "Stock.AS.RO" gives "AS" and so ST_AS.
        r.table = FindTable(std::string("ST_") + std::string(name).substr(6, 2));
        r.filters = {{"AllDocument", "DocumentData", "DocNo", "", false},
                     {"AllMasterItem", "MasterItemData", "ItemCode", "", false},
                     {"AllMasterLocation", "MasterLocationData", "Location", "", false},
                     {"AllMasterProject", "MasterProjectData", "Project", "", false},
                     {"AllMasterStockGroup", "MasterStockGroupData", "",
                      "ItemCode IN (SELECT CODE FROM ST_Item WHERE STOCKGROUP IN (%s))", false}};
        // The detail filters and batches shape the printed lines, not the listing.
        r.flags = {"SelectDate",       "IncludeCancelled",    "PrintDocumentStyle", "AllDetailLocation",
                   "AllDetailProject", "AllDetailStockGroup", "AllDetailItem",      "AllMasterBatch"};
        r.dateColumn = "DocDate";
        r.listFields = {"DocKey", "DocNo", "DocDate", "ItemCode", "DocAmt", "Cancelled", "UDF_Exported"};
        reports_.push_back(std::move(r));
    }
    {
        // The item report lists ST_Item by its CreationDate. Its category filter is the only one
        // here whose last member is true.
        TReportDef r;
        r.name = "Stock.Item.RO";
        r.kind = TReportKind::StockItems;
        r.table = FindTable("ST_Item");
        r.filters = {{"AllItem", "ItemData", "CODE", "", false},
                     {"AllStockGroup", "StockGroupData", "STOCKGROUP", "", false},
                     {"SelectCategory", "CategoryData", "Category", "", true},
                     // Price tags shape the printed prices only.
                     {"AllCustomerPriceTag", "CustomerPriceTagData", "", "", false},
                     {"AllSupplierPriceTag", "SupplierPriceTagData", "", "", false}};
        r.flags = {"SelectDate",           "HasAltStockItem",  "HasBarcode",        "HasBOM",
                   "HasCategory",          "HasCustomerItem",  "HasOpeningBalance", "HasPurchasePrice",
                   "HasSellingPrice",      "HasSupplierItem",  "PrintActive",       "PrintInActive",
                   "PrintNonStockControl", "PrintStockControl"};
        r.dateColumn = "CreationDate";
        r.listFields = {"DocKey", "CODE", "DESCRIPTION", "STOCKGROUP", "ISACTIVE", "UDF_Exported"};
        reports_.push_back(std::move(r));
    }
}

// Answers nullptr for an unknown name. The constructor's report builders dereference the result
// without checking.
const TTableDef* TCompanySchema::FindTable(std::string_view name) const {
    for (const TTableDef& t : tables_)
        if (SameText(t.name, name))
            return &t;
    return nullptr;
}

// Lists the documents whose postsTo names ledger; "AR_IV" gives SL_IV and SL_CS.
std::vector<const TTableDef*> TCompanySchema::PostedTo(std::string_view ledger) const {
    std::vector<const TTableDef*> out;
    for (const TTableDef& t : tables_)
        if (!t.postsTo.empty() && SameText(t.postsTo, ledger))
            out.push_back(&t);
    return out;
}

const TBizObjectDef* TCompanySchema::FindBizObject(std::string_view name) const {
    for (const TBizObjectDef& b : bizObjects_)
        if (SameText(b.name, name))
            return &b;
    return nullptr;
}

const TReportDef* TCompanySchema::FindReport(std::string_view name) const {
    for (const TReportDef& r : reports_)
        if (SameText(r.name, name))
            return &r;
    return nullptr;
}

// Statements follow the order of tables_. A CODE-keyed master gives e.g. CREATE TABLE "Tax"
// ("CODE" VARCHAR(20) NOT NULL PRIMARY KEY, ...), while an integer key gets PRIMARY KEY without
// NOT NULL.
std::vector<std::string> TCompanySchema::CreateStatements() const {
    std::vector<std::string> out;
    for (const TTableDef& t : tables_) {
        std::string sql = "CREATE TABLE " + QuoteIdent(t.name) + " (";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const TColumnDef& c = t.columns[i];
            if (i)
                sql += ", ";
            sql += QuoteIdent(c.name) + " " + SqlTypeOf(c);
            if (SameText(c.name, t.keyField))
                sql += c.type == TColumnType::Integer ? " PRIMARY KEY" : " NOT NULL PRIMARY KEY";
        }
        sql += ")";
        out.push_back(sql);
        // Document headers get a unique index on DocNo and a plain one on DocDate. Details get one
        // on (DocKey, Seq), and DocKey-keyed masters a unique one on CODE.
        if (t.kind == TTableKind::Document) {
            out.push_back("CREATE UNIQUE INDEX " + QuoteIdent(t.name + "_DocNo") + " ON " +
                          QuoteIdent(t.name) + " (DocNo)");
            out.push_back("CREATE INDEX " + QuoteIdent(t.name + "_DocDate") + " ON " + QuoteIdent(t.name) +
                          " (DocDate)");
        }
        if (t.kind == TTableKind::Detail)
            out.push_back("CREATE INDEX " + QuoteIdent(t.name + "_DocKey") + " ON " + QuoteIdent(t.name) +
                          " (DocKey, Seq)");
        if (t.kind == TTableKind::Master && SameText(t.keyField, "DocKey"))
            out.push_back("CREATE UNIQUE INDEX " + QuoteIdent(t.name + "_Code") + " ON " +
                          QuoteIdent(t.name) + " (CODE)");
    }
    return out;
}
