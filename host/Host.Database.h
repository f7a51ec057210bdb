#pragma once
// The company database: one SQLite connection per file, shared by every host object of the
// process so that what one client writes the next one reads.

#include "host/Host.Packet.h"
#include "platform/rtl/Scope.h"

#include <sqlite3.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TTableDef;

// Finalises a statement, or, for its connection's cached one (inUse is its flag there, under
// lock), resets it and hands it back.
struct TStatementRelease {
    bool* inUse = nullptr;
    std::mutex* lock = nullptr;
    void operator()(sqlite3_stmt* stmt) const;
};

// A prepared statement, released when it goes.
class TStatement {
public:
    TStatement() = default;
    explicit TStatement(sqlite3_stmt* stmt, bool* inUse = nullptr, std::mutex* lock = nullptr)
        : stmt_(stmt, TStatementRelease{inUse, lock}) {}
    sqlite3_stmt* get() const { return stmt_.get(); }

    void Bind(int index, std::string_view text);
    void Bind(int index, int64_t value);
    void Bind(int index, double value);
    void BindNull(int index);
    // True while there is a row; raises on an error.
    bool Step();
    void Reset();
    std::optional<std::string> Text(int column) const;
    int64_t Int(int column) const;

private:
    std::unique_ptr<sqlite3_stmt, TStatementRelease> stmt_;
};

class TCompanyDatabase {
public:
    // The shared connection of a company file; raises when the file is missing or not a company.
    static std::shared_ptr<TCompanyDatabase> Open(const std::string& path);
    // A new company file (the caller fills it); raises when the file exists.
    static std::shared_ptr<TCompanyDatabase> CreateNew(const std::string& path);

    ~TCompanyDatabase();
    TCompanyDatabase(const TCompanyDatabase&) = delete;
    TCompanyDatabase& operator=(const TCompanyDatabase&) = delete;

    const std::string& Path() const { return path_; }
    // The file as SQLite keeps it open, every link and ".." resolved: its journal files lie beside
    // this name, which need not be beside Path().
    std::string OpenedFile() const;
    sqlite3* Handle() const { return db_; }

    void Exec(const std::string& sql);
    // Commits the caller's write transaction, unless the company's log is no longer the one this
    // connection writes: then it raises and the caller rolls back.
    void Commit();
    // Statements the host builds itself from schema names and bound values.
    TStatement Prepare(const std::string& sql);
    // The same for the statements every record runs, prepared once per connection: preparing
    // costs more than running them.
    TStatement PrepareCached(const std::string& sql);
    // A statement whose text comes from a caller: one statement, read-only, reading tables only
    // (no ATTACH, PRAGMA, transactions or writes). Raises with a clear message otherwise.
    TStatement PrepareReadOnly(const std::string& sql);

    // What has been written to the file so far, by other connections and by this one: while it
    // stays the same, nothing was changed.
    struct TWriteMark {
        int64_t Others = -1, Own = -1;
        bool operator==(const TWriteMark&) const = default;
    };
    TWriteMark WriteMark();

    // Runs a statement and gives its rows as a packet table; field names keep the schema's
    // spelling where a column is taken as it is, else the name the statement gives.
    TPacketTable Query(TStatement& stmt);

    struct TKey {
        explicit TKey() = default;
    };
    TCompanyDatabase(TKey, std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

private:
    static sqlite3* OpenHandle(const std::string& path, int flags);
    int Version();
    int64_t MaxKey(const TTableDef& table);
    // Brings a file made by an earlier version to the current layout, in one transaction.
    void Upgrade();
    [[noreturn]] void Fail(const std::string& what) const;
    // Notes which files the log and its index are, once the connection has them open in WAL mode,
    // and watches their names.
    void NoteLog();
    // False once another program took the log away: one of its files gone from its name, or
    // another file there. Always true outside WAL mode.
    bool LogIsOwn();
    void RequireOwnLog();

    std::string path_;
    sqlite3* db_ = nullptr;
    struct TFileId {
        std::string name;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<TFileId> log_; // empty outside WAL mode
    // Tells of a change to the log's files (a link count, a move), so that a commit looks at their
    // names only after one; -1 where no watch could be had, and every commit looks.
    int logWatch_ = -1;
    bool logLost_ = false;
    struct TCached {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    std::mutex cacheLock_;
    std::map<std::string, TCached> cache_; // nodes stay put, so a statement keeps its flag's address
};
