/*
 * Fixes the exact SQL text TSQL2003GrammarEngine produces for each kind of clause. The tests build
 * small trees with shorthand helpers and compare the GetSQL output, rendering each tree twice to
 * show that rendering leaves it unchanged. Test value classes stand for integers, literals and
 * NULL: each implements IVisitable and calls the matching IValueVisitor method. A derived grammar
 * overrides the WHERE, FROM and select-list output to show that statements render their parts
 * through the grammar's virtual methods. Other tests expect EIntfCastError for a part of the wrong
 * kind and ESQLClauseError naming a required part that is missing when the tree is rendered.
 */
#include "framework/SQL.Grammar.h"

#include "framework/VTF.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Integer values have no class of their own in the framework; this one supplies its text.
class TTestInteger : public TInterfacedObject, public IVisitable, public IValueInteger {
    QX_CLASS(TTestInteger, TInterfacedObject, IVisitable, IValueInteger, IValueText, IValue)
public:
    explicit TTestInteger(int value) : value_(value) {}
    // Calls VisitInteger only when the visitor answers IValueVisitor, and does nothing for any
    // other visitor.
    void Accept(const IInterfacePtr& visitor) override {
        if (auto v = QueryAs<IValueVisitor>(visitor))
            v->VisitInteger(this);
    }
    // Decimal text of the value, which the grammar writes without quotes, as in Qty>=5.
    std::string GetText() override { return std::to_string(value_); }
    IPtr<IMetadata> GetMetadata() override { return nullptr; }
    int32_t GetHashCode() override { return value_; }
    bool Equals(const IInterfacePtr&) override { return false; }

private:
    int value_;
};

// A value written as it is (a column name, an expression) rather than quoted.
class TTestLiteral : public TInterfacedObject, public IVisitable, public IValueLiteral {
    QX_CLASS(TTestLiteral, TInterfacedObject, IVisitable, IValueLiteral, IValueText, IValue)
public:
    explicit TTestLiteral(std::string text) : text_(std::move(text)) {}
    void Accept(const IInterfacePtr& visitor) override {
        if (auto v = QueryAs<IValueVisitor>(visitor))
            v->VisitLiteral(this);
    }
    std::string GetText() override { return text_; }
    IPtr<IMetadata> GetMetadata() override { return nullptr; }
    int32_t GetHashCode() override { return 0; }
    bool Equals(const IInterfacePtr&) override { return false; }

private:
    std::string text_;
};

class TTestNull : public TInterfacedObject, public IVisitable, public IValue {
    QX_CLASS(TTestNull, TInterfacedObject, IVisitable, IValue)
public:
    void Accept(const IInterfacePtr& visitor) override {
        // Routes to VisitNull, which the grammar writes as NULL, for example "Code=NULL" and
        // "VALUES (NULL, False)".
        if (auto v = QueryAs<IValueVisitor>(visitor))
            v->VisitNull();
    }
    IPtr<IMetadata> GetMetadata() override { return nullptr; }
    int32_t GetHashCode() override { return 0; }
    bool Equals(const IInterfacePtr&) override { return false; }
};

// Tree-building shorthands.
ISQLClausePtr T(const std::string& text) {
    return MakeAs<ISQLClause, TTextClause>(text);
}
// String value, written quoted with any embedded quote doubled: O'Brien becomes 'O''Brien'.
IInterfacePtr Str(const std::string& text) {
    return TValueString::New(text);
}
IInterfacePtr Int(int value) {
    return MakeAs<IValue, TTestInteger>(value);
}
// Boolean value, rendered as True or False.
IInterfacePtr Flag(bool value) {
    return MakeAs<IValue, TValueBoolean>(value);
}
IInterfacePtr Null() {
    return MakeAs<IValue, TTestNull>();
}
// Set quantifier such as DISTINCT or ALL. An empty text adds nothing, so the Aggregate helper can
// always pass one.
ISetQuantifierPtr Q(const std::string& text) {
    return MakeAs<ISetQuantifier, TSetQuantifier>(text);
}

