/*
 * Builds SQL statements as trees of clause objects that render through an ISQLGrammar. Each GetSQL
 * picks the grammar method for its kind and passes itself, so the grammar writes the text and the
 * clause only holds the parts. Constructors raise ESQLClauseError for missing required parts and
 * fill most optional parts with empty objects. The parts they keep as given may still be none: the
 * table expression's parts, a comparison's right side and an insert's subquery. Indexed getters
 * share one bounds check that raises the list index error.
 */
#include "framework/SQL.Builder.h"

#include "framework/SQL.Grammar.h"

// This is none until InitializeSQLBuilder runs, and none again after FinalizeSQLBuilder.
ISQLGrammarPtr DefaultGrammar;

void InitializeSQLBuilder() {
    DefaultGrammar = MakeAs<ISQLGrammar, TSQL2003GrammarEngine>();
}

void FinalizeSQLBuilder() {
    DefaultGrammar = nullptr;
}

namespace {

// A part without an empty form must be given; refusing it here keeps the grammar from meeting none.
template <class T> IPtr<T> Required(IPtr<T> part, const char* owner, const char* what) {
    // For example, a missing clause in TNestedClause raises "TNestedClause: The clause is
    // required.".
    if (!part)
        throw ESQLClauseError(Format("%s: %s is required.", owner, what));
    return part;
}

template <class T> IPtr<T> ItemAt(const std::vector<IPtr<T>>& items, int32_t index) {
    // The negative test must come before the cast, since -1 cast to size_t would be huge. With
    // three items, index 3 raises, as does index -1.
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        RaiseListIndexError(index);
    return items[static_cast<size_t>(index)];
}

ISetQuantifierPtr OrEmpty(ISetQuantifierPtr quantifier) {
    // Each missing quantifier gets its own new empty object, so none is shared between clauses.
    return quantifier ? quantifier : MakeAs<ISetQuantifier, TSetQuantifier>();
}

ISQLClausePtr OrEmptyWhere(ISQLClausePtr where) {
    return where ? where : MakeAs<ISQLClause, TWhereClause>();
}

} // namespace

std::string TComparisonOperator::GetSQL(ISQLGrammar& grammar) {
    // Every enumerator returns from its case; the empty string is reached only for a value outside
    // the enumeration.
    switch (kind_) {
    case TComparisonKind::Equals:
        return grammar.EqualsOperator(*this);
    case TComparisonKind::GreaterThan:
        return grammar.GreaterThanOperator(*this);
    case TComparisonKind::GreaterOrEqual:
        return grammar.GreaterOrEqualOperator(*this);
    case TComparisonKind::LessThan:
        return grammar.LessThanOperator(*this);
    case TComparisonKind::LessOrEqual:
        return grammar.LessOrEqualOperator(*this);
    case TComparisonKind::NotEqual:
        return grammar.NotEqualOperator(*this);
    }
    return {};
}

// Each item goes through Add, so a null entry makes the constructor raise and the list is not
// made.
TClauseList::TClauseList(TClauseListKind kind, std::vector<ISQLClausePtr> items) : kind_(kind) {
    for (auto& item : items)
        Add(item);
}

std::string TClauseList::GetSQL(ISQLGrammar& grammar) {
    switch (kind_) {
    case TClauseListKind::And:
        return grammar.AndCondition(*this);
    case TClauseListKind::Or:
        return grammar.OrCondition(*this);
    case TClauseListKind::Statements:
        return grammar.StatementList(*this);
    }
    return {};
}

int32_t TClauseList::GetCount() {
    return static_cast<int32_t>(items_.size());
}
ISQLClausePtr TClauseList::GetItem(int32_t index) {
    return ItemAt(items_, index);
}
void TClauseList::Add(const ISQLClausePtr& clause) {
    items_.push_back(Required(clause, "TClauseList", "An item"));
}

TBetweenPredicate::TBetweenPredicate(std::string expression, IInterfacePtr low, IInterfacePtr high,
                                     bool negated)
    : expression_(std::move(expression)),
      low_(Required(std::move(low), "TBetweenPredicate", "The low value")),
      high_(Required(std::move(high), "TBetweenPredicate", "The high value")), negated_(negated) {}

TNestedClause::TNestedClause(ISQLClausePtr clause)
    : clause_(Required(std::move(clause), "TNestedClause", "The clause")) {}

TNameList::TNameList(const std::vector<std::string>& names) {
    // The qualified call binds to TNameList's own Add. Names are wrapped in order, with duplicates
    // and empty names kept.
    for (const auto& name : names)
        TNameList::Add(name);
}

void TNameList::Add(const std::string& name) {
    items_.push_back(MakeAs<INamedItem, TNamedItem>(name));
}
int32_t TNameList::GetCount() {
    return static_cast<int32_t>(items_.size());
}
INamedItemPtr TNameList::GetItem(int32_t index) {
    return ItemAt(items_, index);
}

