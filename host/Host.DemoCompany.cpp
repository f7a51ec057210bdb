/*
 * Builds a demo company database from deterministic pseudo-random data, so the same seed, year and
 * schema give the same rows. TDemoCompany::Create checks the requested size and builds into a
 * temporary file beside the target, all in one transaction, and renames it into place only after
 * the commit; on any failure it deletes the temporary file. TBuilder creates the schema, stamps
 * the version, then fills profiles, master tables, items, customers, suppliers and accounts, and
 * finally documents. Documents draw their codes from lists that the master steps fill. TInserter
 * holds one prepared INSERT per table, and TRandom supplies every random choice.
 */
#include "host/Host.DemoCompany.h"

#include "host/Host.Database.h"
#include "host/Host.Schema.h"
#include "host/Host.Settings.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <filesystem>
#include <map>
#include <unistd.h>
#include <variant>

namespace {

// splitmix64: small, fast and the same on every platform.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : state_(seed) {}
    // Each call first adds a fixed constant to the state and then mixes the result with xor-shifts
    // and multiplies, so even a seed of 0 gives varied output.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value in [0, n); for example, Below(6) yields 0 to 5. When n is 0 or negative it
    // returns 0 without advancing the state, so later draws are unchanged.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Picks an element uniformly by index; callers pass the lists that Masters fills before any
    // document is drawn.
    template <class T> const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    uint64_t state_;
};

using TValue = std::variant<std::monostate, std::string, int64_t, double>;

// One prepared INSERT per table, its values set by column name.
class TInserter {
public:
    // Lists every schema column in order and adds one "?" for each, so three columns give "(a,b,c)
    // VALUES (?,?,?)". values_ starts with one monostate per column, so any column never Set binds
    // as NULL.
    TInserter(TCompanyDatabase& db, const TTableDef& table) : table_(table), values_(table.columns.size()) {
        std::string cols, marks;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            cols += (i ? "," : "") + QuoteIdent(table.columns[i].name);
            marks += i ? ",?" : "?";
        }
        stmt_ =
            db.Prepare("INSERT INTO " + QuoteIdent(table.name) + " (" + cols + ") VALUES (" + marks + ")");
    }
    // Matches the column name without regard to case and takes the first match. It returns *this
    // so calls can chain. A name missing from the schema raises an error naming both the column
    // and the table, which stops the build instead of silently dropping a value.
    TInserter& Set(std::string_view column, TValue v) {
        for (size_t i = 0; i < table_.columns.size(); ++i)
            if (SameText(table_.columns[i].name, column)) {
                values_[i] = std::move(v);
                return *this;
            }
        throw Exception(Format("Demo company: no column %s in %s", column, table_.name));
    }
    // Binds by whichever variant alternative is held, with NULL for monostate. The index is i + 1
    // because SQLite parameters count from 1.
    void Insert() {
        for (size_t i = 0; i < values_.size(); ++i) {
            int index = static_cast<int>(i + 1);
            if (auto* s = std::get_if<std::string>(&values_[i]))
                stmt_.Bind(index, *s);
            else if (auto* n = std::get_if<int64_t>(&values_[i]))
                stmt_.Bind(index, *n);
            else if (auto* d = std::get_if<double>(&values_[i]))
                stmt_.Bind(index, *d);
            else
                stmt_.BindNull(index);
        }
        // Reset lets the same prepared statement run for the next row. Clearing the values
        // afterwards means a column Set for only some rows, such as SpecialAccType or FromDocType,
        // goes back to NULL instead of carrying over.
        stmt_.Step();
        stmt_.Reset();
        for (auto& v : values_)
            v = std::monostate{};
    }

private:
    // A reference into the schema, so the table definition must outlive the inserter.
    const TTableDef& table_;
    TStatement stmt_;
    std::vector<TValue> values_;
};

struct TCompany {
    std::string code, name, currency, agent, area, term;
};

