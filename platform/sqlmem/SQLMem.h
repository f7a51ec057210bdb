#pragma once
// SQL over in-memory datasets: the registered datasets become tables of a private in-memory SQLite
// database, and one SELECT over them gives a dataset of its own.

#include "platform/data/DBClient.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSQLMemQuery {
public:
    TSQLMemQuery();
    ~TSQLMemQuery();
    TSQLMemQuery(const TSQLMemQuery&) = delete;
    TSQLMemQuery& operator=(const TSQLMemQuery&) = delete;

    // The dataset is read when the query opens; names are compared without regard to case.
    void AddDataSet(TClientDataSet& dataSet, std::string_view name);
    void ClearDataSets();

    const std::string& SQL() const { return sql_; }
    void SetSQL(std::string sql) { sql_ = std::move(sql); }

    // Runs the statement. Anything but one SELECT over the registered datasets is refused with
    // EDatabaseError, as is an SQL error, and the query stays closed.
    void Open();
    void Close();
    bool Active() const { return result_.Active(); }
    // The result: the selected columns with their names and, for plain column references, the
    // type and width of the source field.
    TClientDataSet& DataSet() { return result_; }

private:
    struct TEntry {
        TClientDataSet* dataSet;
        std::string name;
    };
    std::vector<TEntry> dataSets_;
    std::string sql_;
    TClientDataSet result_;
};
