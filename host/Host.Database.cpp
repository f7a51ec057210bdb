#include "host/Host.Database.h"

#include "host/Host.Schema.h"

#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

// How long a statement waits for another program's lock on the company file before it gives up.
constexpr int kBusyTimeoutMs = 5000;

// Conditions bring dates as US-English texts ('05 Jan 2019'); stored dates are "yyyy-mm-dd". A
// quoted literal that is such a date is rewritten in the stored form so that comparisons and
// BETWEEN work on dates. Nothing else in the text changes.
std::string NormaliseDateLiterals(const std::string& sql) {
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] != '\'') {
            out += sql[i++];
            continue;
        }
        size_t j = i + 1;
        std::string content;
        while (j < sql.size()) {
            if (sql[j] == '\'') {
                if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                    content += '\'';
                    j += 2;
                    continue;
                }
                break;
            }
            content += sql[j++];
        }
        if (j >= sql.size()) { // unterminated: leave it for SQLite to refuse
            out.append(sql, i, std::string::npos);
            break;
        }
        std::optional<int> ymd;
        if (content.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
            std::string::npos)
            ymd = ParseDateText(content);
        if (ymd)
            out += "'" + IsoDate(*ymd) + "'";
        else
            out.append(sql, i, j - i + 1);
        i = j + 1;
    }
    return out;
}

// Only reading is allowed while a caller's statement is prepared.
int ReadOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*) {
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

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, std::weak_ptr<TCompanyDatabase>>& Registry() {
    static std::map<std::string, std::weak_ptr<TCompanyDatabase>> registry;
    return registry;
}

std::string CanonicalPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

TPacketField FieldOfDeclType(const std::string& name, const char* decl) {
    TPacketField f;
    f.name = name;
    std::string d = UpperCase(decl ? decl : "");
    if (d.rfind("VARCHAR(", 0) == 0) {
        f.fieldType = "string";
        f.width = std::atoi(d.c_str() + 8);
    } else if (d == "INTEGER") {
        f.fieldType = "i4";
    } else if (d.rfind("MONEY", 0) == 0) {
        f.fieldType = "r8";
        f.subType = "Money";
    } else if (d == "FLOAT") {
        f.fieldType = "r8";
    } else if (d.rfind("DATETEXT", 0) == 0) {
        f.fieldType = "date";
    }
    return f;
}

std::string FloatText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

void TStatementRelease::operator()(sqlite3_stmt* stmt) const {
    if (!inUse) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    std::lock_guard guard(*lock);
    *inUse = false;
}

void TStatement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void TStatement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_.get(), index, value);
}
void TStatement::Bind(int index, double value) {
    sqlite3_bind_double(stmt_.get(), index, value);
}
void TStatement::BindNull(int index) {
    sqlite3_bind_null(stmt_.get(), index);
}

bool TStatement::Step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Exception(Format("Database error: %s", sqlite3_errmsg(sqlite3_db_handle(stmt_.get()))));
}

void TStatement::Reset() {
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
}

std::optional<std::string> TStatement::Text(int column) const {
    if (sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL)
        return std::nullopt;
    const unsigned char* t = sqlite3_column_text(stmt_.get(), column);
    return std::string(reinterpret_cast<const char*>(t),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

int64_t TStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}

std::string TCompanyDatabase::OpenedFile() const {
    const char* file = sqlite3_db_filename(db_, "main");
    return file && *file ? std::string(file) : path_;
}

sqlite3* TCompanyDatabase::OpenHandle(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw Exception(Format("Could not open company database %s: %s", path, msg));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

namespace {

// Only a missing file is "not found"; anything else standing at the path is named.
void RequireRegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found)
        throw Exception(Format("Could not open company database %s: %s", path, ec.message()));
    const char* what = nullptr;
    switch (status.type()) {
    case fs::file_type::regular:
        return;
    case fs::file_type::not_found:
        throw Exception(Format("Company database not found: %s", path));
    case fs::file_type::directory:
        what = "a folder";
        break;
    case fs::file_type::character:
    case fs::file_type::block:
        what = "a device";
        break;
    case fs::file_type::fifo:
        what = "a named pipe";
        break;
    case fs::file_type::socket:
        what = "a socket";
        break;
    default:
        throw Exception(Format("Company database %s is not a regular file", path));
    }
    throw Exception(Format("Company database %s is %s, not a regular file", path, what));
}

// The company's journal files are made beside the file SQLite opened (opened: every link resolved),
// at its first read in WAL mode or its first write: a folder that takes no new file is named as the
// cause.
void RefuseFolderTakingNoFile(const std::string& path, const std::string& opened) {
    const std::string::size_type slash = opened.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : opened.substr(0, slash);
    // With the rights SQLite opens files with, and for root as well a file system mounted read-only.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0)
        return;
    const std::string cause = std::strerror(errno);
    std::error_code ec;
    if (opened != std::filesystem::absolute(path, ec).lexically_normal().string())
        throw Exception(Format("Could not open company database %s: it leads to %s, whose folder %s takes no "
                               "new file (%s), and the company's journal files are kept beside it.",
                               path, opened, folder, cause));
    throw Exception(Format("Could not open company database %s: its folder %s takes no new file (%s), and "
                           "the company's journal files are kept beside it.",
                           path, folder, cause));
}

bool InWalMode(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        wal = sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal", 4) == 0;
    sqlite3_finalize(stmt);
    return wal;
}

} // namespace