// Makes an operator clause of the given kind and delegates to the constructor that takes an
// operator.
TComparisonPredicate::TComparisonPredicate(std::string left, TComparisonKind kind, IInterfacePtr right)
    : TComparisonPredicate(std::move(left), MakeAs<ISQLClause, TComparisonOperator>(kind), std::move(right)) {
}

// Only the operator is required; the right side is stored even when it is none.
TComparisonPredicate::TComparisonPredicate(std::string left, ISQLClausePtr op, IInterfacePtr right)
    : left_(std::move(left)), operator_(Required(std::move(op), "TComparisonPredicate", "The operator")),
      right_(std::move(right)) {}

TColumnDefinition::TColumnDefinition(std::string name, ISQLClausePtr dataType, bool nullable,
                                     std::string defaultText)
    : name_(std::move(name)), dataType_(Required(std::move(dataType), "TColumnDefinition", "The data type")),
      nullable_(nullable), default_(std::move(defaultText)) {}

// These IInterfaceList members forward unchanged to the inner list, so items put in through them
// skip the column check; AddColumn is the checked way in.
int32_t TColumnDefinitionList::Count() {
    return items_->Count();
}
IInterfacePtr TColumnDefinitionList::Get(int32_t index) {
    return items_->Get(index);
}
void TColumnDefinitionList::Put(int32_t index, const IInterfacePtr& item) {
    items_->Put(index, item);
}
int32_t TColumnDefinitionList::Add(const IInterfacePtr& item) {
    return items_->Add(item);
}
void TColumnDefinitionList::Insert(int32_t index, const IInterfacePtr& item) {
    items_->Insert(index, item);
}
void TColumnDefinitionList::Delete(int32_t index) {
    items_->Delete(index);
}
void TColumnDefinitionList::Clear() {
    items_->Clear();
}
int32_t TColumnDefinitionList::IndexOf(const IInterfacePtr& item) {
    return items_->IndexOf(item);
}
int32_t TColumnDefinitionList::Remove(const IInterfacePtr& item) {
    return items_->Remove(item);
}
std::vector<IInterfacePtr> TColumnDefinitionList::Snapshot() {
    return items_->Snapshot();
}

int32_t TColumnDefinitionList::AddColumn(const IColumnDefinitionPtr& column) {
    // Gives the index the inner list assigns to the new column.
    return items_->Add(Required(column, "TColumnDefinitionList", "The column"));
}

IColumnDefinitionPtr TColumnDefinitionList::GetColumn(int32_t index) {
    // The list's own operations take any interface; a stranger in it is named, not dereferenced.
    IColumnDefinitionPtr column = QueryAs<IColumnDefinition>(items_->Get(index));
    if (!column)
        throw ESQLClauseError(Format("TColumnDefinitionList: item %d is not a column definition.", index));
    return column;
}

// The column list is made here, so it is never none.
TCreateTable::TCreateTable(std::string tableName)
    : tableName_(std::move(tableName)), columns_(MakeAs<IColumnDefinitionList, TColumnDefinitionList>()) {}

// Key names are kept in order and are not checked against the defined columns.
void TCreateTable::AddKeyColumn(const std::string& name) {
    keys_.push_back(MakeAs<INamedItem, TNamedItem>(name));
}
INamedItemPtr TCreateTable::GetKeyColumn(int32_t index) {
    return ItemAt(keys_, index);
}
int32_t TCreateTable::GetKeyColumnCount() {
    return static_cast<int32_t>(keys_.size());
}

void TCreateTable::AddColumn(std::string name, ISQLClausePtr dataType, bool nullable,
                             std::string defaultText) {
    // A missing data type raises from the TColumnDefinition constructor before anything is added.
    columns_->AddColumn(MakeAs<IColumnDefinition, TColumnDefinition>(std::move(name), std::move(dataType),
                                                                     nullable, std::move(defaultText)));
}

std::string TDataType::GetSQL(ISQLGrammar& grammar) {
    switch (kind_) {
    case TDataTypeKind::BigInt:
        return grammar.BigIntType(*this);
    case TDataTypeKind::Blob:
        return grammar.BlobType(*this);
    case TDataTypeKind::Boolean:
        return grammar.BooleanType(*this);
    case TDataTypeKind::Date:
        return grammar.DateType(*this);
    case TDataTypeKind::Integer:
        return grammar.IntegerType(*this);
    case TDataTypeKind::Timestamp:
        return grammar.TimestampType(*this);
    }
    return {};
}

std::string TCharType::GetSQL(ISQLGrammar& grammar) {
    // The varying flag picks the VarChar form; otherwise the fixed Char form is used.
    return varying_ ? grammar.VarCharType(*this) : grammar.CharType(*this);
}

