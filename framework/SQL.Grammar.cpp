/*
 * Turns a clause tree into SQL text. Each ISQLGrammar operation writes one kind of part, and a
 * nested part is written through Render, which calls that part's GetSQL with this engine, so
 * control passes back and forth between parts and engine until the whole tree is text. Need and
 * Render stop with ESQLClauseError naming any required part that is missing. Literal writes values
 * through the value-to-SQL visitor. The engine holds no state between calls.
 */
#include "framework/SQL.Grammar.h"

#include "framework/Patterns.h"
#include "framework/StrUtilsEx.h"
#include "framework/VTF.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"

#include <string_view>

namespace {

// The line break placed before FROM and the other table-expression clauses, before AND, VALUES and
// a subquery in INSERT, between statements, and around CREATE TABLE columns.
constexpr const char* CRLF = "\r\n";

// A part the tree must hold; a foreign clause implementation that hands out none is told so.
template <class T> IPtr<T> Need(IPtr<T> part, const char* what) {
    // The part is handed back unchanged, so a caller can write Need(x, ...)->Member in one
    // expression.
    if (!part)
        throw ESQLClauseError(Format("TSQL2003GrammarEngine: %s is missing.", what));
    return part;
}

} // namespace

std::string TSQL2003GrammarEngine::Render(const ISQLClausePtr& clause, const char* what) {
    return Need(clause, what)->GetSQL(*this);
}

std::string TSQL2003GrammarEngine::Literal(const IInterfacePtr& value) {
    // The visitor writes into output, which is read back once Accept returns; a visitor that
    // writes nothing leaves the literal empty.
    IPtr<IValueString> output = TValueString::New("");
    IInterfacePtr visitor = MakeAs<IValueVisitor, TVisitor_ValueToSQLValue>(output);
    IntfCast<IVisitable>(value)->Accept(visitor);
    return output->GetValue();
}

std::string TSQL2003GrammarEngine::EqualsOperator(ISQLClause&) {
    return "=";
}
std::string TSQL2003GrammarEngine::GreaterThanOperator(ISQLClause&) {
    return ">";
}
std::string TSQL2003GrammarEngine::GreaterOrEqualOperator(ISQLClause&) {
    return ">=";
}
std::string TSQL2003GrammarEngine::LessThanOperator(ISQLClause&) {
    return "<";
}
std::string TSQL2003GrammarEngine::LessOrEqualOperator(ISQLClause&) {
    return "<=";
}
std::string TSQL2003GrammarEngine::NotEqualOperator(ISQLClause&) {
    return "<>";
}

std::string TSQL2003GrammarEngine::AndCondition(IClauseList& list) {
    const int32_t count = list.GetCount();
    // An empty list yields "" rather than "()", so Condition drops the WHERE or HAVING keyword
    // instead of writing it with nothing after it.
    std::string r = count > 0 ? "(" : "";
    for (int32_t i = 0; i < count; ++i) {
        std::string t = Render(list.GetItem(i), "a condition");
        // The break goes before AND, so each further condition starts a new line. OrCondition
        // below keeps every OR on one line.
        r = i == 0 ? r + t : JoinWords({r + CRLF + "AND", t});
    }
    if (count > 0)
        r += ")";
    return r;
}

std::string TSQL2003GrammarEngine::OrCondition(IClauseList& list) {
    const int32_t count = list.GetCount();
    std::string r = count > 0 ? "(" : "";
    for (int32_t i = 0; i < count; ++i) {
        std::string t = Render(list.GetItem(i), "a condition");
        r = i == 0 ? r + t : JoinWords({r, "OR", t});
    }
    if (count > 0)
        r += ")";
    return r;
}

std::string TSQL2003GrammarEngine::BetweenPredicate(IBetweenPredicate& predicate) {
    // The expression is written as given; only the two bounds go through Literal.
    std::string r = predicate.GetExpression();
    if (predicate.GetNegated())
        r = JoinWords({r, "NOT"});
    std::string low = Literal(predicate.GetLowValue());
    std::string high = Literal(predicate.GetHighValue());
    return JoinWords({r, Format("BETWEEN %s AND %s", low, high)});
}

std::string TSQL2003GrammarEngine::NestedClause(INestedClause& clause) {
    return Render(clause.GetClause(), "the nested clause");
}