std::shared_ptr<TCompanyDatabase> TCompanyDatabase::Open(const std::string& path) {
    std::string key = CanonicalPath(path);
    std::lock_guard guard(RegistryLock());
    if (auto existing = Registry()[key].lock())
        return existing;
    RequireRegularFile(path);
    sqlite3* handle = OpenHandle(path, SQLITE_OPEN_READWRITE);
    auto db = std::make_shared<TCompanyDatabase>(TKey(), path, handle);
    // A file that is not a company (or not a database at all) is refused before any use.
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(handle, "SELECT CompanyName FROM SY_PROFILE", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
        // Only a file that holds no company is called so; one that another program holds locked
        // (the busy timeout has run out by now) or cannot be read says what is wrong with it.
        const std::string why = sqlite3_errmsg(handle);
        switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_ERROR:
            throw Exception(Format("Not a company database: %s (%s)", path, why));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw Exception(Format("Company database %s is locked: another program is using it. Try again "
                                   "when that program has finished with it.",
                                   path));
        case SQLITE_CORRUPT: // damaged, wherever it lies
            throw Exception(Format("Could not open company database %s: %s", path, why));
        default:
            // Unable to open, read-only, an I/O error: whichever SQLite answers when it may not make
            // the journal files, the folder is the cause where it takes no file.
            RefuseFolderTakingNoFile(path, db->OpenedFile());
            throw Exception(Format("Could not open company database %s: %s", path, why));
        }
    }
    // Readers of the company are never locked out by the host's writes, and a commit is no sync of
    // its own: a power loss may undo the last commits, never the file's soundness. A file whose
    // mode cannot change now (another program holds it) keeps the one it has.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (!InWalMode(handle))
        RefuseFolderTakingNoFile(path, db->OpenedFile()); // its marks could not be saved
    else
        db->NoteLog();
    sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    db->Upgrade();
    Registry()[key] = db;
    return db;
}

std::shared_ptr<TCompanyDatabase> TCompanyDatabase::CreateNew(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw Exception(Format("Company database already exists: %s", path));
    sqlite3* handle = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return std::make_shared<TCompanyDatabase>(TKey(), path, handle);
}

int TCompanyDatabase::Version() {
    TStatement stmt = Prepare("PRAGMA user_version");
    return stmt.Step() ? static_cast<int>(stmt.Int(0)) : 0;
}

int64_t TCompanyDatabase::MaxKey(const TTableDef& table) {
    TStatement stmt = Prepare("SELECT COALESCE(MAX(DocKey), 0) FROM " + QuoteIdent(table.name));
    return stmt.Step() ? stmt.Int(0) : 0;
}

