/*
 * Declares the node interfaces and implementing classes from which callers assemble SQL statements
 * (select, insert, update, delete, create and drop table) and the grammar interface that turns
 * such a tree into text. Each class derives from TInterfacedObject and answers its kind interface
 * and ISQLClause, so trees are held through counted IPtr handles and a node can be shared by
 * several parents. A caller builds leaves first (names, values, data types, predicates), combines
 * them into lists and clauses, and then calls GetSQL on the root with a grammar, usually
 * DefaultGrammar between InitializeSQLBuilder and FinalizeSQLBuilder. Classes that stand for
 * several grammar operations (operators, data types, text clauses, aggregates, joins, clause
 * lists) keep a kind enum or flag beside an out-of-line GetSQL, while the others call their one
 * operation inline.
 */
#pragma once
// SQL statements as trees of counted clause objects, rendered to text by a grammar.
//
// Rendering is a double dispatch: a clause's GetSQL calls the grammar operation of its own kind with
// itself, and the grammar reads the clause's parts through the kind's interface, rendering sub-clauses
// by calling their GetSQL with itself. Keywords, separators and line breaks therefore live only in the
// grammar; a clause holds its parts and nothing else.
//
// Parts that may be absent are marked "may be none". Every other part is always there: the clause
// classes below put an empty part (an empty quantifier, a WHERE clause without condition, ...) in
// place of a missing one, and refuse a missing part that has no empty form with ESQLClauseError.

#include "framework/Catalog.h"
#include "platform/rtl/IntfList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <string>
#include <vector>

// The error type of the clause classes; code that builds trees from outside input should expect it
// from constructors as well as from GetColumn, not only from rendering.
QX_EXCEPTION(ESQLClauseError, Exception)

struct ISQLGrammar;

// Takes the grammar as an argument instead of holding one, so one tree can be rendered by
// different grammars and give different text for each.
struct ISQLClause : virtual IInterface {
    // The interface ID lets a part typed only as IInterfacePtr (a join side, a comparison's right
    // operand) be asked whether it answers ISQLClause, which the grammar needs before it can
    // render that part.
    QX_INTERFACE_ID("{4643A795-5A8D-4EDA-B248-438BEF8338A2}")
    virtual std::string GetSQL(ISQLGrammar& grammar) = 0;
};
using ISQLClausePtr = IPtr<ISQLClause>;

// ---------------------------------------------------------------------------------------------
// Clause kinds, each with the operations the grammar reads in the order it reads them. A kind that
// renders through a grammar operation answers ISQLClause; its GetSQL is its first operation.

struct INamedItem : virtual IInterface {
    // INamedItem alone is not a clause; TNamedItem adds ISQLClause so one object can serve both as
    // a list entry and as a name inside an expression.
    QX_INTERFACE_ID("{0DE6A6C8-6325-40FD-80F4-7E9D5A79A59C}")
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& name) = 0;
};
using INamedItemPtr = IPtr<INamedItem>;

// AND and OR conditions and statement lists.
struct IClauseList : virtual ISQLClause {
    QX_INTERFACE_ID("{1AA232F2-4FA3-4C5F-99DC-73C5C9BA42F5}")
    virtual int32_t GetCount() = 0;
    virtual ISQLClausePtr GetItem(int32_t index) = 0;
    // The interface offers no removal, so an AND, OR or statement list can only grow.
    virtual void Add(const ISQLClausePtr& clause) = 0;
};

// A value is an object answering IVisitable (normally an IValue); the grammar writes it as a literal.
struct IBetweenPredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{6061728C-C243-42B7-88E1-33EB1D3FA1C7}")
    virtual std::string GetExpression() = 0;
    virtual bool GetNegated() = 0;
    // The bounds are read in low-then-high order; the builder does not compare them, so swapped
    // bounds change the predicate's meaning without any error.
    virtual IInterfacePtr GetLowValue() = 0;
    virtual IInterfacePtr GetHighValue() = 0;
};

struct INestedClause : virtual ISQLClause {
    QX_INTERFACE_ID("{95FC32CA-A1CC-4E90-8890-87646F4000BD}")
    virtual ISQLClausePtr GetClause() = 0;
};

// Names go in as plain strings and come back as INamedItem objects, so the grammar reads each one
// through GetName.
struct INameList : virtual ISQLClause {
    QX_INTERFACE_ID("{E92903F4-9B41-4485-B2AC-89CD7D822C1F}")
    virtual void Add(const std::string& name) = 0;
    virtual int32_t GetCount() = 0;
    virtual INamedItemPtr GetItem(int32_t index) = 0;
};

struct IComparisonPredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{AD334F88-1817-4892-94C8-2F206D178C52}")
    // An operator clause: =, >, >=, <, <= or <>.
    virtual ISQLClausePtr GetOperator() = 0;
    // The left side is raw text written as given, unlike the right side, which is a value or a
    // subquery.
    virtual std::string GetLeft() = 0;
    // A value answering IValue, or a subquery answering ISQLClause; anything else is left out.
    virtual IInterfacePtr GetRight() = 0;
};

struct IColumnDefinition : virtual IInterface {
    QX_INTERFACE_ID("{E3AE530A-AED4-487C-B986-1ECD9C399BE4}")
    virtual bool GetNullable() = 0;
    virtual std::string GetName() = 0;
    // A data-type clause.
    virtual ISQLClausePtr GetDataType() = 0;
    // Written unchanged; empty for none.
    virtual std::string GetDefault() = 0;
};
using IColumnDefinitionPtr = IPtr<IColumnDefinition>;

// An interface list of column definitions; its Count is the number of columns.
struct IColumnDefinitionList : virtual IInterfaceList {
    QX_INTERFACE_ID("{C4B94C37-33AB-4C69-9315-B1E4E807E515}")
    virtual int32_t AddColumn(const IColumnDefinitionPtr& column) = 0;
    // Raises EListError for an index outside the list, and ESQLClauseError for an item that is not
    // a column definition (the list's own operations accept any interface).
    virtual IColumnDefinitionPtr GetColumn(int32_t index) = 0;
};

struct ICreateTable : virtual ISQLClause {
    QX_INTERFACE_ID("{0D093D25-AE47-4ABF-8E7A-644029C30E10}")
    virtual void AddKeyColumn(const std::string& name) = 0;
    virtual INamedItemPtr GetKeyColumn(int32_t index) = 0;
    // TCreateTable returns its own list object, so columns added through the returned list after
    // construction belong to the statement.
    virtual IPtr<IColumnDefinitionList> GetColumns() = 0;
    virtual std::string GetTableName() = 0;
    virtual int32_t GetKeyColumnCount() = 0;
};

