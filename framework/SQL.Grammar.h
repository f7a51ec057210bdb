#pragma once
// The SQL text generator: every keyword, separator, parenthesis and line break of the statements that
// the clause trees of SQL.Builder describe. Lines break with CR LF.
//
// A SELECT statement renders its select list and table expression, and a table expression its FROM,
// WHERE, GROUP BY, HAVING and ORDER BY clauses, through the engine's own operations rather than the
// parts' GetSQL: a grammar derived from the engine that overrides one of them changes every statement
// that holds such a part.

#include "framework/SQL.Builder.h"

#include <string>

class TSQL2003GrammarEngine : public TInterfacedObject, public ISQLGrammar {
    QX_CLASS(TSQL2003GrammarEngine, TInterfacedObject, ISQLGrammar)
public:
    TSQL2003GrammarEngine() = default;

    std::string EqualsOperator(ISQLClause& clause) override;
    std::string GreaterThanOperator(ISQLClause& clause) override;
    std::string GreaterOrEqualOperator(ISQLClause& clause) override;
    std::string LessThanOperator(ISQLClause& clause) override;
    std::string LessOrEqualOperator(ISQLClause& clause) override;
    std::string NotEqualOperator(ISQLClause& clause) override;
    std::string AndCondition(IClauseList& list) override;
    std::string BetweenPredicate(IBetweenPredicate& predicate) override;
    std::string NestedClause(INestedClause& clause) override;
    std::string NameList(INameList& list) override;
    std::string ComparisonPredicate(IComparisonPredicate& predicate) override;
    std::string CreateTable(ICreateTable& statement) override;
    std::string BigIntType(ISQLClause& clause) override;
    std::string BlobType(ISQLClause& clause) override;
    std::string BooleanType(ISQLClause& clause) override;
    std::string CharType(ICharType& type) override;
    std::string DateType(ISQLClause& clause) override;
    std::string DecimalType(IDecimalType& type) override;
    std::string IntegerType(ISQLClause& clause) override;
    std::string TimestampType(ISQLClause& clause) override;
    std::string VarCharType(ICharType& type) override;
    std::string DeleteStatement(IDeleteStatement& statement) override;
    std::string DropTable(IDropTable& statement) override;
    std::string ExistsPredicate(IExistsPredicate& predicate) override;
    std::string AvgFunction(IAggregateFunction& function) override;
    std::string CountFunction(IAggregateFunction& function) override;
    std::string MaxFunction(IAggregateFunction& function) override;
    std::string MinFunction(IAggregateFunction& function) override;
    std::string SumFunction(IAggregateFunction& function) override;
    std::string FirstTextClause(ITextClause& clause) override;
    std::string FromClause(IFromClause& clause) override;
    std::string FullOuterJoin(IJoinedTable& join) override;
    std::string GroupByClause(IGroupByClause& clause) override;
    std::string HavingClause(IHavingClause& clause) override;
    std::string InnerJoin(IJoinedTable& join) override;
    std::string InPredicate(IINPredicate& predicate) override;
    std::string InsertStatement(IInsertStatement& statement) override;
    std::string LeftOuterJoin(IJoinedTable& join) override;
    std::string LikePredicate(ILikePredicate& predicate) override;
    std::string NotCondition(INotCondition& condition) override;
    std::string NullPredicate(INullPredicate& predicate) override;
    std::string OrCondition(IClauseList& list) override;
    std::string OrderByClause(IOrderByClause& clause) override;
    std::string RightOuterJoin(IJoinedTable& join) override;
    std::string SelectStatement(ISelectStatement& statement) override;
    std::string SelectList(ISelectList& list) override;
    std::string CaseExpression(ICaseExpression& expression) override;
    std::string NamedItemClause(INamedItem& item) override;
    std::string TableExpression(ITableExpression& expression) override;
    std::string SecondTextClause(ITextClause& clause) override;
    std::string StatementList(IClauseList& list) override;
    std::string UpdateStatement(IUpdateStatement& statement) override;
    std::string WhereClause(IWhereClause& clause) override;

protected:
    // The clause's GetSQL with this engine as the grammar. A part that must be there and is not raises
    // ESQLClauseError naming it, so a foreign clause implementation cannot make the engine crash.
    std::string Render(const ISQLClausePtr& clause, const char* what);
    // The value's SQL literal, written by the value-to-SQL visitor; raises EIntfCastError when the
    // value does not answer IVisitable.
    static std::string Literal(const IInterfacePtr& value);

private:
    std::string Aggregate(IAggregateFunction& function, const char* pattern);
    std::string Join(IJoinedTable& join, const char* keyword);
    std::string Condition(const ISQLClausePtr& condition, const char* keyword);
};