TDeleteStatement::TDeleteStatement(std::string tableName, ISQLClausePtr where)
    : tableName_(std::move(tableName)), where_(OrEmptyWhere(std::move(where))) {}

TExistsPredicate::TExistsPredicate(ISQLClausePtr subquery)
    : subquery_(Required(std::move(subquery), "TExistsPredicate", "The subquery")) {}

std::string TTextClause::GetSQL(ISQLGrammar& grammar) {
    // The flag picks which of the two text-clause grammar methods renders this clause.
    return second_ ? grammar.SecondTextClause(*this) : grammar.FirstTextClause(*this);
}

TAggregateFunction::TAggregateFunction(TAggregateKind kind, ISQLClausePtr argument,
                                       ISetQuantifierPtr quantifier)
    : kind_(kind), argument_(argument ? std::move(argument) : MakeAs<ISQLClause, TTextClause>()),
      quantifier_(OrEmpty(std::move(quantifier))) {}

std::string TAggregateFunction::GetSQL(ISQLGrammar& grammar) {
    switch (kind_) {
    case TAggregateKind::Avg:
        return grammar.AvgFunction(*this);
    case TAggregateKind::Count:
        return grammar.CountFunction(*this);
    case TAggregateKind::Max:
        return grammar.MaxFunction(*this);
    case TAggregateKind::Min:
        return grammar.MinFunction(*this);
    case TAggregateKind::Sum:
        return grammar.SumFunction(*this);
    }
    return {};
}

TFromClause::TFromClause(ISQLClausePtr tableReference)
    : tableReference_(Required(std::move(tableReference), "TFromClause", "The table reference")) {}

TJoinedTable::TJoinedTable(TJoinKind kind, IInterfacePtr left, IInterfacePtr right, ISQLClausePtr condition)
    : kind_(kind), left_(Required(std::move(left), "TJoinedTable", "The left side")),
      right_(Required(std::move(right), "TJoinedTable", "The right side")),
      condition_(Required(std::move(condition), "TJoinedTable", "The join condition")) {}

std::string TJoinedTable::GetSQL(ISQLGrammar& grammar) {
    switch (kind_) {
    case TJoinKind::FullOuter:
        return grammar.FullOuterJoin(*this);
    case TJoinKind::Inner:
        return grammar.InnerJoin(*this);
    case TJoinKind::LeftOuter:
        return grammar.LeftOuterJoin(*this);
    case TJoinKind::RightOuter:
        return grammar.RightOuterJoin(*this);
    }
    return {};
}

TGroupByClause::TGroupByClause(const std::vector<std::string>& names, ISetQuantifierPtr quantifier)
    : TNameList(names), quantifier_(OrEmpty(std::move(quantifier))) {}

void TINPredicateValue::Add(const IINListItemPtr& item) {
    items_.push_back(Required(item, "TINPredicateValue", "The item"));
}

void TINPredicateValue::AddValue(const Variant& value, bool quoted) {
    // Builds the list item from the value and its quoted flag, so callers need not make it
    // themselves.
    items_.push_back(MakeAs<IINListItem, TINListItem>(value, quoted));
}

int32_t TINPredicateValue::GetCount() {
    return static_cast<int32_t>(items_.size());
}
IINListItemPtr TINPredicateValue::GetItem(int32_t index) {
    return ItemAt(items_, index);
}

void TINPredicateValue::Delete(int32_t index) {
    // ItemAt serves only as the bounds check, so a bad index raises before erase is reached.
    ItemAt(items_, index);
    items_.erase(items_.begin() + index);
}

TINPredicate::TINPredicate(std::string expression, IINPredicateValuePtr values, bool negated)
    : expression_(std::move(expression)),
      values_(values ? std::move(values) : MakeAs<IINPredicateValue, TINPredicateValue>()),
      negated_(negated) {}

TInsertStatement::TInsertStatement(std::string tableName, ISQLClausePtr subquery)
    // Unnamed values are allowed (VALUES without a column list), so the catalog takes empty IDs.
    : tableName_(std::move(tableName)),
      values_(MakeAs<ICatalog_Intf, TCatalog_Intf>(std::string(), true, true)),
      subquery_(std::move(subquery)) {}

void TInsertStatement::AddValue(const std::string& column, const IInterfacePtr& value) {
    // A missing value raises before the catalog is touched.
    values_->Add(column, Required(value, "TInsertStatement", "The value"));
    // The count rises only after Add returns, so a failed add leaves it unchanged.
    ++valueCount_;
}

TLikePredicate::TLikePredicate(IInterfacePtr value, std::string pattern, bool negated)
    : value_(Required(std::move(value), "TLikePredicate", "The tested value")), pattern_(std::move(pattern)),
      negated_(negated) {}