// CHAR(n) and VARCHAR(n).
struct ICharType : virtual ISQLClause {
    // One kind serves both CHAR and VARCHAR; the interface exposes only the length, so which
    // keyword is written is settled by the clause's own GetSQL choosing between the grammar's
    // CharType and VarCharType.
    QX_INTERFACE_ID("{EB0F1E7C-3F6E-4446-9463-CBE439E4FF2C}")
    virtual int32_t GetLength() = 0;
};

struct IDecimalType : virtual ISQLClause {
    QX_INTERFACE_ID("{7EE9321B-C812-4DE2-A7BB-005407C3B16E}")
    virtual int32_t GetPrecision() = 0;
    virtual int32_t GetScale() = 0;
};

struct IDeleteStatement : virtual ISQLClause {
    // The WHERE part is never none in TDeleteStatement; an empty WHERE clause takes the place of a
    // missing one.
    QX_INTERFACE_ID("{642FBD9F-C98B-444C-B11A-8E35E9F1DD55}")
    virtual std::string GetTableName() = 0;
    // A WHERE clause.
    virtual ISQLClausePtr GetWhere() = 0;
};

struct IDropTable : virtual ISQLClause {
    QX_INTERFACE_ID("{5FFB5118-FCA2-457A-A579-3A38D44074EB}")
    virtual std::string GetTableName() = 0;
};

// The subquery is any clause, normally a select statement, rendered by the grammar inside the
// EXISTS predicate.
struct IExistsPredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{6358ED80-88DF-42A8-B79C-EDDF574572FE}")
    virtual ISQLClausePtr GetSubquery() = 0;
};

// Free text: a table reference, a column expression, a quantifier word.
struct ITextClause : virtual ISQLClause {
    QX_INTERFACE_ID("{E8DCA639-D158-41BF-8550-7FA48A367F24}")
    virtual std::string GetText() = 0;
};

// DISTINCT, ALL, or empty for none.
struct ISetQuantifier : virtual ITextClause {
    // Adds no operations; it exists so parts that take a quantifier are typed to accept quantifier
    // objects and not any text clause.
    QX_INTERFACE_ID("{BB3E1FA0-C142-42DD-95AA-7C1B07D45863}")
};
using ISetQuantifierPtr = IPtr<ISetQuantifier>;

// The text written after a sort key (such as NULLS FIRST), or empty for none.
struct INullOrdering : virtual ITextClause {
    // Like ISetQuantifier, a marker type over ITextClause so a sort specification can only be
    // given a null-ordering object.
    QX_INTERFACE_ID("{198A734C-2607-4105-8688-6FBD39538ECE}")
};
using INullOrderingPtr = IPtr<INullOrdering>;

// AVG, COUNT, MAX, MIN and SUM.
struct IAggregateFunction : virtual ISQLClause {
    QX_INTERFACE_ID("{BC31FA3A-C52E-46F2-9E76-A945ECB76F0C}")
    virtual ISetQuantifierPtr GetQuantifier() = 0;
    virtual ISQLClausePtr GetArgument() = 0;
};

// The table reference is any clause: a text clause naming a table, or a TJoinedTable, which
// answers ISQLClause for this purpose.
struct IFromClause : virtual ISQLClause {
    QX_INTERFACE_ID("{8A93BDFF-51F0-49EA-82E6-72B86AEC2C2C}")
    virtual ISQLClausePtr GetTableReference() = 0;
};
using IFromClausePtr = IPtr<IFromClause>;

// FULL OUTER, INNER, LEFT OUTER and RIGHT OUTER joins; the sides must answer ISQLClause.
struct IJoinedTable : virtual IInterface {
    // IJoinedTable extends only IInterface; TJoinedTable adds ISQLClause, so a join can be a FROM
    // clause's table reference or a side of another join, which is how joins of more than two
    // tables are nested.
    QX_INTERFACE_ID("{1EA76E28-301C-45C2-9A8D-DE7D0B3CC539}")
    virtual ISQLClausePtr GetCondition() = 0;
    virtual IInterfacePtr GetLeft() = 0;
    virtual IInterfacePtr GetRight() = 0;
};

// Grouping columns come from the name list, so they are plain names and not expressions; the
// quantifier is the only part added.
struct IGroupByClause : virtual INameList {
    QX_INTERFACE_ID("{7F793D16-106F-443F-A7EE-B015199533FE}")
    virtual ISetQuantifierPtr GetQuantifier() = 0;
};
using IGroupByClausePtr = IPtr<IGroupByClause>;

struct IHavingClause : virtual ISQLClause {
    QX_INTERFACE_ID("{1727020F-E81F-4AE0-A79C-D26ACF09F673}")
    // May be none.
    virtual ISQLClausePtr GetCondition() = 0;
};
using IHavingClausePtr = IPtr<IHavingClause>;

// Delete and update statements always hold a WHERE clause, so a none condition here is the
// ordinary case of a statement that touches every row.
struct IWhereClause : virtual ISQLClause {
    QX_INTERFACE_ID("{13A2AE6B-EE3A-4212-AAEB-36A4E1EE4751}")
    // May be none.
    virtual ISQLClausePtr GetCondition() = 0;
};
using IWhereClausePtr = IPtr<IWhereClause>;

struct IINListItem : virtual IInterface {
    QX_INTERFACE_ID("{64601272-D44B-437E-BFBE-20BF51A32D3E}")
    virtual bool GetQuoted() = 0;
    virtual Variant GetValue() = 0;
};
using IINListItemPtr = IPtr<IINListItem>;

struct IINPredicateValue : virtual IInterface {
    QX_INTERFACE_ID("{434E5CC4-BB16-4565-93F4-1614D8C2C930}")
    virtual void Add(const IINListItemPtr& item) = 0;
    virtual void AddValue(const Variant& value, bool quoted) = 0;
    virtual void SetSubquery(const ISQLClausePtr& subquery) = 0;
    virtual int32_t GetCount() = 0;
    // May be none; a subquery that renders empty text gives way to the items.
    virtual ISQLClausePtr GetSubquery() = 0;
    virtual IINListItemPtr GetItem(int32_t index) = 0;
    // Unlike the name, order-by and select lists, items can be removed by index or all at once.
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
};
using IINPredicateValuePtr = IPtr<IINPredicateValue>;

struct IINPredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{42AE7BC9-8567-4D70-977A-B468DF50C600}")
    virtual IINPredicateValuePtr GetValues() = 0;
    virtual bool GetNegated() = 0;
    virtual std::string GetExpression() = 0;
};