std::string TSQL2003GrammarEngine::NameList(INameList& list) {
    std::string r;
    for (int32_t i = 0, count = list.GetCount(); i < count; ++i) {
        if (i > 0)
            r += ",";
        // The comma is added directly to the text so far, and JoinWords then adds the next name,
        // so the first name gets no comma.
        r = JoinWords({r, Need(list.GetItem(i), "a name")->GetName()});
    }
    return r;
}

std::string TSQL2003GrammarEngine::ComparisonPredicate(IComparisonPredicate& predicate) {
    // Left side, operator and right side are put together with no separator. For example, left
    // "price", operator ">" and a value give "price>" followed by the value's literal.
    std::string r = predicate.GetLeft();
    r += Render(predicate.GetOperator(), "the comparison operator");
    IInterfacePtr right = Need(predicate.GetRight(), "the right side of the comparison");
    // A value becomes a literal, and a clause becomes a parenthesised subquery. A right side that
    // is neither adds nothing.
    if (Supports(right, IValue::IID)) {
        r += Literal(right);
    } else if (ISQLClausePtr subquery = QueryAs<ISQLClause>(right)) {
        r += "(" + Render(subquery, "the subquery") + ")";
    }
    return r;
}

std::string TSQL2003GrammarEngine::CreateTable(ICreateTable& statement) {
    // The table name is followed by a line break and "(". Each column then starts on its own line,
    // with the comma ending the line before it. An optional PRIMARY KEY line follows, and ")"
    // closes on a line of its own.
    std::string r = JoinWords({"CREATE TABLE", statement.GetTableName(), CRLF, "("});
    auto columns = Need(statement.GetColumns(), "the column list");
    for (int32_t i = 0, count = columns->Count(); i < count; ++i) {
        if (i > 0)
            r += ",";
        r += CRLF;
        auto column = Need(columns->GetColumn(i), "a column definition");
        r = JoinWords({r, column->GetName(), Render(column->GetDataType(), "the data type")});
        std::string defaultText = column->GetDefault();
        // The default text goes in as given, without quoting.
        if (!defaultText.empty())
            r = JoinWords({r, "DEFAULT", defaultText});
        // Nullable columns get no NULL keyword; only NOT NULL is ever written.
        if (!column->GetNullable())
            r = JoinWords({r, "NOT NULL"});
    }
    const int32_t keyCount = statement.GetKeyColumnCount();
    if (keyCount > 0) {
        r += std::string(",") + CRLF;
        r = JoinWords({r, "PRIMARY KEY", "("});
        // Key column names are joined with ", " directly rather than through JoinWords.
        for (int32_t i = 0; i < keyCount; ++i) {
            if (i > 0)
                r += ", ";
            r += Need(statement.GetKeyColumn(i), "a key column")->GetName();
        }
        r += ")";
    }
    r += CRLF;
    r += ")";
    return r;
}

std::string TSQL2003GrammarEngine::BigIntType(ISQLClause&) {
    return "BIGINT";
}
std::string TSQL2003GrammarEngine::BlobType(ISQLClause&) {
    return "BLOB SUB_TYPE 0 SEGMENT SIZE 512";
}
std::string TSQL2003GrammarEngine::BooleanType(ISQLClause&) {
    // Booleans are stored as a one-character column.
    return "CHAR(1)";
}
std::string TSQL2003GrammarEngine::CharType(ICharType& type) {
    return Format("CHAR(%d)", type.GetLength());
}
std::string TSQL2003GrammarEngine::DateType(ISQLClause&) {
    return "DATE";
}

std::string TSQL2003GrammarEngine::DecimalType(IDecimalType& type) {
    return Format("DECIMAL(%d, %d)", type.GetPrecision(), type.GetScale());
}

std::string TSQL2003GrammarEngine::IntegerType(ISQLClause&) {
    return "INTEGER";
}
std::string TSQL2003GrammarEngine::TimestampType(ISQLClause&) {
    return "TIMESTAMP";
}
std::string TSQL2003GrammarEngine::VarCharType(ICharType& type) {
    return Format("VARCHAR(%d)", type.GetLength());
}

std::string TSQL2003GrammarEngine::DeleteStatement(IDeleteStatement& statement) {
    // The WHERE clause must be present, though it may render as empty text when it holds no
    // condition.
    return JoinWords(
        {"DELETE FROM", statement.GetTableName(), Render(statement.GetWhere(), "the WHERE clause")});
}

std::string TSQL2003GrammarEngine::DropTable(IDropTable& statement) {
    return Format("DROP TABLE %s", statement.GetTableName());
}

std::string TSQL2003GrammarEngine::ExistsPredicate(IExistsPredicate& predicate) {
    return JoinWords({"EXISTS", "(" + Render(predicate.GetSubquery(), "the subquery") + ")"});
}

