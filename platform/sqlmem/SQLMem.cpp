/*
 * Runs one read-only SQL query over in-memory datasets through SQLite. Open creates a private
 * in-memory database, and LoadTable turns each registered dataset into a table by copying the rows
 * its cursor visits. An authorizer then limits the query to reading, and the result rows are
 * buffered before the result dataset's fields are defined. Field types survive the round trip
 * because DeclaredType writes each field's type and size into the column's declared type, and
 * ParseDeclaredType reads them back for plain column references. Every failure is thrown as
 * EDatabaseError with an "SQL: " prefix.
 */
#include "platform/sqlmem/SQLMem.h"

#include "platform/data/ControlsDisabled.h"
#include "platform/rtl/Scope.h"

#include <sqlite3.h>

#include <cstring>
#include <map>

namespace {

using TDb = std::unique_ptr<sqlite3, TCDeleter<sqlite3_close>>;
using TStmt = std::unique_ptr<sqlite3_stmt, TCDeleter<sqlite3_finalize>>;

[[noreturn]] void Fail(const std::string& what) {
    throw EDatabaseError("SQL: " + what);
}

[[noreturn]] void FailDb(sqlite3* db, const std::string& what) {
    Fail(what + ": " + sqlite3_errmsg(db));
}

// Doubling each embedded double quote makes any dataset or field name a valid quoted identifier.
// For example, a"b becomes "a""b".
std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The declared type keeps the field's type and width for the result; its first word gives SQLite the
// matching affinity.
std::string DeclaredType(const TField& f) {
    // The result has the form AFFINITY_QX<type>_<size>, for instance INTEGER_QX<type>_<size> for
    // an integer or boolean field. Every kind not listed, text included, gets TEXT.
    const char* affinity = "TEXT";
    switch (f.Kind()) {
    case TValueKind::Integer:
    case TValueKind::Boolean:
        affinity = "INTEGER";
        break;
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        affinity = "REAL";
        break;
    case TValueKind::Blob:
        affinity = "BLOB";
        break;
    default:
        break;
    }
    return std::string(affinity) + "_QX" + std::to_string(static_cast<int>(f.DataType())) + "_" +
           std::to_string(f.Size());
}

// The marker is searched anywhere in the declared type, and both numbers must parse. The type must
// lie in 1 to ftDataSet. For ftDataSet itself, type and size are written before false is returned,
// and the caller then overwrites both.
bool ParseDeclaredType(const char* decl, TFieldType& type, int& size) {
    if (!decl)
        return false;
    const char* p = std::strstr(decl, "_QX");
    if (!p)
        return false;
    int t = 0, s = 0;
    if (std::sscanf(p, "_QX%d_%d", &t, &s) != 2 || t <= 0 || t > static_cast<int>(TFieldType::ftDataSet))
        return false;
    type = static_cast<TFieldType>(t);
    size = s;
    return type != TFieldType::ftDataSet;
}

// Only reading is allowed: no writes, no ATTACH, no PRAGMA.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    // SQLite allocates the error text, so it is copied into msg and freed before Fail throws.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        Fail(msg);
    }
}