struct IInsertStatement : virtual ISQLClause {
    QX_INTERFACE_ID("{E2898D29-AD49-4CE9-9248-E9BE26A74AD3}")
    // Adds a column value; an empty column name writes the values without a column list.
    virtual void AddValue(const std::string& column, const IInterfacePtr& value) = 0;
    virtual void SetSubquery(const ISQLClausePtr& subquery) = 0;
    virtual void SetTableName(const std::string& tableName) = 0;
    // TInsertStatement keeps this count in its own field beside the catalog instead of asking the
    // catalog for it.
    virtual int32_t GetValueCount() = 0;
    // One entry per column: the ID is the column name, the interface its value.
    virtual IPtr<ICatalog_Intf> GetValues() = 0;
    // May be none; when present it stands in place of the values.
    virtual ISQLClausePtr GetSubquery() = 0;
    virtual std::string GetTableName() = 0;
};

struct ILikePredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{787B43FC-8508-4182-AC4E-DC83ADE1C9F2}")
    virtual std::string GetPattern() = 0;
    virtual bool GetNegated() = 0;
    // The tested operand, a value.
    virtual IInterfacePtr GetValue() = 0;
};

struct INotCondition : virtual ISQLClause {
    QX_INTERFACE_ID("{CBDE7C0A-A16C-4CD7-887A-E89EC367945E}")
    virtual ISQLClausePtr GetCondition() = 0;
};

struct INullPredicate : virtual ISQLClause {
    QX_INTERFACE_ID("{B7B537BD-6A9F-4E21-94DA-48A49D2CAF09}")
    virtual bool GetNegated() = 0;
    virtual std::string GetExpression() = 0;
};

struct ISortSpecification : virtual IInterface {
    QX_INTERFACE_ID("{E7454E9E-3439-42C8-8236-028038C9948F}")
    virtual bool GetDescending() = 0;
    virtual INullOrderingPtr GetNullOrdering() = 0;
    virtual std::string GetSortKey() = 0;
    // Sort specifications stay changeable after construction; a change shows in every order-by
    // clause that holds the same specification object, at its next rendering.
    virtual void SetDescending(bool descending) = 0;
    virtual void SetNullOrdering(const INullOrderingPtr& nullOrdering) = 0;
};
using ISortSpecificationPtr = IPtr<ISortSpecification>;

struct IOrderByClause : virtual ISQLClause {
    QX_INTERFACE_ID("{73C9766C-20E2-4512-8E4C-045381494C7C}")
    virtual void Add(const ISortSpecificationPtr& item) = 0;
    virtual int32_t GetCount() = 0;
    virtual ISortSpecificationPtr GetItem(int32_t index) = 0;
};
using IOrderByClausePtr = IPtr<IOrderByClause>;

struct IDerivedColumn : virtual IInterface {
    QX_INTERFACE_ID("{8E6607AA-3E17-4BE4-8CFB-F8632C7ECAB6}")
    // Empty for none.
    virtual std::string GetAlias() = 0;
    // The expression is any clause, for example a TAggregateFunction for SUM of a column, with the
    // alias naming the resulting column.
    virtual ISQLClausePtr GetExpression() = 0;
};
using IDerivedColumnPtr = IPtr<IDerivedColumn>;

struct ISelectList : virtual ISQLClause {
    QX_INTERFACE_ID("{37EC6D8C-0593-4CDB-A9BA-6329DB13CE2C}")
    virtual void Add(const IDerivedColumnPtr& column) = 0;
    virtual void AddColumn(const ISQLClausePtr& expression, const std::string& alias) = 0;
    // The flag and the items are independent: TSelectList only stores the flag, so items added
    // earlier stay when it is set.
    virtual void SetAllColumns(bool allColumns) = 0;
    virtual int32_t GetCount() = 0;
    virtual bool GetAllColumns() = 0;
    virtual IDerivedColumnPtr GetItem(int32_t index) = 0;
};
using ISelectListPtr = IPtr<ISelectList>;

struct IWhenClause : virtual IInterface {
    QX_INTERFACE_ID("{B9685661-FEEB-43AC-996B-F35575D7EAD2}")
    // The text after THEN.
    virtual std::string GetResult() = 0;
    // The condition after WHEN.
    virtual ISQLClausePtr GetCondition() = 0;
};
using IWhenClausePtr = IPtr<IWhenClause>;

// A case expression holds exactly one WHEN branch, since GetWhen returns a single clause.
struct ICaseExpression : virtual ISQLClause {
    QX_INTERFACE_ID("{CE4CE01A-2CC2-477A-9189-D53A7B79E33E}")
    virtual std::string GetOperand() = 0;
    // Empty for none.
    virtual std::string GetElse() = 0;
    // The operand and the else part are plain text; only the condition inside the WHEN branch is a
    // clause.
    virtual IWhenClausePtr GetWhen() = 0;
};

// FROM, WHERE, GROUP BY, HAVING and ORDER BY of a query; each may be none.
struct ITableExpression : virtual ISQLClause {
    QX_INTERFACE_ID("{C0CAC83A-4D61-4182-927F-D07F36570632}")
    virtual IFromClausePtr GetFrom() = 0;
    virtual IGroupByClausePtr GetGroupBy() = 0;
    virtual IHavingClausePtr GetHaving() = 0;
    virtual IOrderByClausePtr GetOrderBy() = 0;
    virtual IWhereClausePtr GetWhere() = 0;
};
using ITableExpressionPtr = IPtr<ITableExpression>;

struct ISelectStatement : virtual ISQLClause {
    QX_INTERFACE_ID("{2615490C-6470-4886-819B-7362F6F17875}")
    virtual ISelectListPtr GetSelectList() = 0;
    virtual ISetQuantifierPtr GetQuantifier() = 0;
    virtual ITableExpressionPtr GetTableExpression() = 0;
};

struct IUpdateStatement : virtual ISQLClause {
    QX_INTERFACE_ID("{BAD73EEA-8A5C-4A51-B5A6-5121E6590E0B}")
    virtual void AddAssignment(const std::string& column, const IInterfacePtr& value) = 0;
    virtual void SetTableName(const std::string& tableName) = 0;
    virtual void SetWhere(const ISQLClausePtr& where) = 0;
    // The ID is the column name, the interface its value.
    virtual IPtr<IIntfItem> GetAssignment(int32_t index) = 0;
    virtual int32_t GetAssignmentCount() = 0;
    virtual std::string GetTableName() = 0;
    // A WHERE clause.
    virtual ISQLClausePtr GetWhere() = 0;
};

// ---------------------------------------------------------------------------------------------
// The grammar: one rendering operation per clause kind.