std::string TSQL2003GrammarEngine::Aggregate(IAggregateFunction& function, const char* pattern) {
    // The argument is required. The quantifier text, which may be empty, is put before it. For
    // example, quantifier "DISTINCT", argument "id" and pattern "Count(%s)" give "Count(DISTINCT
    // id)". If both are empty, the function yields "" rather than "Count()".
    std::string a = Render(function.GetArgument(), "the argument");
    std::string q = Need(function.GetQuantifier(), "the set quantifier")->GetText();
    if (!q.empty())
        a = JoinWords({q, a});
    return a.empty() ? std::string() : Format(pattern, a);
}

std::string TSQL2003GrammarEngine::AvgFunction(IAggregateFunction& function) {
    return Aggregate(function, "AVG(%s)");
}
// Count keeps the capitalisation it has always been written with.
std::string TSQL2003GrammarEngine::CountFunction(IAggregateFunction& function) {
    return Aggregate(function, "Count(%s)");
}
std::string TSQL2003GrammarEngine::MaxFunction(IAggregateFunction& function) {
    return Aggregate(function, "MAX(%s)");
}
std::string TSQL2003GrammarEngine::MinFunction(IAggregateFunction& function) {
    return Aggregate(function, "MIN(%s)");
}
std::string TSQL2003GrammarEngine::SumFunction(IAggregateFunction& function) {
    return Aggregate(function, "SUM(%s)");
}

std::string TSQL2003GrammarEngine::FirstTextClause(ITextClause& clause) {
    return clause.GetText();
}
std::string TSQL2003GrammarEngine::SecondTextClause(ITextClause& clause) {
    return clause.GetText();
}

std::string TSQL2003GrammarEngine::FromClause(IFromClause& clause) {
    return JoinWords({"FROM", Render(clause.GetTableReference(), "the table reference")});
}

std::string TSQL2003GrammarEngine::Join(IJoinedTable& join, const char* keyword) {
    // Both sides are cast to ISQLClause before rendering, so each side must answer that interface.
    std::string left = Render(IntfCast<ISQLClause>(join.GetLeft()), "the left side");
    std::string right = Render(IntfCast<ISQLClause>(join.GetRight()), "the right side");
    std::string condition = Render(join.GetCondition(), "the join condition");
    // The condition is trimmed so that no leading or trailing blanks or line breaks end up inside
    // the parentheses.
    return JoinWords({left, keyword, right, "ON (" + Trim(condition) + ")"});
}

std::string TSQL2003GrammarEngine::FullOuterJoin(IJoinedTable& join) {
    return Join(join, "FULL OUTER JOIN");
}
std::string TSQL2003GrammarEngine::InnerJoin(IJoinedTable& join) {
    return Join(join, "INNER JOIN");
}
std::string TSQL2003GrammarEngine::LeftOuterJoin(IJoinedTable& join) {
    return Join(join, "LEFT OUTER JOIN");
}
std::string TSQL2003GrammarEngine::RightOuterJoin(IJoinedTable& join) {
    return Join(join, "RIGHT OUTER JOIN");
}

std::string TSQL2003GrammarEngine::GroupByClause(IGroupByClause& clause) {
    const int32_t count = clause.GetCount();
    // An empty list yields nothing rather than a bare "GROUP BY". The quantifier is only required
    // when there are items.
    if (count == 0)
        return {};
    std::string r = JoinWords({"GROUP BY", Need(clause.GetQuantifier(), "the set quantifier")->GetText()});
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            r += ",";
        r = JoinWords({r, Need(clause.GetItem(i), "a name")->GetName()});
    }
    return r;
}

std::string TSQL2003GrammarEngine::Condition(const ISQLClausePtr& condition, const char* keyword) {
    // Unlike Render, this accepts a null condition and gives "". A condition that renders empty
    // also drops the keyword.
    if (!condition)
        return {};
    std::string t = Render(condition, "the condition");
    return t.empty() ? std::string() : JoinWords({keyword, t});
}

std::string TSQL2003GrammarEngine::HavingClause(IHavingClause& clause) {
    return Condition(clause.GetCondition(), "HAVING");
}
std::string TSQL2003GrammarEngine::WhereClause(IWhereClause& clause) {
    return Condition(clause.GetCondition(), "WHERE");
}