ISQLClausePtr Cmp(const std::string& left, TComparisonKind kind, IInterfacePtr right) {
    return MakeAs<ISQLClause, TComparisonPredicate>(left, kind, std::move(right));
}
ISQLClausePtr Eq(const std::string& left, IInterfacePtr right) {
    return Cmp(left, TComparisonKind::Equals, std::move(right));
}
// AND lists put each item on a new line, while OR lists stay on one line. A list with one item is
// still wrapped in parentheses, and an empty list renders as empty text.
ISQLClausePtr List(TClauseListKind kind, std::vector<ISQLClausePtr> items) {
    return MakeAs<ISQLClause, TClauseList>(kind, std::move(items));
}
IWhereClausePtr Where(ISQLClausePtr condition) {
    return MakeAs<IWhereClause, TWhereClause>(std::move(condition));
}
IFromClausePtr From(const std::string& table) {
    return MakeAs<IFromClause, TFromClause>(T(table));
}

// Each name becomes a TNamedItem with no alias. With all set, a star comes first, as in "*, Code".
ISelectListPtr Columns(std::vector<std::string> names, bool all = false) {
    auto list = MakeAs<ISelectList, TSelectList>(all);
    for (const auto& name : names)
        list->AddColumn(MakeAs<ISQLClause, TNamedItem>(name), "");
    return list;
}

ISQLClausePtr Select(ISelectListPtr list, ITableExpressionPtr table, ISetQuantifierPtr quantifier = nullptr) {
    return MakeAs<ISQLClause, TSelectStatement>(std::move(list), std::move(table), std::move(quantifier));
}
ITableExpressionPtr Table(IFromClausePtr from, IWhereClausePtr where = nullptr) {
    return MakeAs<ITableExpression, TTableExpression>(std::move(from), std::move(where));
}

// The join condition is passed as text, and the grammar trims it inside ON (...): "
// Item.Code=Stock.Code " becomes "ON (Item.Code=Stock.Code)".
ISQLClausePtr Join(TJoinKind kind, IInterfacePtr left, IInterfacePtr right, const std::string& on) {
    return MakeAs<ISQLClause, TJoinedTable>(kind, std::move(left), std::move(right), T(on));
}

// The argument is always a text clause. An empty argument without a quantifier makes the whole
// aggregate empty, while "Count(DISTINCT)" shows that an empty argument with a quantifier is still
// written.
ISQLClausePtr Aggregate(TAggregateKind kind, const std::string& argument,
                        const std::string& quantifier = "") {
    return MakeAs<ISQLClause, TAggregateFunction>(kind, T(argument), Q(quantifier));
}

// Each pair is a value and whether to quote it. A subquery that renders non-empty replaces the
// listed values, while one that renders empty leaves them in place, so "Code IN ('A')" still
// appears.
ISQLClausePtr In(const std::string& expression, std::vector<std::pair<Variant, bool>> items,
                 bool negated = false, ISQLClausePtr subquery = nullptr) {
    auto values = MakeAs<IINPredicateValue, TINPredicateValue>();
    for (auto& [value, quoted] : items)
        values->AddValue(value, quoted);
    values->SetSubquery(subquery);
    return MakeAs<ISQLClause, TINPredicate>(expression, values, negated);
}

// The table is always Item. A subquery replaces the VALUES part and keeps only the column names,
// so the Str("unused") value never appears.
ISQLClausePtr Insert(std::vector<std::pair<std::string, IInterfacePtr>> values,
                     ISQLClausePtr subquery = nullptr) {
    auto insert = MakeAs<IInsertStatement, TInsertStatement>("Item", std::move(subquery));
    for (auto& [column, value] : values)
        insert->AddValue(column, value);
    return insert;
}

// Assignments are written as column=value and joined with " , ". A null where clause, or no
// assignments at all, drops that part.
ISQLClausePtr Update(std::vector<std::pair<std::string, IInterfacePtr>> assignments, ISQLClausePtr where) {
    auto update = MakeAs<IUpdateStatement, TUpdateStatement>("Item", std::move(where));
    for (auto& [column, value] : assignments)
        update->AddAssignment(column, value);
    return update;
}