struct ISQLGrammar : virtual IInterface {
    QX_INTERFACE_ID("{D70B025F-5A10-43E0-B213-BBAC5F98F024}")
    virtual std::string EqualsOperator(ISQLClause& clause) = 0;
    virtual std::string GreaterThanOperator(ISQLClause& clause) = 0;
    virtual std::string GreaterOrEqualOperator(ISQLClause& clause) = 0;
    virtual std::string LessThanOperator(ISQLClause& clause) = 0;
    virtual std::string LessOrEqualOperator(ISQLClause& clause) = 0;
    virtual std::string NotEqualOperator(ISQLClause& clause) = 0;
    // AndCondition, OrCondition and StatementList all read an IClauseList; TClauseList's
    // TClauseListKind has one value for each of the three.
    virtual std::string AndCondition(IClauseList& list) = 0;
    virtual std::string BetweenPredicate(IBetweenPredicate& predicate) = 0;
    virtual std::string NestedClause(INestedClause& clause) = 0;
    virtual std::string NameList(INameList& list) = 0;
    virtual std::string ComparisonPredicate(IComparisonPredicate& predicate) = 0;
    virtual std::string CreateTable(ICreateTable& statement) = 0;
    virtual std::string BigIntType(ISQLClause& clause) = 0;
    virtual std::string BlobType(ISQLClause& clause) = 0;
    virtual std::string BooleanType(ISQLClause& clause) = 0;
    // CharType and VarCharType share ICharType; TCharType's varying flag selects between them.
    virtual std::string CharType(ICharType& type) = 0;
    virtual std::string DateType(ISQLClause& clause) = 0;
    virtual std::string DecimalType(IDecimalType& type) = 0;
    virtual std::string IntegerType(ISQLClause& clause) = 0;
    virtual std::string TimestampType(ISQLClause& clause) = 0;
    virtual std::string VarCharType(ICharType& type) = 0;
    virtual std::string DeleteStatement(IDeleteStatement& statement) = 0;
    virtual std::string DropTable(IDropTable& statement) = 0;
    virtual std::string ExistsPredicate(IExistsPredicate& predicate) = 0;
    // The five aggregate operations share IAggregateFunction and match the five values of
    // TAggregateKind.
    virtual std::string AvgFunction(IAggregateFunction& function) = 0;
    virtual std::string CountFunction(IAggregateFunction& function) = 0;
    virtual std::string MaxFunction(IAggregateFunction& function) = 0;
    virtual std::string MinFunction(IAggregateFunction& function) = 0;
    virtual std::string SumFunction(IAggregateFunction& function) = 0;
    // FirstTextClause and SecondTextClause share ITextClause; TSetQuantifier passes second as
    // false and TNullOrdering passes true, so a grammar can write quantifiers and null orderings
    // differently.
    virtual std::string FirstTextClause(ITextClause& clause) = 0;
    virtual std::string FromClause(IFromClause& clause) = 0;
    // The four join operations share IJoinedTable and match the four values of TJoinKind.
    virtual std::string FullOuterJoin(IJoinedTable& join) = 0;
    virtual std::string GroupByClause(IGroupByClause& clause) = 0;
    virtual std::string HavingClause(IHavingClause& clause) = 0;
    virtual std::string InnerJoin(IJoinedTable& join) = 0;
    virtual std::string InPredicate(IINPredicate& predicate) = 0;
    virtual std::string InsertStatement(IInsertStatement& statement) = 0;
    virtual std::string LeftOuterJoin(IJoinedTable& join) = 0;
    virtual std::string LikePredicate(ILikePredicate& predicate) = 0;
    virtual std::string NotCondition(INotCondition& condition) = 0;
    virtual std::string NullPredicate(INullPredicate& predicate) = 0;
    virtual std::string OrCondition(IClauseList& list) = 0;
    virtual std::string OrderByClause(IOrderByClause& clause) = 0;
    virtual std::string RightOuterJoin(IJoinedTable& join) = 0;
    virtual std::string SelectStatement(ISelectStatement& statement) = 0;
    virtual std::string SelectList(ISelectList& list) = 0;
    virtual std::string CaseExpression(ICaseExpression& expression) = 0;
    // Takes INamedItem and not a clause kind, because a named item's only part is its name.
    virtual std::string NamedItemClause(INamedItem& item) = 0;
    virtual std::string TableExpression(ITableExpression& expression) = 0;
    virtual std::string SecondTextClause(ITextClause& clause) = 0;
    virtual std::string StatementList(IClauseList& list) = 0;
    virtual std::string UpdateStatement(IUpdateStatement& statement) = 0;
    virtual std::string WhereClause(IWhereClause& clause) = 0;
};
using ISQLGrammarPtr = IPtr<ISQLGrammar>;

// The grammar made at start-up; none before InitializeSQLBuilder and after FinalizeSQLBuilder.
extern ISQLGrammarPtr DefaultGrammar;

// Needed only for rendering with DefaultGrammar; building trees, and rendering them with another
// grammar, need neither call.
void InitializeSQLBuilder();
void FinalizeSQLBuilder();

// ---------------------------------------------------------------------------------------------
// Clause classes. Lists and catalogs grow through their Add operations; everything else is given to
// the constructor.

enum class TComparisonKind { Equals, GreaterThan, GreaterOrEqual, LessThan, LessOrEqual, NotEqual };

// Kind() is a plain class accessor outside the interface, so only code holding the class itself
// can ask which operator it is; a grammar rendering a comparison predicate reaches the operator
// only through GetSQL.
class TComparisonOperator : public TInterfacedObject, public ISQLClause {
    QX_CLASS(TComparisonOperator, TInterfacedObject, ISQLClause)
public:
    explicit TComparisonOperator(TComparisonKind kind) : kind_(kind) {}
    std::string GetSQL(ISQLGrammar& grammar) override;
    TComparisonKind Kind() const { return kind_; }

private:
    TComparisonKind kind_;
};

enum class TClauseListKind { And, Or, Statements };

class TClauseList : public TInterfacedObject, public IClauseList {
    QX_CLASS(TClauseList, TInterfacedObject, IClauseList, ISQLClause)
public:
    // Takes the initial items by value, so a caller can hand over a whole vector at once and then
    // append more with Add.
    explicit TClauseList(TClauseListKind kind, std::vector<ISQLClausePtr> items = {});
    std::string GetSQL(ISQLGrammar& grammar) override;
    int32_t GetCount() override;
    ISQLClausePtr GetItem(int32_t index) override;
    void Add(const ISQLClausePtr& clause) override;

private:
    TClauseListKind kind_;
    std::vector<ISQLClausePtr> items_;
};

class TBetweenPredicate : public TInterfacedObject, public IBetweenPredicate {
    QX_CLASS(TBetweenPredicate, TInterfacedObject, IBetweenPredicate, ISQLClause)
public:
    // negated defaults to false, giving BETWEEN; passing true asks for NOT BETWEEN.
    TBetweenPredicate(std::string expression, IInterfacePtr low, IInterfacePtr high, bool negated = false);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.BetweenPredicate(*this); }
    std::string GetExpression() override { return expression_; }
    bool GetNegated() override { return negated_; }
    IInterfacePtr GetLowValue() override { return low_; }
    IInterfacePtr GetHighValue() override { return high_; }