std::string TSQL2003GrammarEngine::InPredicate(IINPredicate& predicate) {
    std::string r = predicate.GetExpression();
    if (predicate.GetNegated())
        r = JoinWords({r, "NOT"});
    r = JoinWords({r, "IN"});
    auto values = Need(predicate.GetValues(), "the IN value list");
    std::string x;
    // A subquery takes precedence. If there is none, or it renders empty, the explicit item list
    // is used instead.
    if (ISQLClausePtr subquery = values->GetSubquery())
        x = Render(subquery, "the subquery");
    if (x.empty()) {
        for (int32_t i = 0, count = values->GetCount(); i < count; ++i) {
            if (i > 0)
                x += ", ";
            auto item = Need(values->GetItem(i), "an IN list item");
            std::string text = VarToStr(item->GetValue());
            // Unquoted, an empty value would leave a hole in the list: "IN (1, , 2)".
            if (text.empty() && !item->GetQuoted())
                throw ESQLClauseError(
                    Format("TSQL2003GrammarEngine: the value of IN list item %d is missing.", i));
            // Quoted items go through QuotedStr. For example, the items 1 and a (quoted) give "IN
            // (1, 'a')". An empty quoted item gives an empty quoted string instead of raising.
            x += item->GetQuoted() ? QuotedStr(text) : text;
        }
    }
    return JoinWords({r, "(" + x + ")"});
}

std::string TSQL2003GrammarEngine::InsertStatement(IInsertStatement& statement) {
    std::string r = JoinWords({"INSERT INTO", statement.GetTableName()});
    // The iterator is walked up to three times: once to probe, once for column names and once for
    // values. Each pass starts with Reset.
    IPtr<IIntfItemIterator> it = Need(statement.GetValues(), "the value catalog")->GetIterator();
    it->Reset();
    const bool hasValues = it->MoveNext();
    // Only the first value's ID decides whether a column list is written. Once it is written,
    // every value's ID goes into it.
    if (hasValues && !Need(it->Current(), "a column value")->GetID().empty()) {
        r = JoinWords({r, "("});
        it->Reset();
        for (bool first = true; it->MoveNext(); first = false) {
            if (!first)
                r += ", ";
            r += Need(it->Current(), "a column value")->GetID();
        }
        r += ")";
    }
    // A subquery replaces the VALUES list. Without a subquery or values, only "INSERT INTO" and
    // the table name (plus any column list) remain.
    if (ISQLClausePtr subquery = statement.GetSubquery()) {
        r += CRLF + Render(subquery, "the subquery");
    } else if (hasValues) {
        r += CRLF;
        r += "VALUES (";
        it->Reset();
        for (bool first = true; it->MoveNext(); first = false) {
            if (!first)
                r += ", ";
            r += Literal(Need(it->Current(), "a column value")->GetIntf());
        }
        r += ")";
    }
    return r;
}

std::string TSQL2003GrammarEngine::LikePredicate(ILikePredicate& predicate) {
    // The tested side is a literal value rather than a column expression, and the pattern is
    // always quoted.
    std::string r = Literal(predicate.GetValue());
    if (predicate.GetNegated())
        r = JoinWords({r, "NOT"});
    r = JoinWords({r, "LIKE"});
    return JoinWords({r, QuotedStr(predicate.GetPattern())});
}

std::string TSQL2003GrammarEngine::NotCondition(INotCondition& condition) {
    std::string t = Render(condition.GetCondition(), "the condition");
    // The inner text is trimmed before it is put in parentheses, and an empty condition yields
    // nothing rather than "NOT ()".
    return t.empty() ? std::string() : "NOT (" + Trim(t) + ")";
}

std::string TSQL2003GrammarEngine::NullPredicate(INullPredicate& predicate) {
    std::string r = JoinWords({predicate.GetExpression(), "IS"});
    if (predicate.GetNegated())
        r = JoinWords({r, "NOT"});
    return JoinWords({r, "NULL"});
}

std::string TSQL2003GrammarEngine::OrderByClause(IOrderByClause& clause) {
    const int32_t count = clause.GetCount();
    // An empty list yields nothing rather than a bare "ORDER BY".
    if (count <= 0)
        return {};
    std::string r = "ORDER BY";
    for (int32_t i = 0; i < count; ++i) {
        auto spec = Need(clause.GetItem(i), "a sort specification");
        if (i > 0)
            r += ",";
        r = JoinWords({r, spec->GetSortKey()});
        // Ascending order writes no keyword; only DESC is spelled out.
        if (spec->GetDescending())
            r = JoinWords({r, "DESC"});
        // The null ordering text may be empty, in which case only the key and any DESC remain.
        r = JoinWords({r, Need(spec->GetNullOrdering(), "the null ordering")->GetText()});
    }
    return r;
}