// Made as the class so that its column and key builders can be called on it, then handed out
// through ICreateTable. A false third argument gives NOT NULL, and the fourth gives DEFAULT 0. Key
// columns are listed in PRIMARY KEY.
ISQLClausePtr ItemTable(bool withColumns) {
    auto create = MakeAs<TCreateTable, TCreateTable>("Item");
    if (withColumns) {
        create->AddColumn("Code", MakeAs<ISQLClause, TCharType>(20, true), false);
        create->AddColumn("Qty", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Integer), true, "0");
        create->AddKeyColumn("Code");
    }
    return IPtr<ICreateTable>(create.get());
}

// Each tuple is key, descending and null-ordering text. An empty text passes no null ordering, so
// nothing follows the key.
ISQLClausePtr Ordered(std::vector<std::tuple<std::string, bool, std::string>> keys) {
    auto order = MakeAs<TOrderByClause, TOrderByClause>();
    for (auto& [key, descending, nulls] : keys)
        order->AddKey(key, descending, nulls.empty() ? nullptr : MakeAs<INullOrdering, TNullOrdering>(nulls));
    return IPtr<IOrderByClause>(order.get());
}

// Renders as "SELECT   Code \r\nFROM Stock" and is used wherever a case needs a subquery.
ISQLClausePtr SubSelect() {
    return Select(Columns({"Code"}), Table(From("Stock")));
}

struct Case {
    const char* name;
    ISQLClausePtr clause;
    std::string sql;
};