// Amounts are drawn as whole cents and converted only when stored, so a document total adds up
// exactly; 12345 becomes 123.45.
double Cents(int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

class TBuilder {
public:
    // A year of 0 or less means the current year. yearDays_ is 366 in a leap year so that DayText
    // can reach 31 December.
    TBuilder(TCompanyDatabase& db, const TDemoCompanyOptions& o) : db_(db), rnd_(o.seed), options_(o) {
        year_ = o.year > 0 ? o.year : YearOf(Date());
        yearStart_ = EncodeDate(year_, 1, 1);
        yearDays_ = IsLeapYear(year_) ? 366 : 365;
    }

    // Tables must exist before any insert. Masters must run before Documents, because documents
    // pick agents, items, accounts and partners from the lists Masters fills.
    void Build() {
        const TCompanySchema& schema = TCompanySchema::Instance();
        for (const std::string& sql : schema.CreateStatements())
            db_.Exec(sql);
        db_.Exec("PRAGMA user_version = " + std::to_string(CompanyVersion));
        Profiles();
        Masters();
        Documents();
    }

private:
    // The FindTable result is dereferenced without a check, so the name must exist in the schema.
    TInserter Table(const char* name) { return TInserter(db_, *TCompanySchema::Instance().FindTable(name)); }

    // Adds a random day offset to 1 January. An offset of 40 gives 10 February, which is passed to
    // IsoDate as the integer y*10000+m*100+d, for example 20240210.
    std::string DayText() {
        int y, m, d;
        DecodeDate(yearStart_ + rnd_.Below(yearDays_), y, m, d);
        return IsoDate(y * 10000 + m * 100 + d);
    }
    // Six equally likely outcomes: "T" twice, "F" twice, one empty string and one NULL, so the
    // data holds both an empty flag and a missing one.
    TValue ExportedFlag() {
        switch (rnd_.Below(6)) {
        case 0:
        case 1:
            return std::string("T");
        case 2:
        case 3:
            return std::string("F");
        case 4:
            return std::string("");
        default:
            return std::monostate{};
        }
    }

    // Writes the same company details into both profile tables.
    void Profiles() {
        for (const char* name : {"SY_PROFILE", "PROFILE"})
            Table(name)
                .Set("CompanyName", std::string("Demo Trading Company"))
                .Set("Remark", std::string("Demo company, seed " + std::to_string(options_.seed)))
                .Set("RegisterNo", std::string("201901000123 (123456-X)"))
                .Set("Address1", std::string("12 Harbour Road"))
                .Set("Address2", std::string("Port Town"))
                .Set("Phone1", std::string("+1 555 0100"))
                .Set("BaseCurrency", std::string("USD"))
                .Insert();
    }

    // Fills a code/description table. In tables with an ISACTIVE column, the last row is marked
    // inactive when there are more than two rows, so a three-row table gets two active rows and
    // one inactive.
    void Simple(const char* table, const std::vector<std::pair<std::string, std::string>>& rows) {
        TInserter ins = Table(table);
        bool active = TCompanySchema::Instance().FindTable(table)->HasColumn("ISACTIVE");
        for (size_t i = 0; i < rows.size(); ++i) {
            ins.Set("CODE", rows[i].first).Set("DESCRIPTION", rows[i].second).Set("CreationDate", DayText());
            if (active)
                ins.Set("ISACTIVE", std::string(i + 1 == rows.size() && rows.size() > 2 ? "F" : "T"));
            ins.Insert();
        }
    }

    void Masters() {
        // Each list kept here must hold exactly the codes inserted next, because documents later
        // pick from it as foreign codes.
        agents_ = {"A01", "A02", "A03", "A04", "A05", "A06"};
        Simple("Agent", {{"A01", "Alice Tan"},
                         {"A02", "Bernard Lim"},
                         {"A03", "Chandra Devi"},
                         {"A04", "Daniel Ooi"},
                         {"A05", "Erin Wong"},
                         {"A06", "Former Agent"}});
        areas_ = {"NORTH", "SOUTH", "EAST", "WEST", "CENTRAL"};
        Simple("Area", {{"NORTH", "Northern Region"},
                        {"SOUTH", "Southern Region"},
                        {"EAST", "Eastern Region"},
                        {"WEST", "Western Region"},
                        {"CENTRAL", "Central Region"}});
        terms_ = {"C.O.D.", "30 DAYS", "60 DAYS"};
        {
            TInserter t = Table("Terms");
            // days runs parallel to terms_. Index 0 gets "Cash on delivery" and 0 term days; the
            // others get "Net 30 days" and "Net 60 days".
            int days[] = {0, 30, 60};
            for (int i = 0; i < 3; ++i)
                t.Set("CODE", terms_[static_cast<size_t>(i)])
                    .Set("DESCRIPTION",
                         std::string(i ? "Net " + std::to_string(days[i]) + " days" : "Cash on delivery"))
                    .Set("TermDays", int64_t(days[i]))
                    .Set("ISACTIVE", std::string("T"))
                    .Set("CreationDate", DayText())
                    .Insert();
        }
        projects_ = {"----", "P-ALPHA", "P-BETA", "P-GAMMA"};
        Simple("Project", {{"----", "No project"},
                           {"P-ALPHA", "Alpha Fit-out"},
                           {"P-BETA", "Beta Warehouse"},
                           {"P-GAMMA", "Gamma Closed"}});
        Simple("CompanyCategory", {{"RETAIL", "Retail"}, {"WHOLESALE", "Wholesale"}, {"GOVT", "Government"}});
        {
            // Codes go into currencies_ in table order. USD is given a rate of 1 both ways, since
            // the profile's base currency is USD.
            TInserter t = Table("Currency");
            struct {
                const char *code, *desc, *symbol;
                double buy, sell;
            } cur[] = {{"USD", "US Dollar", "$", 1, 1},
                       {"EUR", "Euro", "EUR", 1.08, 1.1},
                       {"GBP", "Pound Sterling", "GBP", 1.25, 1.28},
                       {"SGD", "Singapore Dollar", "S$", 0.73, 0.75}};
            for (auto& c : cur) {
                currencies_.push_back(c.code);
                t.Set("CODE", std::string(c.code))
                    .Set("DESCRIPTION", std::string(c.desc))
                    .Set("SYMBOL", std::string(c.symbol))
                    .Set("BuyingRate", c.buy)
                    .Set("SellingRate", c.sell)
                    .Set("ISACTIVE", std::string("T"))
                    .Set("CreationDate", DayText())
                    .Insert();
            }
        }
        {
            TInserter t = Table("Tax");
            struct {
                const char *code, *desc;
                double rate;
            } tax[] = {{"SR", "Standard rated", 6}, {"ZR", "Zero rated", 0}, {"EX", "Exempt", 0}};
            for (auto& x : tax)
                t.Set("CODE", std::string(x.code))
                    .Set("DESCRIPTION", std::string(x.desc))
                    .Set("TaxRate", x.rate)
                    .Set("ISACTIVE", std::string("T"))
                    .Set("CreationDate", DayText())
                    .Insert();
        }
        groups_ = {"FG", "RAW", "SPARE"};
        Simple("ST_Group", {{"FG", "Finished goods"}, {"RAW", "Raw material"}, {"SPARE", "Spare parts"}});
        Simple("ST_Category", {{"CAT-A", "Fast moving"}, {"CAT-B", "Slow moving"}});
        Simple("ST_PriceTag", {{"RETAIL", "Retail price"}, {"DEALER", "Dealer price"}});
        // desc runs parallel to locations_, and both hold three entries. Index 0 is the "----"
        // location with attention "Office"; the others get "Store keeper 1" and "Store keeper 2".
        locations_ = {"----", "WH1", "WH2"};
        {
            TInserter t = Table("ST_Location");
            const char* desc[] = {"Head office store", "Warehouse 1", "Warehouse 2"};
            for (size_t i = 0; i < locations_.size(); ++i)
                t.Set("CODE", locations_[i])
                    .Set("DESCRIPTION", std::string(desc[i]))
                    .Set("ATTENTION", std::string(i ? "Store keeper " + std::to_string(i) : "Office"))
                    .Set("ISACTIVE", std::string("T"))
                    .Set("CreationDate", DayText())
                    .Insert();
        }
        // Items must come before documents. Companies relies on the currency, agent, area and term
        // lists filled above. Accounts fills the account and payment lists that document lines
        // use.
        Items();
        Companies("AR_Customer", "300-C%04d", "Customer", 40, customers_);
        Companies("AP_Supplier", "400-S%04d", "Supplier", 25, suppliers_);
        Accounts();
    }

    // Makes 60 items with DocKey equal to i. Every tenth item is a kit, giving six kit items.
    // Every fifteenth is inactive, and every eighth is not stock-controlled. Any other i formats
    // as, for example, ITM-0012.
    void Items() {
        TInserter t = Table("ST_Item");
        const char* nouns[] = {"Bolt",  "Nut",   "Bracket", "Panel", "Hinge",
                               "Valve", "Cable", "Pump",    "Motor", "Frame"};
        for (int i = 1; i <= 60; ++i) {
            // One code holds a character file names cannot hold.
            std::string code = i == 7 ? "ABC/1" : Format("ITM-%.4d", i);
            items_.push_back(code);
            bool bom = i % 10 == 0;
            if (bom)
                bomItems_.push_back(code);
            t.Set("DocKey", int64_t(i))
                .Set("CODE", code)
                .Set("DESCRIPTION",
                     std::string(nouns[i % 10]) + " " + std::to_string(10 + i) + (bom ? " kit" : ""))
                .Set("STOCKGROUP", rnd_.Pick(groups_))
                .Set("Category", std::string(i % 3 ? "CAT-A" : "CAT-B"))
                .Set("ItemType", std::string(bom ? "B" : ""))
                .Set("ISACTIVE", std::string(i % 15 == 0 ? "F" : "T"))
                .Set("StockControl", std::string(i % 8 == 0 ? "F" : "T"))
                .Set("BALSQTY", double(rnd_.Below(500)))
                .Set("UOM", std::string("UNIT"))
                .Set("RefPrice", Cents(500 + rnd_.Below(50000)))
                .Set("RefCost", Cents(300 + rnd_.Below(30000)))
                .Set("CreationDate", DayText())
                .Set("UDF_Exported", ExportedFlag())
                .Insert();
        }
        // items_[i] for i from 1 to 5 gives the second to sixth items, so the matrix rows MX-01 to
        // MX-05 point at items 2 to 6.
        TInserter m = Table("ST_Item_Matrix");
        for (int i = 1; i <= 5; ++i)
            m.Set("CODE", Format("MX-%.2d", i))
                .Set("DESCRIPTION", "Matrix " + std::to_string(i))
                .Set("ItemCode", items_[static_cast<size_t>(i)])
                .Set("CreationDate", DayText())
                .Insert();
    }

    // The codeFormat is a printf pattern taking i. For i = 2 the code "300-C0002" becomes
    // "300-A/C0002" once "A/" is inserted at position 4.
    void Companies(const char* table, const char* codeFormat, const char* kind, int count,
                   std::vector<TCompany>& out) {
        TInserter t = Table(table);
        const char* names[] = {"Acme",      "Brightway", "Coastal", "Delta",
                               "Evergreen", "Fortune",   "Golden",  "Harbour"};
        const char* tails[] = {"Trading", "Supplies", "Enterprise", "Hardware", "Industries"};
        const char statuses[] = {'A', 'A', 'A', 'A', 'A', 'A', 'P', 'N', 'S', 'I'};
        for (int i = 1; i <= count; ++i) {
            TCompany c;
            c.code = Format(codeFormat, i);
            if (i == 2)
                c.code.insert(4, "A/"); // a code with a slash, as some companies number them
            c.name = std::string(names[i % 8]) + " " + tails[i % 5] + " " + kind + " " + std::to_string(i);
            // Only every seventh company (7, 14, 21, …) gets a randomly picked currency, which may
            // still be USD; all others use USD.
            c.currency = i % 7 == 0 ? rnd_.Pick(currencies_) : "USD";
            c.agent = rnd_.Pick(agents_);
            c.area = rnd_.Pick(areas_);
            c.term = rnd_.Pick(terms_);
            t.Set("CODE", c.code)
                .Set("CompanyName", c.name)
                .Set("CurrencyCode", c.currency)
                .Set("AGENT", c.agent)
                .Set("AREA", c.area)
                .Set("CreditTerm", c.term)
                .Set("CompanyCategory", std::string(i % 3 == 0   ? "WHOLESALE"
                                                    : i % 3 == 1 ? "RETAIL"
                                                                 : "GOVT"))
                .Set("Status", std::string(1, statuses[i % 10]))
                .Set("Attention", std::string("Accounts Department"))
                .Set("Address1", std::to_string(i) + " Market Street")
                .Set("Address2", std::string("Port Town"))
                .Set("Phone1", Format("+1 555 %.4d", 1000 + i))
                .Set("CreditLimit", Cents(100000 * (1 + rnd_.Below(50))))
                .Set("CreationDate", DayText())
                .Set("UDF_Exported", ExportedFlag())
                .Insert();
            // Copies of these records go into out so that documents can copy the partner's name,
            // agent, area, currency and term.
            out.push_back(c);
        }
    }

    // Keys are fixed so that Parent can refer to them; -1 marks a top-level account. A null
    // special leaves SpecialAccType NULL, while "" stores an empty string.
    void Accounts() {
        struct {
            int key;
            const char *code, *desc;
            int parent;
            const char* special;
        } acc[] = {
            {1, "100-000", "Capital", -1, nullptr},          {2, "200-000", "Fixed Assets", -1, nullptr},
            {3, "210-000", "Office Equipment", 2, ""},       {4, "300-000", "Current Assets", -1, nullptr},
            {5, "310-000", "Bank - USD", 4, "BA"},           {6, "311-000", "Bank - EUR", 4, "BA"},
            {7, "320-000", "Cash in Hand", 4, "CH"},         {8, "330-000", "Trade Debtors", 4, "TD"},
            {9, "400-000", "Trade Creditors", -1, "TC"},     {10, "500-000", "Sales", -1, nullptr},
            {11, "510-000", "Sales - Local", 10, nullptr},   {12, "610-000", "Purchases", -1, nullptr},
            {13, "900-000", "Expenses", -1, nullptr},        {14, "910-000", "Office Rental", 13, nullptr},
            {15, "920-000", "Exchange Adjustment", 13, "AD"}};
        TInserter t = Table("GL_Acc");
        for (auto& a : acc) {
            t.Set("DocKey", int64_t(a.key))
                .Set("CODE", std::string(a.code))
                .Set("DESCRIPTION", std::string(a.desc))
                .Set("Parent", int64_t(a.parent))
                .Set("CreationDate", DayText());
            if (a.special)
                t.Set("SpecialAccType", std::string(a.special));
            t.Insert();
            // Only child accounts (keys 3, 5, 6, 7, 8, 11, 14 and 15) become candidates for
            // document lines.
            if (a.parent != -1)
                accounts_.push_back(a.code);
        }
        // Payment method codes reuse the bank, cash and debtor account codes. 320-000 is marked as
        // a CASH journal and the rest as BANK.
        TInserter p = Table("PMMethod");
        struct {
            const char *code, *desc, *currency;
        } pm[] = {{"310-000", "Bank USD", "USD"},
                  {"311-000", "Bank EUR", "EUR"},
                  {"320-000", "Cash", "USD"},
                  {"330-000", "Debtor contra", "USD"}};
        for (auto& m : pm) {
            payments_.push_back(m.code);
            p.Set("CODE", std::string(m.code))
                .Set("DESCRIPTION", std::string(m.desc))
                .Set("CurrencyCode", std::string(m.currency))
                .Set("JournalType", std::string(SameText(m.code, "320-000") ? "CASH" : "BANK"))
                .Set("CreationDate", DayText())
                .Insert();
        }
    }

    // Splits the requested count evenly over the document tables in schema order, and the first
    // total % n tables get one extra. For example, 10 documents over 4 tables gives 3, 3, 2, 2,
    // and 0 documents creates none.
    void Documents() {
        const TCompanySchema& schema = TCompanySchema::Instance();
        std::vector<const TTableDef*> docs;
        for (const TTableDef& t : schema.Tables())
            if (t.kind == TTableKind::Document)
                docs.push_back(&t);
        const int total = options_.documents;
        for (size_t k = 0; k < docs.size(); ++k) {
            int count = total / static_cast<int>(docs.size()) +
                        (static_cast<int>(k) < total % static_cast<int>(docs.size()) ? 1 : 0);
            DocumentsOf(*docs[k], count);
        }
    }

    // The prefix is the table name from its fourth character on, so a name like AR_XY gives XY.
    // The detail table must exist in the schema.
    void DocumentsOf(const TTableDef& table, int count) {
        TInserter doc(db_, table);
        TInserter dtl(db_, *TCompanySchema::Instance().FindTable(table.detailTable));
        const std::string prefix = table.name.substr(3);
        // A posted document continues its ledger's keys, and its numbers where it has the ledger's
        // prefix: the ledger's object opens it as one of its own.
        const std::string series = table.postsTo.empty() ? table.name : table.postsTo;
        // std::map references stay valid as other entries are added, so these counters persist
        // across calls. Tables posting to the same ledger therefore keep counting from one
        // another's last key and number.
        int64_t& lastKey = lastKeys_[series];
        int& lastNumber = lastNumbers_[series + "/" + prefix];
        for (int i = 0; i < count; ++i) {
            const int64_t key = ++lastKey;
            const int n = ++lastNumber;
            std::string docType;
            std::string pfx = prefix;
            // Odd numbers become receipts ("OR") and even numbers payment vouchers ("PV"), and
            // that type replaces the prefix in the number.
            if (table.family == TDocFamily::CashBook) {
                docType = n % 2 ? "OR" : "PV";
                pfx = docType;
            }
            // Every tenth number uses a slash, which file names cannot hold.
            std::string docNo = Format(n % 10 == 3 ? "%s/%.5d" : "%s-%.5d", pfx, n);
            doc.Set("DocKey", key).Set("DocNo", docNo).Set("DocDate", DayText());
            std::string description;
            if (table.family == TDocFamily::Ledger || table.family == TDocFamily::Trade) {
                // The partner list is chosen by the table's partner name: customers for
                // AR_Customer, and suppliers for any other name.
                const TCompany& c =
                    rnd_.Pick(SameText(table.partner, "AR_Customer") ? customers_ : suppliers_);
                doc.Set("CODE", c.code)
                    .Set("CompanyName", c.name)
                    .Set("AGENT", c.agent)
                    .Set("AREA", c.area)
                    .Set("CurrencyCode", c.currency)
                    .Set("CurrencyRate", 1.0)
                    .Set("CreditTerm", c.term);
                if (table.family == TDocFamily::Ledger)
                    doc.Set("PaymentMethod", rnd_.Pick(payments_));
                description = prefix + " for " + c.name;
            } else if (table.family == TDocFamily::CashBook) {
                doc.Set("DocType", docType)
                    .Set("PaymentMethod", rnd_.Pick(payments_))
                    .Set("CurrencyCode", std::string("USD"))
                    .Set("CurrencyRate", 1.0);
                // Vouchers made from a customer payment or supplier payment carry their source.
                if (rnd_.Below(10) < 3)
                    doc.Set("FromDocType", std::string(docType == "OR" ? "PM" : "SP"));
                description = docType == "OR" ? "Official receipt" : "Payment voucher";
            } else if (table.family == TDocFamily::Journal) {
                doc.Set("CurrencyCode", std::string(prefix == "BA" ? "EUR" : "USD"));
                description = prefix == "BA" ? "Bank revaluation" : "Journal entry";
            } else if (table.family == TDocFamily::Bom) {
                doc.Set("ItemCode", rnd_.Pick(bomItems_))
                    .Set("Location", rnd_.Pick(locations_))
                    .Set("Qty", double(1 + rnd_.Below(20)));
                description = prefix == "AS" ? "Assembly" : "Disassembly";
            } else {
                description = "Stock " + prefix;
            }
            // Each document gets 1 to 4 lines. DtlKey reserves four slots per document key, so key
            // 3 uses detail keys 9 to 12.
            int lines = 1 + rnd_.Below(4);
            int64_t total = 0;
            for (int l = 1; l <= lines; ++l) {
                // 100 plus a draw below 500000 gives a line amount from 1.00 to 5000.99.
                int64_t amount = 100 + rnd_.Below(500000);
                total += amount;
                dtl.Set("DtlKey", (key - 1) * 4 + l).Set("DocKey", key).Set("Seq", int64_t(l));
                switch (table.family) {
                case TDocFamily::Ledger:
                case TDocFamily::CashBook:
                    dtl.Set("Account", rnd_.Pick(accounts_))
                        .Set("DESCRIPTION", "Line " + std::to_string(l))
                        .Set("Amount", Cents(amount))
                        .Set("Project", rnd_.Pick(projects_));
                    break;
                case TDocFamily::Journal:
                    // Odd lines go to the DR column and even lines to CR.
                    dtl.Set("Account", rnd_.Pick(accounts_))
                        .Set("DESCRIPTION", "Line " + std::to_string(l))
                        .Set(l % 2 ? "DR" : "CR", Cents(amount))
                        .Set("Project", rnd_.Pick(projects_));
                    break;
                case TDocFamily::Trade:
                case TDocFamily::Stock: {
                    int qty = 1 + rnd_.Below(50);
                    const std::string& item = rnd_.Pick(items_);
                    dtl.Set("ItemCode", item)
                        .Set("DESCRIPTION", "Item " + item)
                        .Set("Location", rnd_.Pick(locations_))
                        .Set("Qty", double(qty))
                        .Set("Amount", Cents(amount))
                        .Set("Project", rnd_.Pick(projects_));
                    // The unit price or cost is the line amount divided by the quantity, so 150.00
                    // over 4 units gives 37.5.
                    if (table.family == TDocFamily::Trade)
                        dtl.Set("UOM", std::string("UNIT")).Set("UnitPrice", Cents(amount) / qty);
                    else
                        dtl.Set("UnitCost", Cents(amount) / qty);
                    // Only documents with the prefix XF get a destination location.
                    if (prefix == "XF")
                        dtl.Set("ToLocation", rnd_.Pick(locations_));
                    break;
                }
                case TDocFamily::Bom:
                    dtl.Set("ItemCode", rnd_.Pick(items_))
                        .Set("DESCRIPTION", std::string("Component"))
                        .Set("Location", rnd_.Pick(locations_))
                        .Set("Qty", double(1 + rnd_.Below(10)))
                        .Set("Amount", Cents(amount));
                    break;
                case TDocFamily::None:
                    break;
                }
                dtl.Insert();
            }
            // The header is written after its lines because DocAmt is the sum of the line amounts.
            // About one document in twenty is marked cancelled.
            doc.Set("DESCRIPTION", description)
                .Set("Project", rnd_.Pick(projects_))
                .Set("DocAmt", Cents(total))
                .Set("Cancelled", std::string(rnd_.Below(20) == 0 ? "T" : "F"))
                .Set("UDF_Exported", ExportedFlag())
                .Insert();
        }
    }

    TCompanyDatabase& db_;
    TRandom rnd_;
    TDemoCompanyOptions options_;
    int year_ = 0;
    TDateTime yearStart_ = 0;
    int yearDays_ = 365;
    std::vector<std::string> agents_, areas_, terms_, projects_, currencies_, groups_, locations_, items_,
        bomItems_, accounts_, payments_;
    std::vector<TCompany> customers_, suppliers_;
    std::map<std::string, int64_t> lastKeys_; // by key series: the table, or the ledger it posts to
    std::map<std::string, int> lastNumbers_;  // by series and prefix
};

} // namespace