void TCompanyDatabase::Upgrade() {
    if (Version() >= CompanyVersion)
        return;
    // Made before posted documents shared their ledger's keys: each table counted from 1, so the
    // ledger's object opened its own document under a posted one's key. The posted documents move
    // past the ledger's keys; their numbers, lines and marks stay.
    try {
        Exec("BEGIN IMMEDIATE");
        const TCompanySchema& schema = TCompanySchema::Instance();
        for (const TTableDef& ledger : schema.Tables()) {
            const std::vector<const TTableDef*> postedTables = schema.PostedTo(ledger.name);
            if (postedTables.empty())
                continue;
            int64_t top = MaxKey(ledger);
            for (const TTableDef* posted : postedTables) {
                TStatement lowest = Prepare("SELECT MIN(DocKey) FROM " + QuoteIdent(posted->name));
                if (lowest.Step() && lowest.Text(0) && lowest.Int(0) <= top) {
                    const std::string shift = std::to_string(top - lowest.Int(0) + 1);
                    // Through the negatives, so no key meets one not yet moved.
                    Exec("UPDATE " + QuoteIdent(posted->name) + " SET DocKey = -DocKey");
                    Exec("UPDATE " + QuoteIdent(posted->name) + " SET DocKey = " + shift + " - DocKey");
                    Exec("UPDATE " + QuoteIdent(posted->detailTable) + " SET DocKey = DocKey + " + shift);
                }
                top = std::max(top, MaxKey(*posted));
            }
        }
        Exec("PRAGMA user_version = " + std::to_string(CompanyVersion));
        Commit();
    } catch (const Exception& e) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw Exception(Format("Could not bring company database %s up to date: %s", path_, e.Message()));
    }
}

TCompanyDatabase::~TCompanyDatabase() {
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.stmt);
    // The files at the log's names are another program's now, maybe with changes not yet in the
    // company file: the last close here must not remove them as its own.
    if (!LogIsOwn()) {
        int keep = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    if (logWatch_ >= 0)
        ::close(logWatch_);
    sqlite3_close_v2(db_);
}

void TCompanyDatabase::Fail(const std::string& what) const {
    throw Exception(Format("%s: %s", what, sqlite3_errmsg(db_)));
}

void TCompanyDatabase::NoteLog() {
    // The log opens at the first read in WAL mode, not at the change of mode.
    Version();
    // The names SQLite gives them, beside the file a link leads to.
    const char* file = sqlite3_db_filename(db_, "main");
    if (!file || !*file)
        return;
    log_.clear();
    for (const std::string& name : {std::string(sqlite3_filename_wal(file)), std::string(file) + "-shm"}) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            log_.clear();
            return;
        }
        log_.push_back({name, st.st_dev, st.st_ino});
    }
    // A watch takes no descriptor of the file, so it ends no lock. Removing a file or putting
    // another in its place changes the link count of the one watched, which the watch tells at once.
    logWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const TFileId& f : log_)
        if (logWatch_ >= 0 && ::inotify_add_watch(logWatch_, f.name.c_str(), IN_ATTRIB | IN_MOVE_SELF) < 0) {
            ::close(logWatch_);
            logWatch_ = -1;
        }
}

bool TCompanyDatabase::LogIsOwn() {
    if (log_.empty())
        return true;
    if (logLost_)
        return false;
    if (logWatch_ >= 0) {
        // Nothing told since the last look: the files stand as they were.
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(logWatch_, events, sizeof events);
        if (got < 0 && errno == EAGAIN)
            return true;
    }
    // A close of any other descriptor of the company in this process ends its locks, and the next
    // program to close the company then takes the log away while this connection still writes to
    // it. A stat, never an open, for the same reason.
    for (const TFileId& f : log_) {
        struct stat st {};
        if (::stat(f.name.c_str(), &st) != 0 || st.st_dev != f.device || st.st_ino != f.inode) {
            logLost_ = true;
            return false;
        }
    }
    return true;
}

void TCompanyDatabase::RequireOwnLog() {
    if (!LogIsOwn())
        throw Exception(Format("Could not save to company database %s: another program took the company's "
                               "log away while this program had the company open. Nothing more is saved; "
                               "open the company again.",
                               path_));
}

void TCompanyDatabase::Commit() {
    RequireOwnLog();
    PrepareCached("COMMIT").Step();
}

void TCompanyDatabase::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw Exception(Format("Database error: %s", msg));
    }
}

TStatement TCompanyDatabase::Prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fail("Invalid SQL");
    return TStatement(stmt);
}

TStatement TCompanyDatabase::PrepareCached(const std::string& sql) {
    {
        std::lock_guard guard(cacheLock_);
        auto it = cache_.find(sql);
        if (it != cache_.end() && !it->second.inUse) {
            it->second.inUse = true;
            return TStatement(it->second.stmt, &it->second.inUse, &cacheLock_);
        }
        if (it == cache_.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                   &stmt, nullptr) != SQLITE_OK)
                Fail("Invalid SQL");
            TCached& cached = cache_[sql];
            cached.stmt = stmt;
            cached.inUse = true;
            return TStatement(stmt, &cached.inUse, &cacheLock_);
        }
    }
    // Still in use further up: a statement of its own.
    return Prepare(sql);
}