private:
    std::string expression_;
    IInterfacePtr low_, high_;
    bool negated_;
};

// A clause written as its inner clause's text; lets a tree hold one clause in two places.
class TNestedClause : public TInterfacedObject, public INestedClause {
    QX_CLASS(TNestedClause, TInterfacedObject, INestedClause, ISQLClause)
public:
    // The inner clause is held by counted reference, so the same inner clause can sit under this
    // wrapper and elsewhere in the tree at once.
    explicit TNestedClause(ISQLClausePtr clause);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.NestedClause(*this); }
    ISQLClausePtr GetClause() override { return clause_; }

private:
    ISQLClausePtr clause_;
};

// A name; as a clause (a column or table name in an expression) it renders as itself.
class TNamedItem : public TInterfacedObject, public INamedItem, public ISQLClause {
    // Registers both INamedItem and ISQLClause, so a query for either interface on the object
    // finds it.
    QX_CLASS(TNamedItem, TInterfacedObject, INamedItem, ISQLClause)
public:
    // The name defaults to empty and can be set later through SetName.
    explicit TNamedItem(std::string name = {}) : name_(std::move(name)) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.NamedItemClause(*this); }
    std::string GetName() override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

private:
    std::string name_;
};

// INameList is inherited virtually so that TGroupByClause, which also inherits IGroupByClause
// (itself virtually an INameList), ends with one INameList and one ISQLClause subobject, and
// TNameList's overrides serve both paths.
class TNameList : public TInterfacedObject, public virtual INameList {
    QX_CLASS(TNameList, TInterfacedObject, INameList, ISQLClause)
public:
    explicit TNameList(const std::vector<std::string>& names = {});
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.NameList(*this); }
    void Add(const std::string& name) override;
    int32_t GetCount() override;
    INamedItemPtr GetItem(int32_t index) override;

private:
    std::vector<INamedItemPtr> items_;
};

class TComparisonPredicate : public TInterfacedObject, public IComparisonPredicate {
    QX_CLASS(TComparisonPredicate, TInterfacedObject, IComparisonPredicate, ISQLClause)
public:
    // right: a value, a subquery, or anything else (left out of the text).
    TComparisonPredicate(std::string left, TComparisonKind kind, IInterfacePtr right);
    // Takes any operator clause in place of a kind; both constructors end in the single operator_
    // field, since no kind is stored.
    TComparisonPredicate(std::string left, ISQLClausePtr op, IInterfacePtr right);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.ComparisonPredicate(*this); }
    ISQLClausePtr GetOperator() override { return operator_; }
    std::string GetLeft() override { return left_; }
    IInterfacePtr GetRight() override { return right_; }

private:
    std::string left_;
    ISQLClausePtr operator_;
    IInterfacePtr right_;
};

class TColumnDefinition : public TInterfacedObject, public IColumnDefinition {
    QX_CLASS(TColumnDefinition, TInterfacedObject, IColumnDefinition)
public:
    // Nullable defaults to true and the default text to empty, which means no default value.
    TColumnDefinition(std::string name, ISQLClausePtr dataType, bool nullable = true,
                      std::string defaultText = {});
    bool GetNullable() override { return nullable_; }
    std::string GetName() override { return name_; }
    ISQLClausePtr GetDataType() override { return dataType_; }
    std::string GetDefault() override { return default_; }

private:
    std::string name_;
    ISQLClausePtr dataType_;
    bool nullable_;
    std::string default_;
};

// An interface list (the shared list of the platform underneath) that also hands out its items as
// column definitions.
class TColumnDefinitionList : public TInterfacedObject, public IColumnDefinitionList {
    // Answers IInterfaceList as well, so the whole list can be handed to code that knows only the
    // platform's interface lists.
    QX_CLASS(TColumnDefinitionList, TInterfacedObject, IColumnDefinitionList, IInterfaceList)
public:
    TColumnDefinitionList() = default;
    int32_t Count() override;
    IInterfacePtr Get(int32_t index) override;
    void Put(int32_t index, const IInterfacePtr& item) override;
    int32_t Add(const IInterfacePtr& item) override;
    void Insert(int32_t index, const IInterfacePtr& item) override;
    void Delete(int32_t index) override;
    void Clear() override;
    int32_t IndexOf(const IInterfacePtr& item) override;
    int32_t Remove(const IInterfacePtr& item) override;
    std::vector<IInterfacePtr> Snapshot() override;
    int32_t AddColumn(const IColumnDefinitionPtr& column) override;
    IColumnDefinitionPtr GetColumn(int32_t index) override;

private:
    // Made by the member initializer for each object, so every column list has its own storage and
    // items_ is never none.
    IPtr<IInterfaceList> items_ = NewInterfaceList();
};

class TCreateTable : public TInterfacedObject, public ICreateTable {
    QX_CLASS(TCreateTable, TInterfacedObject, ICreateTable, ISQLClause)
public:
    // Only the table name is given here; columns and key columns are added afterwards.
    explicit TCreateTable(std::string tableName);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.CreateTable(*this); }
    void AddKeyColumn(const std::string& name) override;
    INamedItemPtr GetKeyColumn(int32_t index) override;
    IPtr<IColumnDefinitionList> GetColumns() override { return columns_; }
    std::string GetTableName() override { return tableName_; }
    int32_t GetKeyColumnCount() override;
    // Shortcut for GetColumns()->AddColumn(new definition).
    void AddColumn(std::string name, ISQLClausePtr dataType, bool nullable = true,
                   std::string defaultText = {});

private:
    std::string tableName_;
    IPtr<IColumnDefinitionList> columns_;
    // Key names are kept as named items apart from columns_, in the order AddKeyColumn adds them.
    std::vector<INamedItemPtr> keys_;
};

// The data types without parts.
enum class TDataTypeKind { BigInt, Blob, Boolean, Date, Integer, Timestamp };

// One class for the six data types without parts; kind_ is what the out-of-line GetSQL has to tell
// the grammar apart by, as the grammar has one operation per type.
class TDataType : public TInterfacedObject, public ISQLClause {
    QX_CLASS(TDataType, TInterfacedObject, ISQLClause)
public:
    explicit TDataType(TDataTypeKind kind) : kind_(kind) {}
    std::string GetSQL(ISQLGrammar& grammar) override;

private:
    TDataTypeKind kind_;
};