// Rejects negative counts and counts above a million, and refuses a path that already exists.
void TDemoCompany::Create(const std::string& path, const TDemoCompanyOptions& options) {
    if (options.documents < 0 || options.documents > 1000000)
        throw Exception(
            Format("Demo company size must be from 0 to 1000000 documents, not %d", options.documents));
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw Exception(Format("Company database already exists: %s", path));
    // The process id in the temporary name keeps builders in different processes from sharing a
    // file. Any stale file with that name is removed first.
    std::string temp = TempNameBeside(path, ".building-" + std::to_string(getpid()));
    std::filesystem::remove(temp, ec);
    try {
        {
            auto db = TCompanyDatabase::CreateNew(temp);
            // Journaling and syncing are switched off and the whole build runs in one transaction.
            // Readers never see a half-built file, because the file appears under its real name
            // only after the commit.
            db->Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
            TBuilder(*db, options).Build();
            db->Exec("COMMIT");
        }
        // The inner scope drops the connection before the rename. Any exception, including one
        // from the rename, removes the temporary file and is then rethrown.
        std::filesystem::rename(temp, path);
    } catch (...) {
        std::filesystem::remove(temp, ec);
        throw;
    }
}

// Returns an existing regular file untouched, in which case seed and documents have no effect.
// Otherwise it creates the folder and builds a new file there. A path that exists but is not a
// regular file reaches Create, which raises "already exists".
std::string TDemoCompany::EnsureDefault(uint64_t seed, int documents) {
    std::string path = THostSettings::DefaultDemoDatabase();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        return path;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw Exception(Format("Could not create folder %s: %s", dir.string(), ec.message()));
    TDemoCompanyOptions o;
    o.seed = seed;
    o.documents = documents;
    Create(path, o);
    return path;
}