// Builds a fresh tree for each case every time it is called. a1 and b2 are shared by several
// trees, which is possible because rendering does not change a tree.
std::vector<Case> Cases() {
    using K = TComparisonKind;
    using L = TClauseListKind;
    const ISQLClausePtr a1 = T("a=1"), b2 = T("b=2");
    // Whitespace is part of each expected text. A select list of one column renders with a leading
    // space (" Code") while longer lists do not, so a one-column SELECT shows three spaces. Empty
    // parts render as empty text and remove the keyword around them, for example WHERE, HAVING,
    // NOT, GROUP BY and ORDER BY, whereas "SELECT   " and "Code IN ()" keep theirs.
    return {
        // Operators and comparisons.
        {"equals", MakeAs<ISQLClause, TComparisonOperator>(K::Equals), "="},
        {"greater", MakeAs<ISQLClause, TComparisonOperator>(K::GreaterThan), ">"},
        {"greater or equal", MakeAs<ISQLClause, TComparisonOperator>(K::GreaterOrEqual), ">="},
        {"less", MakeAs<ISQLClause, TComparisonOperator>(K::LessThan), "<"},
        {"less or equal", MakeAs<ISQLClause, TComparisonOperator>(K::LessOrEqual), "<="},
        {"not equal", MakeAs<ISQLClause, TComparisonOperator>(K::NotEqual), "<>"},
        {"text value", Eq("Code", Str("A")), "Code='A'"},
        {"quote doubled", Eq("Name", Str("O'Brien")), "Name='O''Brien'"},
        {"number", Cmp("Qty", K::GreaterOrEqual, Int(5)), "Qty>=5"},
        {"flag", Cmp("Done", K::NotEqual, Flag(true)), "Done<>True"},
        {"null", Eq("Code", Null()), "Code=NULL"},
        {"subquery", Eq("Code", SubSelect()), "Code=(SELECT   Code \r\nFROM Stock)"},
        {"right side neither value nor clause", Eq("Code", NewInterfaceList()), "Code="},
        // Conditions.
        {"AND of none", List(L::And, {}), ""},
        {"AND of one", List(L::And, {a1}), "(a=1)"},
        {"AND of two", List(L::And, {a1, b2}), "(a=1\r\nAND b=2)"},
        {"AND of three", List(L::And, {a1, b2, T("c=3")}), "(a=1\r\nAND b=2\r\nAND c=3)"},
        {"OR of none", List(L::Or, {}), ""},
        {"OR of one", List(L::Or, {a1}), "(a=1)"},
        {"OR of two", List(L::Or, {a1, b2}), "(a=1 OR b=2)"},
        {"OR inside AND", List(L::And, {a1, List(L::Or, {b2, T("c=3")})}), "(a=1\r\nAND (b=2 OR c=3))"},
        {"between", MakeAs<ISQLClause, TBetweenPredicate>("Amount", Int(1), Int(5)),
         "Amount BETWEEN 1 AND 5"},
        {"not between", MakeAs<ISQLClause, TBetweenPredicate>("Amount", Int(1), Int(5), true),
         "Amount NOT BETWEEN 1 AND 5"},
        {"between texts", MakeAs<ISQLClause, TBetweenPredicate>("Code", Str("A"), Str("M")),
         "Code BETWEEN 'A' AND 'M'"},
        {"nested", MakeAs<ISQLClause, TNestedClause>(List(L::Or, {a1, b2})), "(a=1 OR b=2)"},
        {"exists", MakeAs<ISQLClause, TExistsPredicate>(SubSelect()),
         "EXISTS (SELECT   Code \r\nFROM Stock)"},
        {"not", MakeAs<ISQLClause, TNotCondition>(T("  a=1 ")), "NOT (a=1)"},
        {"not of empty", MakeAs<ISQLClause, TNotCondition>(List(L::And, {})), ""},
        {"is null", MakeAs<ISQLClause, TNullPredicate>("Code"), "Code IS NULL"},
        {"is not null", MakeAs<ISQLClause, TNullPredicate>("Code", true), "Code IS NOT NULL"},
        {"is null of nothing", MakeAs<ISQLClause, TNullPredicate>(""), " IS NULL"},
        {"like", MakeAs<ISQLClause, TLikePredicate>(Str("Name"), "A%"), "'Name' LIKE 'A%'"},
        {"not like", MakeAs<ISQLClause, TLikePredicate>(Str("Name"), "it's%", true),
         "'Name' NOT LIKE 'it''s%'"},
        {"like of a column", MakeAs<ISQLClause, TLikePredicate>(MakeAs<IValue, TTestLiteral>("Name"), "A%"),
         "Name LIKE 'A%'"},
        {"comparison with an expression", Eq("DocDate", MakeAs<IValue, TTestLiteral>("CURRENT_DATE")),
         "DocDate=CURRENT_DATE"},
        {"in texts", In("Code", {{"A", true}, {"B", true}}), "Code IN ('A', 'B')"},
        {"not in numbers", In("Qty", {{1, false}, {2, false}}, true), "Qty NOT IN (1, 2)"},
        {"in nothing", In("Code", {}), "Code IN ()"},
        {"in quoted null", In("Code", {{"A", true}, {Variant::Null(), true}}), "Code IN ('A', '')"},
        {"in quoted quote", In("Name", {{"O'Brien", true}}), "Name IN ('O''Brien')"},
        {"in subquery", In("Code", {{"A", true}}, false, SubSelect()),
         "Code IN (SELECT   Code \r\nFROM Stock)"},
        {"in subquery that renders empty", In("Code", {{"A", true}}, false, List(L::And, {})),
         "Code IN ('A')"},
        {"in without values at all", MakeAs<ISQLClause, TINPredicate>("Code"), "Code IN ()"},
        // Names and texts.
        {"name list of one", MakeAs<ISQLClause, TNameList>(std::vector<std::string>{"a"}), " a"},
        {"name list of two", MakeAs<ISQLClause, TNameList>(std::vector<std::string>{"a", "b"}), " a, b"},
        {"name list of none", MakeAs<ISQLClause, TNameList>(), ""},
        {"named item", MakeAs<ISQLClause, TNamedItem>("Code"), "Code"},
        {"first text", T(" as  is "), " as  is "},
        {"second text", MakeAs<ISQLClause, TTextClause>("NULLS LAST", true), "NULLS LAST"},
        {"quantifier", Q("DISTINCT"), "DISTINCT"},
        // Data types.
        {"bigint", MakeAs<ISQLClause, TDataType>(TDataTypeKind::BigInt), "BIGINT"},
        {"blob", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Blob), "BLOB SUB_TYPE 0 SEGMENT SIZE 512"},
        {"boolean", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Boolean), "CHAR(1)"},
        {"date", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Date), "DATE"},
        {"integer", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Integer), "INTEGER"},
        {"timestamp", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Timestamp), "TIMESTAMP"},
        {"char", MakeAs<ISQLClause, TCharType>(3, false), "CHAR(3)"},
        {"varchar", MakeAs<ISQLClause, TCharType>(20, true), "VARCHAR(20)"},
        {"decimal", MakeAs<ISQLClause, TDecimalType>(18, 4), "DECIMAL(18, 4)"},
        // Aggregates.
        {"avg", Aggregate(TAggregateKind::Avg, "Amount"), "AVG(Amount)"},
        {"count", Aggregate(TAggregateKind::Count, "Code"), "Count(Code)"},
        {"count distinct", Aggregate(TAggregateKind::Count, "Code", "DISTINCT"), "Count(DISTINCT Code)"},
        {"count of nothing distinct", Aggregate(TAggregateKind::Count, "", "DISTINCT"), "Count(DISTINCT)"},
        {"count of nothing", Aggregate(TAggregateKind::Count, ""), ""},
        {"max", Aggregate(TAggregateKind::Max, "Qty"), "MAX(Qty)"},
        {"min", Aggregate(TAggregateKind::Min, "Qty"), "MIN(Qty)"},
        {"sum", Aggregate(TAggregateKind::Sum, "Amount", "ALL"), "SUM(ALL Amount)"},
        {"sum without argument", MakeAs<ISQLClause, TAggregateFunction>(TAggregateKind::Sum, nullptr), ""},
        // FROM and joins.
        {"from", From("Item"), "FROM Item"},
        {"inner join", Join(TJoinKind::Inner, T("Item"), T("Stock"), " Item.Code=Stock.Code "),
         "Item INNER JOIN Stock ON (Item.Code=Stock.Code)"},
        {"left outer join", Join(TJoinKind::LeftOuter, T("A"), T("B"), "A.K=B.K"),
         "A LEFT OUTER JOIN B ON (A.K=B.K)"},
        {"right outer join", Join(TJoinKind::RightOuter, T("A"), T("B"), "A.K=B.K"),
         "A RIGHT OUTER JOIN B ON (A.K=B.K)"},
        {"full outer join", Join(TJoinKind::FullOuter, T("A"), T("B"), "A.K=B.K"),
         "A FULL OUTER JOIN B ON (A.K=B.K)"},
        {"join of a join",
         MakeAs<ISQLClause, TFromClause>(Join(
             TJoinKind::Inner, Join(TJoinKind::LeftOuter, T("A"), T("B"), "A.K=B.K"), T("C"), "C.K=A.K")),
         "FROM A LEFT OUTER JOIN B ON (A.K=B.K) INNER JOIN C ON (C.K=A.K)"},
        // WHERE, GROUP BY, HAVING, ORDER BY.
        {"where", Where(Eq("Code", Str("A"))), "WHERE Code='A'"},
        {"where without condition", Where(nullptr), ""},
        {"where whose condition is empty", Where(List(L::And, {})), ""},
        {"having", MakeAs<ISQLClause, THavingClause>(Cmp("Count(Code)", K::GreaterThan, Int(1))),
         "HAVING Count(Code)>1"},
        {"having without condition", MakeAs<ISQLClause, THavingClause>(), ""},
        {"having whose condition is empty", MakeAs<ISQLClause, THavingClause>(List(L::Or, {})), ""},
        {"group by", MakeAs<ISQLClause, TGroupByClause>(std::vector<std::string>{"Code", "Area"}),
         "GROUP BY Code, Area"},
        {"group by distinct",
         MakeAs<ISQLClause, TGroupByClause>(std::vector<std::string>{"Code"}, Q("DISTINCT")),
         "GROUP BY DISTINCT Code"},
        {"group by nothing", MakeAs<ISQLClause, TGroupByClause>(std::vector<std::string>{}, Q("DISTINCT")),
         ""},
        {"order by", Ordered({{"DocDate", true, ""}, {"DocNo", false, ""}}), "ORDER BY DocDate DESC, DocNo"},
        {"order by with null ordering",
         Ordered({{"Code", true, "NULLS LAST"}, {"Name", false, "NULLS FIRST"}}),
         "ORDER BY Code DESC NULLS LAST, Name NULLS FIRST"},
        {"order by nothing", Ordered({}), ""},
        // CASE.
        {"case",
         MakeAs<ISQLClause, TCaseExpression>(
             "Status", MakeAs<IWhenClause, TWhenClause>(Eq("Status", Str("A")), "1"), "0"),
         "CASE Status WHEN Status='A' THEN 1 ELSE 0 END"},
        {"case without else",
         MakeAs<ISQLClause, TCaseExpression>("", MakeAs<IWhenClause, TWhenClause>(T("Qty>0"), "'Y'")),
         "CASE WHEN Qty>0 THEN 'Y' END"},
        // Select lists.
        {"one column", Columns({"Code"}), " Code"},
        {"two columns", Columns({"Code", "Name"}), "Code, Name"},
        {"star", Columns({}, true), "*"},
        {"star and one column", Columns({"Code"}, true), "*, Code"},
        {"nothing", Columns({}), ""},
        {"alias",
         [] {
             auto list = MakeAs<ISelectList, TSelectList>();
             // The second argument is the alias, written after AS.
             list->AddColumn(T("Code"), "C");
             list->AddColumn(Aggregate(TAggregateKind::Sum, "Qty"), "Total");
             return ISQLClausePtr(list);
         }(),
         "Code AS C, SUM(Qty) AS Total"},
        {"column rendering empty",
         [] {
             auto list = Columns({"Code"});
             // A column that renders empty leaves no comma: the expected text is "Code " rather
             // than "Code, ".
             list->AddColumn(T(""), "");
             return ISQLClausePtr(list);
         }(),
         "Code "},
        // Table expressions and whole SELECT statements.
        {"empty table expression", MakeAs<ISQLClause, TTableExpression>(), ""},
        {"table expression with empty WHERE", Table(From("Item"), Where(nullptr)), "\r\nFROM Item\r\n"},
        {"every part of a table expression",
         MakeAs<ISQLClause, TTableExpression>(
             From("Item"), Where(Eq("Code", Str("A"))),
             MakeAs<IGroupByClause, TGroupByClause>(std::vector<std::string>{"Code"}),
             MakeAs<IHavingClause, THavingClause>(T("Count(Code)>1")),
             IntfCast<IOrderByClause>(Ordered({{"Code", false, ""}}))),
         "\r\nFROM Item\r\nWHERE Code='A'\r\nGROUP BY Code\r\nHAVING Count(Code)>1\r\nORDER BY Code"},
        {"select two columns where",
         Select(Columns({"Code", "Name"}), Table(From("Item"), Where(Eq("Code", Str("A"))))),
         "SELECT  Code, Name \r\nFROM Item\r\nWHERE Code='A'"},
        {"select one column", Select(Columns({"Code"}), Table(From("Item"))), "SELECT   Code \r\nFROM Item"},
        {"select star", Select(Columns({}, true), Table(From("Item"))), "SELECT  * \r\nFROM Item"},
        {"select distinct", Select(Columns({"Code", "Name"}), Table(From("Item")), Q("DISTINCT")),
         "SELECT DISTINCT Code, Name \r\nFROM Item"},
        {"select with empty table expression", Select(Columns({"Code"}), nullptr), "SELECT   Code "},
        {"select of nothing", MakeAs<ISQLClause, TSelectStatement>(), "SELECT   "},
        // Statements.
        {"create table", ItemTable(true),
         "CREATE TABLE Item \r\n (\r\n Code VARCHAR(20) NOT NULL,\r\n Qty INTEGER DEFAULT 0,\r\n PRIMARY KEY "
         "(Code)\r\n)"},
        {"create table without columns", ItemTable(false), "CREATE TABLE Item \r\n (\r\n)"},
        {"create table with two keys",
         [] {
             auto create = MakeAs<TCreateTable, TCreateTable>("Line");
             create->AddColumn("DocKey", MakeAs<ISQLClause, TDataType>(TDataTypeKind::BigInt), false);
             create->AddColumn("Seq", MakeAs<ISQLClause, TDataType>(TDataTypeKind::Integer), false);
             // No nullability argument is given here, and the column renders without NOT NULL.
             create->AddColumn("Amount", MakeAs<ISQLClause, TDecimalType>(18, 2));
             // Keys are listed in the order they were added: "PRIMARY KEY (DocKey, Seq)".
             create->AddKeyColumn("DocKey");
             create->AddKeyColumn("Seq");
             return ISQLClausePtr(IPtr<ICreateTable>(create.get()));
         }(),
         "CREATE TABLE Line \r\n (\r\n DocKey BIGINT NOT NULL,\r\n Seq INTEGER NOT NULL,\r\n Amount "
         "DECIMAL(18, "
         "2),\r\n PRIMARY KEY (DocKey, Seq)\r\n)"},
        {"drop table", MakeAs<ISQLClause, TDropTable>("Item"), "DROP TABLE Item"},
        {"delete", MakeAs<ISQLClause, TDeleteStatement>("Item", Where(Eq("Code", Str("A")))),
         "DELETE FROM Item WHERE Code='A'"},
        {"delete with empty WHERE", MakeAs<ISQLClause, TDeleteStatement>("Item", Where(nullptr)),
         "DELETE FROM Item"},
        {"delete without WHERE", MakeAs<ISQLClause, TDeleteStatement>("Item"), "DELETE FROM Item"},
        {"insert", Insert({{"Code", Str("A")}, {"Qty", Int(5)}}),
         "INSERT INTO Item (Code, Qty)\r\nVALUES ('A', 5)"},
        {"insert without names", Insert({{"", Str("A")}, {"", Int(5)}}),
         "INSERT INTO Item\r\nVALUES ('A', 5)"},
        {"insert of nothing", Insert({}), "INSERT INTO Item"},
        {"insert from a query", Insert({{"Code", Str("unused")}}, SubSelect()),
         "INSERT INTO Item (Code)\r\nSELECT   Code \r\nFROM Stock"},
        {"insert of a null and a flag", Insert({{"Code", Null()}, {"Done", Flag(false)}}),
         "INSERT INTO Item (Code, Done)\r\nVALUES (NULL, False)"},
        {"update", Update({{"Qty", Int(5)}, {"Name", Str("X")}}, Where(Eq("Code", Str("A")))),
         "UPDATE Item SET Qty=5 , Name='X' WHERE Code='A'"},
        {"update of one column everywhere", Update({{"Qty", Int(0)}}, nullptr), "UPDATE Item SET Qty=0"},
        {"update of nothing", Update({}, Where(Eq("Code", Str("A")))), "UPDATE Item WHERE Code='A'"},
        {"statement list",
         List(L::Statements, {MakeAs<ISQLClause, TDropTable>("A"), MakeAs<ISQLClause, TDropTable>("B")}),
         "DROP TABLE A\r\nDROP TABLE B"},
        {"statement list of one", List(L::Statements, {MakeAs<ISQLClause, TDropTable>("A")}), "DROP TABLE A"},
        {"statement list of none", List(L::Statements, {}), ""},
    };
}