TNotCondition::TNotCondition(ISQLClausePtr condition)
    : condition_(Required(std::move(condition), "TNotCondition", "The condition")) {}

TSortSpecification::TSortSpecification(std::string sortKey, bool descending, INullOrderingPtr nullOrdering)
    : sortKey_(std::move(sortKey)), descending_(descending) {
    // The constructor goes through the setter, so both share the same default for a missing null
    // ordering.
    SetNullOrdering(nullOrdering);
}

void TSortSpecification::SetNullOrdering(const INullOrderingPtr& nullOrdering) {
    nullOrdering_ = nullOrdering ? nullOrdering : MakeAs<INullOrdering, TNullOrdering>();
}

void TOrderByClause::Add(const ISortSpecificationPtr& item) {
    items_.push_back(Required(item, "TOrderByClause", "The sort specification"));
}

int32_t TOrderByClause::GetCount() {
    return static_cast<int32_t>(items_.size());
}
ISortSpecificationPtr TOrderByClause::GetItem(int32_t index) {
    return ItemAt(items_, index);
}

void TOrderByClause::AddKey(std::string sortKey, bool descending, INullOrderingPtr nullOrdering) {
    // Wraps the key in a sort specification; a missing null ordering gets the default there.
    Add(MakeAs<ISortSpecification, TSortSpecification>(std::move(sortKey), descending,
                                                       std::move(nullOrdering)));
}

TDerivedColumn::TDerivedColumn(ISQLClausePtr expression, std::string alias)
    : expression_(Required(std::move(expression), "TDerivedColumn", "The expression")),
      alias_(std::move(alias)) {}

void TSelectList::Add(const IDerivedColumnPtr& column) {
    items_.push_back(Required(column, "TSelectList", "The column"));
}

void TSelectList::AddColumn(const ISQLClausePtr& expression, const std::string& alias) {
    // A missing expression raises from the TDerivedColumn constructor, and the list stays
    // unchanged.
    Add(MakeAs<IDerivedColumn, TDerivedColumn>(expression, alias));
}

int32_t TSelectList::GetCount() {
    return static_cast<int32_t>(items_.size());
}
IDerivedColumnPtr TSelectList::GetItem(int32_t index) {
    return ItemAt(items_, index);
}

TWhenClause::TWhenClause(ISQLClausePtr condition, std::string result)
    : condition_(Required(std::move(condition), "TWhenClause", "The condition")), result_(std::move(result)) {
}

TCaseExpression::TCaseExpression(std::string operand, IWhenClausePtr when, std::string elseText)
    : operand_(std::move(operand)), when_(Required(std::move(when), "TCaseExpression", "The WHEN part")),
      else_(std::move(elseText)) {}

TTableExpression::TTableExpression(IFromClausePtr from, IWhereClausePtr where, IGroupByClausePtr groupBy,
                                   IHavingClausePtr having, IOrderByClausePtr orderBy)
    : from_(std::move(from)), where_(std::move(where)), groupBy_(std::move(groupBy)),
      having_(std::move(having)), orderBy_(std::move(orderBy)) {}

TSelectStatement::TSelectStatement(ISelectListPtr selectList, ITableExpressionPtr tableExpression,
                                   ISetQuantifierPtr quantifier)
    : selectList_(selectList ? std::move(selectList) : MakeAs<ISelectList, TSelectList>()),
      tableExpression_(tableExpression ? std::move(tableExpression)
                                       : MakeAs<ITableExpression, TTableExpression>()),
      quantifier_(OrEmpty(std::move(quantifier))) {}

TUpdateStatement::TUpdateStatement(std::string tableName, ISQLClausePtr where)
    : tableName_(std::move(tableName)), where_(OrEmptyWhere(std::move(where))) {}

void TUpdateStatement::AddAssignment(const std::string& column, const IInterfacePtr& value) {
    auto item = MakeAs<IIntfItem, TIntfItem>();
    // The value is checked before the item is pushed, so a missing value leaves the assignments
    // unchanged.
    item->SetID(column);
    item->SetIntf(Required(value, "TUpdateStatement", "The value"));
    assignments_.push_back(std::move(item));
}

void TUpdateStatement::SetWhere(const ISQLClausePtr& where) {
    // Passing none restores an empty where clause instead of clearing the part.
    where_ = OrEmptyWhere(where);
}
IPtr<IIntfItem> TUpdateStatement::GetAssignment(int32_t index) {
    // Assignments keep their order of addition, and a duplicate column is kept as its own item.
    return ItemAt(assignments_, index);
}
int32_t TUpdateStatement::GetAssignmentCount() {
    return static_cast<int32_t>(assignments_.size());
}