class TCharType : public TInterfacedObject, public ICharType {
    QX_CLASS(TCharType, TInterfacedObject, ICharType, ISQLClause)
public:
    // varying: VARCHAR instead of CHAR.
    TCharType(int32_t length, bool varying) : length_(length), varying_(varying) {}
    // Out of line because varying_ decides between the grammar's CharType and VarCharType.
    std::string GetSQL(ISQLGrammar& grammar) override;
    int32_t GetLength() override { return length_; }

private:
    int32_t length_;
    bool varying_;
};

class TDecimalType : public TInterfacedObject, public IDecimalType {
    QX_CLASS(TDecimalType, TInterfacedObject, IDecimalType, ISQLClause)
public:
    // Both values are stored as given; for DECIMAL(10,2) pass precision 10 and scale 2.
    TDecimalType(int32_t precision, int32_t scale) : precision_(precision), scale_(scale) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.DecimalType(*this); }
    int32_t GetPrecision() override { return precision_; }
    int32_t GetScale() override { return scale_; }

private:
    int32_t precision_, scale_;
};

class TDeleteStatement : public TInterfacedObject, public IDeleteStatement {
    QX_CLASS(TDeleteStatement, TInterfacedObject, IDeleteStatement, ISQLClause)
public:
    // No WHERE clause deletes every row: an empty WHERE clause stands in.
    explicit TDeleteStatement(std::string tableName, ISQLClausePtr where = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.DeleteStatement(*this); }
    std::string GetTableName() override { return tableName_; }
    // Returns the stored WHERE part, which the constructor fills with an empty WHERE clause when
    // the caller passed none.
    ISQLClausePtr GetWhere() override { return where_; }

private:
    std::string tableName_;
    ISQLClausePtr where_;
};

class TDropTable : public TInterfacedObject, public IDropTable {
    QX_CLASS(TDropTable, TInterfacedObject, IDropTable, ISQLClause)
public:
    // The table name is the statement's only part.
    explicit TDropTable(std::string tableName) : tableName_(std::move(tableName)) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.DropTable(*this); }
    std::string GetTableName() override { return tableName_; }

private:
    std::string tableName_;
};

class TExistsPredicate : public TInterfacedObject, public IExistsPredicate {
    QX_CLASS(TExistsPredicate, TInterfacedObject, IExistsPredicate, ISQLClause)
public:
    // Out of line because the constructor handles the subquery part instead of only storing it.
    explicit TExistsPredicate(ISQLClausePtr subquery);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.ExistsPredicate(*this); }
    ISQLClausePtr GetSubquery() override { return subquery_; }

private:
    ISQLClausePtr subquery_;
};

// Free text, rendered through the grammar's first or second text operation.
class TTextClause : public TInterfacedObject, public virtual ITextClause {
    QX_CLASS(TTextClause, TInterfacedObject, ITextClause, ISQLClause)
public:
    // Text defaults to empty, the empty form of a quantifier or null ordering; second defaults to
    // false, so a plain text clause renders through FirstTextClause.
    explicit TTextClause(std::string text = {}, bool second = false)
        : text_(std::move(text)), second_(second) {}
    std::string GetSQL(ISQLGrammar& grammar) override;
    std::string GetText() override { return text_; }

private:
    std::string text_;
    bool second_;
};

// Gets ITextClause through TTextClause's virtual base, so ISetQuantifier and TTextClause share one
// ITextClause subobject and TTextClause's GetText and GetSQL serve it; the second flag stays
// false.
class TSetQuantifier : public TTextClause, public ISetQuantifier {
    QX_CLASS(TSetQuantifier, TTextClause, ISetQuantifier)
public:
    explicit TSetQuantifier(std::string text = {}) : TTextClause(std::move(text)) {}
};

class TNullOrdering : public TTextClause, public INullOrdering {
    QX_CLASS(TNullOrdering, TTextClause, INullOrdering)
public:
    // Passes true for second, so null orderings render through SecondTextClause while sharing
    // everything else with TTextClause.
    explicit TNullOrdering(std::string text = {}) : TTextClause(std::move(text), true) {}
};

enum class TAggregateKind { Avg, Count, Max, Min, Sum };

class TAggregateFunction : public TInterfacedObject, public IAggregateFunction {
    QX_CLASS(TAggregateFunction, TInterfacedObject, IAggregateFunction, ISQLClause)
public:
    // The quantifier may be left out; for COUNT(DISTINCT x) pass a TSetQuantifier with text
    // DISTINCT.
    TAggregateFunction(TAggregateKind kind, ISQLClausePtr argument, ISetQuantifierPtr quantifier = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override;
    ISetQuantifierPtr GetQuantifier() override { return quantifier_; }
    ISQLClausePtr GetArgument() override { return argument_; }

private:
    TAggregateKind kind_;
    ISQLClausePtr argument_;
    ISetQuantifierPtr quantifier_;
};

class TFromClause : public TInterfacedObject, public IFromClause {
    QX_CLASS(TFromClause, TInterfacedObject, IFromClause, ISQLClause)
public:
    // The table reference is any clause, including a TJoinedTable.
    explicit TFromClause(ISQLClausePtr tableReference);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.FromClause(*this); }
    ISQLClausePtr GetTableReference() override { return tableReference_; }

private:
    ISQLClausePtr tableReference_;
};

enum class TJoinKind { FullOuter, Inner, LeftOuter, RightOuter };

class TJoinedTable : public TInterfacedObject, public IJoinedTable, public ISQLClause {
    QX_CLASS(TJoinedTable, TInterfacedObject, IJoinedTable, ISQLClause)
public:
    // The sides are table references; one that is no clause fails when the join is rendered.
    TJoinedTable(TJoinKind kind, IInterfacePtr left, IInterfacePtr right, ISQLClausePtr condition);
    // Out of line because kind_ selects which of the four join operations is called.
    std::string GetSQL(ISQLGrammar& grammar) override;
    ISQLClausePtr GetCondition() override { return condition_; }
    IInterfacePtr GetLeft() override { return left_; }
    IInterfacePtr GetRight() override { return right_; }

private:
    TJoinKind kind_;
    IInterfacePtr left_, right_;
    ISQLClausePtr condition_;
};

class TGroupByClause : public TNameList, public IGroupByClause {
    QX_CLASS(TGroupByClause, TNameList, IGroupByClause)
public:
    explicit TGroupByClause(const std::vector<std::string>& names = {},
                            ISetQuantifierPtr quantifier = nullptr);
    // Overrides TNameList's GetSQL, which calls NameList; without this override a group-by clause
    // would render as a bare name list with no quantifier.
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.GroupByClause(*this); }
    ISetQuantifierPtr GetQuantifier() override { return quantifier_; }

private:
    ISetQuantifierPtr quantifier_;
};