TEST(SQLGrammarTest, EveryClauseRendersToItsExactText) {
    ISQLGrammarPtr grammar = MakeAs<ISQLGrammar, TSQL2003GrammarEngine>();
    for (const Case& c : Cases()) {
        // The case name is streamed into the failure message so that a failing loop entry
        // identifies itself.
        EXPECT_EQ(c.clause->GetSQL(*grammar), c.sql) << c.name;
        // Rendering reads the tree and changes nothing.
        EXPECT_EQ(c.clause->GetSQL(*grammar), c.sql) << c.name << " (second time)";
    }
}

// Upper-cases COUNT and puts WHERE on a line of its own: both reach statements that hold such parts.
class TCustomGrammar : public TSQL2003GrammarEngine {
    QX_CLASS(TCustomGrammar, TSQL2003GrammarEngine)
public:
    // An empty WHERE stays empty, so statements without one are unchanged. Otherwise the clause
    // moves to a new, indented line.
    std::string WhereClause(IWhereClause& clause) override {
        std::string t = TSQL2003GrammarEngine::WhereClause(clause);
        return t.empty() ? t : "\r\n  " + t;
    }
    std::string FromClause(IFromClause& clause) override {
        // Wraps the base FROM output with a trailing " F", which makes any change in how FROM is
        // rendered visible in the expected text.
        return "FROM " + Render(clause.GetTableReference(), "x") + " F";
    }
    // Brackets the base list text. Its leading space stays inside, giving "[ Code]" for one column
    // and "[*]" for a star.
    std::string SelectList(ISelectList& list) override {
        return "[" + TSQL2003GrammarEngine::SelectList(list) + "]";
    }
};