// Nested fields are skipped in both statements alike, so cols[i] always binds to placeholder i +
// 1.
void LoadTable(sqlite3* db, TClientDataSet& ds, const std::string& name) {
    std::vector<TField*> cols;
    std::string create = "CREATE TABLE " + QuoteName(name) + " (";
    std::string insert = "INSERT INTO " + QuoteName(name) + " VALUES (";
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        if (f->Kind() == TValueKind::Nested)
            continue;
        if (!cols.empty()) {
            create += ", ";
            insert += ", ";
        }
        create += QuoteName(f->FieldName()) + " " + DeclaredType(*f);
        insert += "?";
        cols.push_back(f);
    }
    // A dataset whose fields are all nested fails here, before any table is created.
    if (cols.empty())
        Fail("dataset '" + name + "' has no fields to query");
    Exec(db, create + ")");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK)
        FailDb(db, "cannot load dataset '" + name + "'");
    TStmt stmt(raw);

    // Read through the cursor, so that a filter applies, and put it back where it was.
    const int recNo = ds.RecNo();
    TControlsDisabled disabled(ds);
    // The record number is restored on every exit, including a throw. Errors are swallowed there
    // because the lambda may run during unwinding. A recNo of 0 or less leaves the cursor wherever
    // the loop stopped.
    TScopeExit restore([&ds, recNo] {
        try {
            if (recNo > 0)
                ds.SetRecNo(recNo);
        } catch (...) {
        }
    });
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // One prepared insert serves every row: it is reset before each step, and every column is
        // bound again.
        sqlite3_reset(stmt.get());
        for (size_t i = 0; i < cols.size(); ++i) {
            int at = static_cast<int>(i) + 1;
            const TCell& c = cols[i]->Cell();
            // Booleans are stored as 0 and 1. Strings of blob fields are bound as blobs and all
            // others as text. SQLITE_TRANSIENT makes SQLite copy the bytes, since the cell changes
            // when the cursor moves. Any other alternative is bound as NULL.
            if (const auto* b = std::get_if<bool>(&c))
                sqlite3_bind_int64(stmt.get(), at, *b ? 1 : 0);
            else if (const auto* n = std::get_if<int64_t>(&c))
                sqlite3_bind_int64(stmt.get(), at, *n);
            else if (const auto* d = std::get_if<double>(&c))
                sqlite3_bind_double(stmt.get(), at, *d);
            else if (const auto* s = std::get_if<std::string>(&c)) {
                if (cols[i]->Kind() == TValueKind::Blob)
                    sqlite3_bind_blob64(stmt.get(), at, s->data(), s->size(), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_text64(stmt.get(), at, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else
                sqlite3_bind_null(stmt.get(), at);
        }
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            FailDb(db, "cannot load dataset '" + name + "'");
    }
}

// tail points just past the first statement. Blanks and at most one semicolon are accepted, so ";
// " passes while "; SELECT 2" and ";;" fail. A null tail also passes.
bool OnlyBlanksAndSemicolon(const char* tail) {
    bool semicolon = false;
    for (; tail && *tail; ++tail) {
        char c = *tail;
        if (c == ';' && !semicolon)
            semicolon = true;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// SQLite hands back integers for booleans and whole reals, and any kind for a computed column.
void SetFromSql(TField& f, TCell c) {
    // The caller skips null cells, and SQLite rows hold only integers, reals or text. So exactly
    // one of i, d and s is set here.
    const auto* i = std::get_if<int64_t>(&c);
    const auto* d = std::get_if<double>(&c);
    const auto* s = std::get_if<std::string>(&c);
    switch (f.Kind()) {
    // Any non-zero number is true. Text is handed to the field's own string conversion.
    case TValueKind::Boolean:
        if (s)
            f.SetAsString(*s);
        else
            f.SetCell(i ? *i != 0 : *d != 0);
        return;
    case TValueKind::Integer:
        if (i)
            f.SetAsLargeInt(*i);
        else if (d)
            f.SetAsFloat(*d);
        else
            f.SetAsString(*s);
        return;
    case TValueKind::Text:
    case TValueKind::Blob:
        if (s)
            f.SetCell(std::move(c));
        else
            f.SetCell(i ? std::to_string(*i) : FloatText(*d));
        return;
    // The remaining kinds are the REAL-affinity ones (float and the date and time kinds), stored
    // as double.
    default:
        if (i)
            f.SetCell(static_cast<double>(*i));
        else if (d)
            f.SetCell(*d);
        else
            f.SetAsString(*s);
    }
}

} // namespace

TSQLMemQuery::TSQLMemQuery() = default;
TSQLMemQuery::~TSQLMemQuery() = default;

// Only the pointer is kept. It is read at Open, so the dataset must still exist then unless
// ClearDataSets was called. An empty name or a name already registered throws.
void TSQLMemQuery::AddDataSet(TClientDataSet& dataSet, std::string_view name) {
    if (name.empty())
        throw EDatabaseError("SQL: a dataset needs a name");
    for (const TEntry& e : dataSets_)
        if (SameName(e.name, name))
            throw EDatabaseError("SQL: the name '" + std::string(name) + "' is registered twice");
    dataSets_.push_back({&dataSet, std::string(name)});
}

void TSQLMemQuery::ClearDataSets() {
    dataSets_.clear();
}

void TSQLMemQuery::Close() {
    result_.Close();
}

void TSQLMemQuery::Open() {
    // The previous result is closed first, so a failure anywhere below leaves the query closed.
    // The database lives only for this call, and the result holds copied data.
    Close();
    sqlite3* rawDb = nullptr;
    if (sqlite3_open_v2(":memory:", &rawDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed before throwing.
        sqlite3_close(rawDb);
        Fail("cannot open the in-memory database");
    }
    TDb db(rawDb);
    for (const TEntry& e : dataSets_) {
        // One closed dataset aborts the whole open, even after earlier tables were loaded.
        if (!e.dataSet->Active())
            Fail("dataset '" + e.name + "' is not open");
        LoadTable(db.get(), *e.dataSet, e.name);
    }

    // The authorizer is installed only after loading, since it would deny the CREATE and INSERT
    // statements above.
    sqlite3_set_authorizer(db.get(), Authorize, nullptr);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql_.c_str(), static_cast<int>(sql_.size()), &raw, &tail) != SQLITE_OK)
        FailDb(db.get(), "cannot run \"" + sql_ + "\"");
    TStmt stmt(raw);
    // SQL that is empty or holds only a comment prepares without error but yields no statement.
    if (!stmt)
        Fail("no statement to run");
    if (!OnlyBlanksAndSemicolon(tail))
        Fail("only one statement is allowed");
    // Statements that could write, and statements that produce no result columns, are refused even
    // if the authorizer let them through.
    if (!sqlite3_stmt_readonly(stmt.get()) || sqlite3_column_count(stmt.get()) == 0)
        Fail("only a SELECT statement is allowed");

    // Rows first: a computed column takes its type from its values.
    int cols = sqlite3_column_count(stmt.get());
    std::vector<std::vector<TCell>> rows;
    // seenType keeps each column's first non-null storage class. maxText keeps its longest text or
    // blob in bytes, starting at 1 so a string field never gets width 0.
    std::vector<int> seenType(static_cast<size_t>(cols), SQLITE_NULL);
    std::vector<int> maxText(static_cast<size_t>(cols), 1);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::vector<TCell> row(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i) {
            size_t k = static_cast<size_t>(i);
            int t = sqlite3_column_type(stmt.get(), i);
            if (t != SQLITE_NULL && seenType[k] == SQLITE_NULL)
                seenType[k] = t;
            switch (t) {
            case SQLITE_INTEGER:
                row[k] = static_cast<int64_t>(sqlite3_column_int64(stmt.get(), i));
                break;
            case SQLITE_FLOAT:
                row[k] = sqlite3_column_double(stmt.get(), i);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* p = t == SQLITE_TEXT
                                    ? static_cast<const void*>(sqlite3_column_text(stmt.get(), i))
                                    : sqlite3_column_blob(stmt.get(), i);
                int n = sqlite3_column_bytes(stmt.get(), i);
                row[k] = std::string(static_cast<const char*>(p), static_cast<size_t>(n));
                maxText[k] = std::max(maxText[k], n);
                break;
            }
            default:
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    // Anything but SQLITE_DONE means stepping stopped on an error, such as a denied function or an
    // arithmetic fault at run time.
    if (rc != SQLITE_DONE)
        FailDb(db.get(), "cannot run \"" + sql_ + "\"");

    TClientDataSet& r = result_;
    r.FieldDefs().Clear();
    // The index and filter are reset so that settings from an earlier result do not sort or hide
    // the new rows.
    r.SetIndexFieldNames("");
    r.SetFiltered(false);
    std::map<std::string, int> used;
    for (int i = 0; i < cols; ++i) {
        size_t k = static_cast<size_t>(i);
        std::string name = sqlite3_column_name(stmt.get(), i);
        std::string unique = name;
        // Repeated names get a suffix. Two columns named id become id and id_1, and if id_1 is
        // already taken the next try is id_2.
        for (int n = 1; r.FieldDefs().IndexOf(unique) >= 0; ++n)
            unique = name + "_" + std::to_string(n);
        TFieldType type = TFieldType::ftString;
        int size = maxText[k];
        // A plain column reference keeps its source field's type and size. A computed column falls
        // back to the first value seen. For example, NULL, then 5, then 2.5 gives ftLargeint, and
        // 2.5 is then stored through SetAsFloat.
        if (!ParseDeclaredType(sqlite3_column_decltype(stmt.get(), i), type, size)) {
            size = 0;
            switch (seenType[k]) {
            case SQLITE_INTEGER:
                type = TFieldType::ftLargeint;
                break;
            case SQLITE_FLOAT:
                type = TFieldType::ftFloat;
                break;
            case SQLITE_BLOB:
                type = TFieldType::ftBlob;
                break;
            // An all-null column lands here too and becomes a string field of width 1.
            default:
                type = TFieldType::ftString;
                size = maxText[k];
            }
        }
        r.FieldDefs().Add(unique, type, size);
    }
    r.CreateDataSet();
    // Change logging is off while the rows are appended and is switched back on after the last
    // Post.
    r.SetLogChanges(false);
    r.DisableControls();
    try {
        for (auto& row : rows) {
            r.Append();
            for (int i = 0; i < cols; ++i) {
                TField* f = r.Fields(i);
                TCell& c = row[static_cast<size_t>(i)];
                // Null cells are left unset, so those fields stay null in the appended record.
                if (CellIsNull(c))
                    continue;
                SetFromSql(*f, std::move(c));
            }
            r.Post();
        }
    } catch (...) {
        r.EnableControls();
        r.Close();
        throw;
    }
    r.SetLogChanges(true);
    r.First();
    r.EnableControls();
}