class THavingClause : public TInterfacedObject, public IHavingClause {
    QX_CLASS(THavingClause, TInterfacedObject, IHavingClause, ISQLClause)
public:
    // The default none condition is the allowed empty form and is kept as it is.
    explicit THavingClause(ISQLClausePtr condition = nullptr) : condition_(std::move(condition)) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.HavingClause(*this); }
    ISQLClausePtr GetCondition() override { return condition_; }

private:
    ISQLClausePtr condition_;
};

class TWhereClause : public TInterfacedObject, public IWhereClause {
    QX_CLASS(TWhereClause, TInterfacedObject, IWhereClause, ISQLClause)
public:
    // The default none condition is the empty form that delete and update statements use for a
    // missing WHERE clause.
    explicit TWhereClause(ISQLClausePtr condition = nullptr) : condition_(std::move(condition)) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.WhereClause(*this); }
    ISQLClausePtr GetCondition() override { return condition_; }

private:
    ISQLClausePtr condition_;
};

class TINListItem : public TInterfacedObject, public IINListItem {
    QX_CLASS(TINListItem, TInterfacedObject, IINListItem)
public:
    // The value is a Variant taken by value and moved in; the quoted flag is stored beside it
    // unchanged.
    TINListItem(Variant value, bool quoted) : value_(std::move(value)), quoted_(quoted) {}
    bool GetQuoted() override { return quoted_; }
    Variant GetValue() override { return value_; }

private:
    Variant value_;
    bool quoted_;
};

class TINPredicateValue : public TInterfacedObject, public IINPredicateValue {
    QX_CLASS(TINPredicateValue, TInterfacedObject, IINPredicateValue)
public:
    TINPredicateValue() = default;
    void Add(const IINListItemPtr& item) override;
    void AddValue(const Variant& value, bool quoted) override;
    // Setting a subquery does not clear the items; they stay and are used when the subquery
    // renders empty text.
    void SetSubquery(const ISQLClausePtr& subquery) override { subquery_ = subquery; }
    int32_t GetCount() override;
    ISQLClausePtr GetSubquery() override { return subquery_; }
    IINListItemPtr GetItem(int32_t index) override;
    void Delete(int32_t index) override;
    // Clears only the items; a subquery set earlier stays.
    void Clear() override { items_.clear(); }

private:
    std::vector<IINListItemPtr> items_;
    ISQLClausePtr subquery_;
};

class TINPredicate : public TInterfacedObject, public IINPredicate {
    QX_CLASS(TINPredicate, TInterfacedObject, IINPredicate, ISQLClause)
public:
    // No values: an empty value list stands in.
    explicit TINPredicate(std::string expression, IINPredicateValuePtr values = nullptr,
                          bool negated = false);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.InPredicate(*this); }
    IINPredicateValuePtr GetValues() override { return values_; }
    bool GetNegated() override { return negated_; }
    std::string GetExpression() override { return expression_; }

private:
    std::string expression_;
    IINPredicateValuePtr values_;
    bool negated_;
};

class TInsertStatement : public TInterfacedObject, public IInsertStatement {
    QX_CLASS(TInsertStatement, TInterfacedObject, IInsertStatement, ISQLClause)
public:
    // The subquery may be given now or later through SetSubquery; values can be added in either
    // case.
    explicit TInsertStatement(std::string tableName, ISQLClausePtr subquery = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.InsertStatement(*this); }
    void AddValue(const std::string& column, const IInterfacePtr& value) override;
    // Replacing the subquery keeps the values already added; only the presence of a subquery
    // decides which of the two is rendered.
    void SetSubquery(const ISQLClausePtr& subquery) override { subquery_ = subquery; }
    void SetTableName(const std::string& tableName) override { tableName_ = tableName; }
    int32_t GetValueCount() override { return valueCount_; }
    IPtr<ICatalog_Intf> GetValues() override { return values_; }
    ISQLClausePtr GetSubquery() override { return subquery_; }
    std::string GetTableName() override { return tableName_; }

private:
    std::string tableName_;
    IPtr<ICatalog_Intf> values_;
    // Starts at 0 for a statement with no values yet.
    int32_t valueCount_ = 0;
    ISQLClausePtr subquery_;
};

class TLikePredicate : public TInterfacedObject, public ILikePredicate {
    QX_CLASS(TLikePredicate, TInterfacedObject, ILikePredicate, ISQLClause)
public:
    // Takes the tested value first and the pattern second, the reverse of the order in which
    // ILikePredicate lists its getters.
    TLikePredicate(IInterfacePtr value, std::string pattern, bool negated = false);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.LikePredicate(*this); }
    std::string GetPattern() override { return pattern_; }
    bool GetNegated() override { return negated_; }
    IInterfacePtr GetValue() override { return value_; }

private:
    IInterfacePtr value_;
    std::string pattern_;
    bool negated_;
};

class TNotCondition : public TInterfacedObject, public INotCondition {
    QX_CLASS(TNotCondition, TInterfacedObject, INotCondition, ISQLClause)
public:
    // The condition is any clause, for example an AND list, rendered inside the NOT condition by
    // the grammar.
    explicit TNotCondition(ISQLClausePtr condition);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.NotCondition(*this); }
    ISQLClausePtr GetCondition() override { return condition_; }

private:
    ISQLClausePtr condition_;
};

class TNullPredicate : public TInterfacedObject, public INullPredicate {
    QX_CLASS(TNullPredicate, TInterfacedObject, INullPredicate, ISQLClause)
public:
    // negated defaults to false, giving IS NULL; passing true asks for IS NOT NULL.
    explicit TNullPredicate(std::string expression, bool negated = false)
        : expression_(std::move(expression)), negated_(negated) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.NullPredicate(*this); }
    bool GetNegated() override { return negated_; }
    std::string GetExpression() override { return expression_; }

private:
    std::string expression_;
    bool negated_;
};

class TSortSpecification : public TInterfacedObject, public ISortSpecification {
    QX_CLASS(TSortSpecification, TInterfacedObject, ISortSpecification)
public:
    // Only the sort key is required; descending defaults to false and the null ordering to none.
    explicit TSortSpecification(std::string sortKey, bool descending = false,
                                INullOrderingPtr nullOrdering = nullptr);
    bool GetDescending() override { return descending_; }
    INullOrderingPtr GetNullOrdering() override { return nullOrdering_; }
    std::string GetSortKey() override { return sortKey_; }
    void SetDescending(bool descending) override { descending_ = descending; }
    // None stands for no null ordering.
    void SetNullOrdering(const INullOrderingPtr& nullOrdering) override;

private:
    std::string sortKey_;
    // Changed after construction by SetDescending without touching the other parts.
    bool descending_;
    INullOrderingPtr nullOrdering_;
};