// One WHERE object is shared by SELECT, DELETE and UPDATE, and each statement must pick up the
// override. In the SELECT, the table expression's own "\r\n" comes before the override's "\r\n  ",
// which is why two line breaks precede WHERE.
TEST(SQLGrammarTest, ADerivedGrammarChangesTheStatementsThatHoldTheOverriddenPart) {
    ISQLGrammarPtr grammar = MakeAs<ISQLGrammar, TCustomGrammar>();
    const auto where = Where(Eq("Code", Str("A")));
    struct Row {
        ISQLClausePtr clause;
        std::string sql;
    };
    const std::vector<Row> rows = {
        {Select(Columns({"Code"}), Table(From("Item"), where)),
         "SELECT  [ Code] \r\nFROM Item F\r\n\r\n  WHERE Code='A'"},
        {MakeAs<ISQLClause, TDeleteStatement>("Item", where), "DELETE FROM Item \r\n  WHERE Code='A'"},
        {Update({{"Qty", Int(1)}}, where), "UPDATE Item SET Qty=1 \r\n  WHERE Code='A'"},
        {Select(Columns({}, true), MakeAs<ITableExpression, TTableExpression>()), "SELECT  [*] "},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.clause->GetSQL(*grammar), r.sql);
}

TEST(SQLGrammarTest, PartsOfTheWrongKindRaiseTheInterfaceCastError) {
    ISQLGrammarPtr grammar = MakeAs<ISQLGrammar, TSQL2003GrammarEngine>();
    // An interface list is neither a clause nor a value. Building each tree with it succeeds, and
    // the cast error appears only when GetSQL reaches that part.
    const IInterfacePtr stranger = NewInterfaceList(); // neither a clause nor a value
    const std::vector<std::pair<const char*, ISQLClausePtr>> cases = {
        {"join left side", Join(TJoinKind::Inner, stranger, T("B"), "c")},
        {"join right side", Join(TJoinKind::LeftOuter, T("A"), stranger, "c")},
        {"between low value", MakeAs<ISQLClause, TBetweenPredicate>("A", stranger, Int(1))},
        {"between high value", MakeAs<ISQLClause, TBetweenPredicate>("A", Int(1), stranger)},
        {"like operand", MakeAs<ISQLClause, TLikePredicate>(stranger, "A%")},
        {"like operand that is a clause", MakeAs<ISQLClause, TLikePredicate>(T("Name"), "A%")},
        {"insert value", Insert({{"Code", stranger}})},
        {"update value", Update({{"Code", stranger}}, nullptr)},
    };
    for (const auto& [name, clause] : cases)
        EXPECT_THROW(clause->GetSQL(*grammar), EIntfCastError) << name;
}