TCompanyDatabase::TWriteMark TCompanyDatabase::WriteMark() {
    TStatement stmt = PrepareCached("PRAGMA data_version");
    TWriteMark mark;
    if (stmt.Step())
        mark.Others = stmt.Int(0);
    mark.Own = sqlite3_total_changes64(db_);
    return mark;
}

TStatement TCompanyDatabase::PrepareReadOnly(const std::string& callerSql) {
    const std::string sql = NormaliseDateLiterals(callerSql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(db_, ReadOnlyAuthorizer, nullptr);
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    TStatement stmt(raw);
    if (rc == SQLITE_AUTH)
        throw Exception("Only reading statements are allowed");
    if (rc != SQLITE_OK)
        Fail("Invalid SQL");
    if (!raw)
        throw Exception("Empty SQL statement");
    // Anything after the first statement but blanks and semicolons is a second statement.
    for (const char* p = tail; p && *p; ++p)
        if (!std::strchr(" \t\r\n;", *p))
            throw Exception("Only a single SQL statement is allowed");
    if (!sqlite3_stmt_readonly(raw) || sqlite3_column_count(raw) == 0)
        throw Exception("Only reading statements are allowed");
    return stmt;
}

TPacketTable TCompanyDatabase::Query(TStatement& stmt) {
    sqlite3_stmt* s = stmt.get();
    const int count = sqlite3_column_count(s);
    TPacketTable table;
    std::vector<bool> inferred(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = sqlite3_column_name(s, i);
        if (const char* origin = sqlite3_column_origin_name(s, i); origin && SameText(origin, name))
            name = origin;
        // A packet needs distinct field names; a join may give two alike ("DocKey", "DocKey_1").
        auto taken = [&](const std::string& n) {
            for (const TPacketField& f : table.fields)
                if (SameText(f.name, n))
                    return true;
            return false;
        };
        if (name.empty())
            name = "COLUMN" + std::to_string(i + 1);
        if (taken(name)) {
            int k = 1;
            while (taken(name + "_" + std::to_string(k)))
                ++k;
            name += "_" + std::to_string(k);
        }
        table.fields.push_back(FieldOfDeclType(name, sqlite3_column_decltype(s, i)));
        inferred[static_cast<size_t>(i)] = table.fields.back().fieldType.empty();
    }
    std::vector<int> seenTypes(static_cast<size_t>(count), SQLITE_NULL);
    while (stmt.Step()) {
        TPacketTable::TRow row;
        row.values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const TPacketField& f = table.fields[static_cast<size_t>(i)];
            int type = sqlite3_column_type(s, i);
            if (type == SQLITE_NULL) {
                row.values.emplace_back();
                continue;
            }
            if (inferred[static_cast<size_t>(i)] && seenTypes[static_cast<size_t>(i)] != SQLITE_TEXT)
                seenTypes[static_cast<size_t>(i)] = seenTypes[static_cast<size_t>(i)] == SQLITE_NULL ||
                                                            seenTypes[static_cast<size_t>(i)] == type
                                                        ? type
                                                        : SQLITE_TEXT;
            std::string text;
            if (f.fieldType == "r8" || (f.fieldType.empty() && type == SQLITE_FLOAT))
                text = type == SQLITE_TEXT ? *stmt.Text(i) : FloatText(sqlite3_column_double(s, i));
            else
                text = *stmt.Text(i);
            if (f.fieldType == "date") {
                if (std::optional<int> ymd = ParseDateText(text))
                    text = PacketDate(*ymd);
            }
            row.values.emplace_back(std::move(text));
        }
        table.rows.push_back(std::move(row));
    }
    // Computed columns take the kind of their values.
    for (int i = 0; i < count; ++i) {
        TPacketField& f = table.fields[static_cast<size_t>(i)];
        if (!inferred[static_cast<size_t>(i)])
            continue;
        switch (seenTypes[static_cast<size_t>(i)]) {
        case SQLITE_INTEGER:
            f.fieldType = "i8";
            break;
        case SQLITE_FLOAT:
            f.fieldType = "r8";
            break;
        default: {
            f.fieldType = "string";
            size_t width = 1;
            for (const auto& r : table.rows)
                if (r.values[static_cast<size_t>(i)])
                    width = std::max(width, r.values[static_cast<size_t>(i)]->size());
            f.width = static_cast<int>(width);
        }
        }
    }
    return table;
}