class TOrderByClause : public TInterfacedObject, public IOrderByClause {
    QX_CLASS(TOrderByClause, TInterfacedObject, IOrderByClause, ISQLClause)
public:
    TOrderByClause() = default;
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.OrderByClause(*this); }
    void Add(const ISortSpecificationPtr& item) override;
    int32_t GetCount() override;
    ISortSpecificationPtr GetItem(int32_t index) override;
    // Shortcut for Add(new sort specification).
    void AddKey(std::string sortKey, bool descending = false, INullOrderingPtr nullOrdering = nullptr);

private:
    // Sort keys are read back by index in the order Add was called, which is the order of
    // precedence in the rendered ORDER BY.
    std::vector<ISortSpecificationPtr> items_;
};

class TDerivedColumn : public TInterfacedObject, public IDerivedColumn {
    QX_CLASS(TDerivedColumn, TInterfacedObject, IDerivedColumn)
public:
    // The alias defaults to empty, which means the column has no alias.
    explicit TDerivedColumn(ISQLClausePtr expression, std::string alias = {});
    std::string GetAlias() override { return alias_; }
    ISQLClausePtr GetExpression() override { return expression_; }

private:
    ISQLClausePtr expression_;
    std::string alias_;
};

class TSelectList : public TInterfacedObject, public ISelectList {
    QX_CLASS(TSelectList, TInterfacedObject, ISelectList, ISQLClause)
public:
    // allColumns defaults to false; a list built with true and no items stands for all columns.
    explicit TSelectList(bool allColumns = false) : allColumns_(allColumns) {}
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.SelectList(*this); }
    void Add(const IDerivedColumnPtr& column) override;
    void AddColumn(const ISQLClausePtr& expression, const std::string& alias) override;
    void SetAllColumns(bool allColumns) override { allColumns_ = allColumns; }
    int32_t GetCount() override;
    bool GetAllColumns() override { return allColumns_; }
    IDerivedColumnPtr GetItem(int32_t index) override;

private:
    bool allColumns_;
    std::vector<IDerivedColumnPtr> items_;
};

class TWhenClause : public TInterfacedObject, public IWhenClause {
    QX_CLASS(TWhenClause, TInterfacedObject, IWhenClause)
public:
    // The condition is a clause and the result is plain text written after THEN.
    TWhenClause(ISQLClausePtr condition, std::string result);
    std::string GetResult() override { return result_; }
    ISQLClausePtr GetCondition() override { return condition_; }

private:
    ISQLClausePtr condition_;
    std::string result_;
};

class TCaseExpression : public TInterfacedObject, public ICaseExpression {
    QX_CLASS(TCaseExpression, TInterfacedObject, ICaseExpression, ISQLClause)
public:
    // The else text defaults to empty, which means the case expression has no ELSE part.
    TCaseExpression(std::string operand, IWhenClausePtr when, std::string elseText = {});
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.CaseExpression(*this); }
    std::string GetOperand() override { return operand_; }
    std::string GetElse() override { return else_; }
    IWhenClausePtr GetWhen() override { return when_; }

private:
    std::string operand_;
    IWhenClausePtr when_;
    std::string else_;
};

class TTableExpression : public TInterfacedObject, public ITableExpression {
    QX_CLASS(TTableExpression, TInterfacedObject, ITableExpression, ISQLClause)
public:
    // Leaves all five parts none; the setters fill them later.
    TTableExpression() = default;
    // Only FROM must be given in this form; the other four parts default to none.
    explicit TTableExpression(IFromClausePtr from, IWhereClausePtr where = nullptr,
                              IGroupByClausePtr groupBy = nullptr, IHavingClausePtr having = nullptr,
                              IOrderByClausePtr orderBy = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.TableExpression(*this); }
    IFromClausePtr GetFrom() override { return from_; }
    IGroupByClausePtr GetGroupBy() override { return groupBy_; }
    IHavingClausePtr GetHaving() override { return having_; }
    IOrderByClausePtr GetOrderBy() override { return orderBy_; }
    IWhereClausePtr GetWhere() override { return where_; }
    // Plain setters outside the interface; a table expression shared by several select statements
    // changes in all of them.
    void SetFrom(IFromClausePtr from) { from_ = std::move(from); }
    void SetWhere(IWhereClausePtr where) { where_ = std::move(where); }
    void SetGroupBy(IGroupByClausePtr groupBy) { groupBy_ = std::move(groupBy); }
    void SetHaving(IHavingClausePtr having) { having_ = std::move(having); }
    void SetOrderBy(IOrderByClausePtr orderBy) { orderBy_ = std::move(orderBy); }

private:
    IFromClausePtr from_;
    IWhereClausePtr where_;
    IGroupByClausePtr groupBy_;
    IHavingClausePtr having_;
    IOrderByClausePtr orderBy_;
};

class TSelectStatement : public TInterfacedObject, public ISelectStatement {
    QX_CLASS(TSelectStatement, TInterfacedObject, ISelectStatement, ISQLClause)
public:
    // Missing parts become an empty select list, an empty quantifier and an empty table expression.
    explicit TSelectStatement(ISelectListPtr selectList = nullptr,
                              ITableExpressionPtr tableExpression = nullptr,
                              ISetQuantifierPtr quantifier = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.SelectStatement(*this); }
    ISelectListPtr GetSelectList() override { return selectList_; }
    ISetQuantifierPtr GetQuantifier() override { return quantifier_; }
    ITableExpressionPtr GetTableExpression() override { return tableExpression_; }

private:
    ISelectListPtr selectList_;
    ITableExpressionPtr tableExpression_;
    ISetQuantifierPtr quantifier_;
};

class TUpdateStatement : public TInterfacedObject, public IUpdateStatement {
    QX_CLASS(TUpdateStatement, TInterfacedObject, IUpdateStatement, ISQLClause)
public:
    // No WHERE clause updates every row: an empty WHERE clause stands in.
    explicit TUpdateStatement(std::string tableName, ISQLClausePtr where = nullptr);
    std::string GetSQL(ISQLGrammar& grammar) override { return grammar.UpdateStatement(*this); }
    void AddAssignment(const std::string& column, const IInterfacePtr& value) override;
    void SetTableName(const std::string& tableName) override { tableName_ = tableName; }
    // Out of line because a none WHERE part is handled here as in the constructor instead of being
    // stored directly.
    void SetWhere(const ISQLClausePtr& where) override;
    IPtr<IIntfItem> GetAssignment(int32_t index) override;
    int32_t GetAssignmentCount() override;
    std::string GetTableName() override { return tableName_; }
    ISQLClausePtr GetWhere() override { return where_; }

private:
    std::string tableName_;
    // Assignments keep the order of AddAssignment, each as an item whose ID is the column name and
    // whose interface is the value.
    std::vector<IPtr<IIntfItem>> assignments_;
    ISQLClausePtr where_;
};