// A foreign DELETE whose WHERE clause is missing, which our own classes never allow.
class TForeignDelete : public TInterfacedObject, public IDeleteStatement {
    QX_CLASS(TForeignDelete, TInterfacedObject, IDeleteStatement, ISQLClause)
public:
    // Sends the render request straight to the grammar's DELETE method, so the grammar has to cope
    // with the null WHERE that GetWhere returns.
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.DeleteStatement(*this); }
    std::string GetTableName() override { return "Item"; }
    ISQLClausePtr GetWhere() override { return nullptr; }
};

TEST(SQLGrammarTest, AMissingRequiredPartIsNamedNotDereferenced) {
    using K = TComparisonKind;
    ISQLGrammarPtr grammar = MakeAs<ISQLGrammar, TSQL2003GrammarEngine>();
    const std::vector<std::pair<ISQLClausePtr, std::string>> cases = {
        {MakeAs<ISQLClause, TForeignDelete>(), "TSQL2003GrammarEngine: the WHERE clause is missing."},
        {Cmp("Code", K::LessThan, nullptr),
         "TSQL2003GrammarEngine: the right side of the comparison is missing."},
        {In("Qty", {{1, false}, {Variant::Null(), false}, {2, false}}),
         "TSQL2003GrammarEngine: the value of IN list item 1 is missing."},
        {In("Code", {{"", false}}), "TSQL2003GrammarEngine: the value of IN list item 0 is missing."},
    };
    for (const auto& [clause, message] : cases) {
        try {
            clause->GetSQL(*grammar);
            ADD_FAILURE() << "no error for: " << message;
        } catch (const ESQLClauseError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

} // namespace