std::string TSQL2003GrammarEngine::SelectStatement(ISelectStatement& statement) {
    // The quantifier and select list are separated by single blanks. The table expression brings
    // its own leading line breaks, so FROM starts a new line.
    std::string quantifier = Need(statement.GetQuantifier(), "the set quantifier")->GetText();
    std::string list = SelectList(*Need(statement.GetSelectList(), "the select list"));
    std::string table = TableExpression(*Need(statement.GetTableExpression(), "the table expression"));
    return Format("SELECT %s %s %s", quantifier, list, table);
}

std::string TSQL2003GrammarEngine::SelectList(ISelectList& list) {
    // The text so far is trimmed at each step, and a comma is added only when both it and the new
    // column are non-empty. Without "*", the first column "id" gives " id", and a second column
    // "name" then gives "id, name". With "*", the column "id AS k" gives "*, id AS k".
    std::string r = list.GetAllColumns() ? "*" : "";
    for (int32_t i = 0, count = list.GetCount(); i < count; ++i) {
        auto column = Need(list.GetItem(i), "a derived column");
        std::string t = Render(column->GetExpression(), "the column expression");
        std::string alias = column->GetAlias();
        if (!alias.empty())
            t += " AS " + alias;
        std::string trimmed = Trim(r);
        const char* comma = !t.empty() && !trimmed.empty() ? "," : "";
        r = Format("%s%s %s", trimmed, comma, t);
    }
    return r;
}

std::string TSQL2003GrammarEngine::CaseExpression(ICaseExpression& expression) {
    // Only one WHEN part is written. The operand and result go in as given, and ELSE appears only
    // when its text is non-empty.
    auto when = Need(expression.GetWhen(), "the WHEN part");
    std::string r = JoinWords({"CASE", expression.GetOperand(), "WHEN",
                               Render(when->GetCondition(), "the condition"), "THEN", when->GetResult()});
    std::string elseText = expression.GetElse();
    if (!elseText.empty())
        r = JoinWords({r, "ELSE", elseText});
    return JoinWords({r, "END"});
}

std::string TSQL2003GrammarEngine::NamedItemClause(INamedItem& item) {
    return item.GetName();
}

std::string TSQL2003GrammarEngine::TableExpression(ITableExpression& expression) {
    std::string r;
    // The clauses appear in the fixed order FROM, WHERE, GROUP BY, HAVING, ORDER BY. Each clause
    // that is present adds a line break, even when its text comes out empty.
    if (IFromClausePtr from = expression.GetFrom())
        r += CRLF + FromClause(*from);
    if (IWhereClausePtr where = expression.GetWhere())
        r += CRLF + WhereClause(*where);
    if (IGroupByClausePtr groupBy = expression.GetGroupBy())
        r += CRLF + GroupByClause(*groupBy);
    if (IHavingClausePtr having = expression.GetHaving())
        r += CRLF + HavingClause(*having);
    if (IOrderByClausePtr orderBy = expression.GetOrderBy())
        r += CRLF + OrderByClause(*orderBy);
    return r;
}

std::string TSQL2003GrammarEngine::StatementList(IClauseList& list) {
    std::string r;
    for (int32_t i = 0, count = list.GetCount(); i < count; ++i) {
        // Statements are separated only by a line break; no terminator is written.
        if (i > 0)
            r += CRLF;
        r += Render(list.GetItem(i), "a statement");
    }
    return r;
}

std::string TSQL2003GrammarEngine::UpdateStatement(IUpdateStatement& statement) {
    std::string r = JoinWords({"UPDATE", statement.GetTableName()});
    const int32_t count = statement.GetAssignmentCount();
    // Without assignments, no SET is written.
    if (count > 0) {
        r = JoinWords({r, "SET"});
        for (int32_t i = 0; i < count; ++i) {
            // The blank before the comma is how assignments have always been separated.
            if (i > 0)
                r = JoinWords({r, ","});
            auto assignment = Need(statement.GetAssignment(i), "an assignment");
            // Each assignment is written as ID=literal with no blanks around the "=".
            r = JoinWords({r, Format("%s=%s", assignment->GetID(), Literal(assignment->GetIntf()))});
        }
    }
    // The WHERE clause is required here as in DeleteStatement.
    return JoinWords({r, Render(statement.GetWhere(), "the WHERE clause")});
}
