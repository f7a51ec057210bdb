/*
 * Tests the SQL builder's clause objects apart from their text. Constructors and Add methods must
 * refuse a missing required part with ESQLClauseError, and list accessors must range-check indexes
 * with EListError. Releasing the last reference to a root must free a whole clause tree. The
 * default grammar must be created by InitializeSQLBuilder or by the framework start-up, and
 * cleared by the matching finalizer. Tests that change DefaultGrammar record whether it existed
 * and restore that state before they finish.
 */
#include "framework/SQL.Builder.h"

#include "framework/Framework.Units.h"
#include "framework/SQL.Grammar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Wraps raw text as a clause, to serve as any required clause or value part.
ISQLClausePtr Text(const std::string& text) {
    return MakeAs<ISQLClause, TTextClause>(text);
}

// Each case leaves exactly one required part null. The expected message names both the class and
// the part.
TEST(SQLBuilderTest, PartsWithoutAnEmptyFormAreRefused) {
    const ISQLClausePtr none;
    const IInterfacePtr noValue;
    const IInterfacePtr value = Text("x");
    struct Case {
        const char* message;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"TBetweenPredicate: The low value is required.",
         [&] { MakeAs<ISQLClause, TBetweenPredicate>("A", noValue, value); }},
        {"TBetweenPredicate: The high value is required.",
         [&] { MakeAs<ISQLClause, TBetweenPredicate>("A", value, noValue); }},
        {"TNestedClause: The clause is required.", [&] { MakeAs<ISQLClause, TNestedClause>(none); }},
        {"TComparisonPredicate: The operator is required.",
         [&] { MakeAs<ISQLClause, TComparisonPredicate>("A", none, value); }},
        {"TColumnDefinition: The data type is required.",
         [&] { MakeAs<IColumnDefinition, TColumnDefinition>("Code", none); }},
        {"TExistsPredicate: The subquery is required.", [&] { MakeAs<ISQLClause, TExistsPredicate>(none); }},
        {"TFromClause: The table reference is required.", [&] { MakeAs<ISQLClause, TFromClause>(none); }},
        {"TJoinedTable: The left side is required.",
         [&] { MakeAs<ISQLClause, TJoinedTable>(TJoinKind::Inner, noValue, value, Text("c")); }},
        {"TJoinedTable: The right side is required.",
         [&] { MakeAs<ISQLClause, TJoinedTable>(TJoinKind::Inner, value, noValue, Text("c")); }},
        {"TJoinedTable: The join condition is required.",
         [&] { MakeAs<ISQLClause, TJoinedTable>(TJoinKind::Inner, value, value, none); }},
        {"TLikePredicate: The tested value is required.",
         [&] { MakeAs<ISQLClause, TLikePredicate>(noValue, "A%"); }},
        {"TNotCondition: The condition is required.", [&] { MakeAs<ISQLClause, TNotCondition>(none); }},
        {"TDerivedColumn: The expression is required.",
         [&] { MakeAs<IDerivedColumn, TDerivedColumn>(none); }},
        {"TWhenClause: The condition is required.", [&] { MakeAs<IWhenClause, TWhenClause>(none, "1"); }},
        {"TCaseExpression: The WHEN part is required.",
         [&] { MakeAs<ISQLClause, TCaseExpression>("S", IWhenClausePtr()); }},
        {"TClauseList: An item is required.",
         [&] { MakeAs<IClauseList, TClauseList>(TClauseListKind::And)->Add(none); }},
        {"TInsertStatement: The value is required.",
         [&] { MakeAs<IInsertStatement, TInsertStatement>("Item")->AddValue("Code", noValue); }},
        {"TUpdateStatement: The value is required.",
         [&] { MakeAs<IUpdateStatement, TUpdateStatement>("Item")->AddAssignment("Code", noValue); }},
        {"TOrderByClause: The sort specification is required.",
         [&] { MakeAs<IOrderByClause, TOrderByClause>()->Add(nullptr); }},
        {"TSelectList: The column is required.", [&] { MakeAs<ISelectList, TSelectList>()->Add(nullptr); }},
        {"TINPredicateValue: The item is required.",
         [&] { MakeAs<IINPredicateValue, TINPredicateValue>()->Add(nullptr); }},
        {"TColumnDefinitionList: The column is required.",
         [&] { MakeAs<IColumnDefinitionList, TColumnDefinitionList>()->AddColumn(nullptr); }},
    };
    // ADD_FAILURE is used instead of FAIL so the loop continues and checks every remaining case.
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const ESQLClauseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(SQLBuilderTest, ListsCheckTheirIndexesAndTheirItems) {
    // Two names, so only indexes 0 and 1 are valid. Both 2 and -1 must raise EListError.
    auto names = MakeAs<INameList, TNameList>(std::vector<std::string>{"a", "b"});
    auto in = MakeAs<IINPredicateValue, TINPredicateValue>();
    in->AddValue(1, false);
    in->AddValue("x", true);
    // After deleting index 0 only "x" remains. Index 1 is then out of range for both GetItem and
    // Delete.
    in->Delete(0);
    ASSERT_EQ(in->GetCount(), 1);
    EXPECT_EQ(in->GetItem(0)->GetValue().AsString(), "x");

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"name past the end", [&] { names->GetItem(2); }},
        {"negative name", [&] { names->GetItem(-1); }},
        {"clause list", [&] { MakeAs<IClauseList, TClauseList>(TClauseListKind::Or)->GetItem(0); }},
        {"IN item", [&] { in->GetItem(1); }},
        {"IN delete", [&] { in->Delete(1); }},
        {"key column", [&] { MakeAs<ICreateTable, TCreateTable>("T")->GetKeyColumn(0); }},
        {"column", [&] { MakeAs<IColumnDefinitionList, TColumnDefinitionList>()->GetColumn(0); }},
        {"assignment", [&] { MakeAs<IUpdateStatement, TUpdateStatement>("T")->GetAssignment(0); }},
        {"sort specification", [&] { MakeAs<IOrderByClause, TOrderByClause>()->GetItem(0); }},
        {"derived column", [&] { MakeAs<ISelectList, TSelectList>()->GetItem(0); }},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.call(), EListError) << c.name;

    // The column list is also a plain interface list; an item put there that is no column definition
    // is reported, not used as one.
    auto columns = MakeAs<IColumnDefinitionList, TColumnDefinitionList>();
    columns->AddColumn(
        MakeAs<IColumnDefinition, TColumnDefinition>("Code", MakeAs<ISQLClause, TCharType>(3, true)));
    // Add takes any interface, because the column list is also a plain interface list. The count
    // is 2, yet GetColumn(1) must raise an error that names index 1 rather than return a wrong
    // kind of item.
    columns->Add(Text("stranger"));
    EXPECT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumn(0)->GetName(), "Code");
    try {
        columns->GetColumn(1);
        ADD_FAILURE();
    } catch (const ESQLClauseError& e) {
        EXPECT_EQ(e.Message(), "TColumnDefinitionList: item 1 is not a column definition.");
    }
}

// Number of live TCountedClause objects, used to show that a whole tree is freed.
int gClausesAlive = 0;

class TCountedClause : public TInterfacedObject, public ISQLClause {
    QX_CLASS(TCountedClause, TInterfacedObject, ISQLClause)
public:
    TCountedClause() { ++gClausesAlive; }
    ~TCountedClause() override { --gClausesAlive; }
    // Renders as "c", which lets the expected SQL show where each counted clause landed.
    std::string GetSQL(ISQLGrammar&) override { return "c"; }
};

// Six counted clauses go into the tree: two in the AND list, three in the join (left side, right
// side and condition), and one select column.
TEST(SQLBuilderTest, ATreeIsReleasedFromItsRoot) {
    {
        auto counted = [] { return MakeAs<ISQLClause, TCountedClause>(); };
        auto where = MakeAs<IWhereClause, TWhereClause>(MakeAs<ISQLClause, TClauseList>(
            TClauseListKind::And, std::vector<ISQLClausePtr>{counted(), counted()}));
        auto from = MakeAs<IFromClause, TFromClause>(
            MakeAs<ISQLClause, TJoinedTable>(TJoinKind::Inner, counted(), counted(), counted()));
        auto select = MakeAs<ISelectList, TSelectList>();
        select->AddColumn(counted(), "");
        ISQLClausePtr root = MakeAs<ISQLClause, TSelectStatement>(
            select, MakeAs<ITableExpression, TTableExpression>(from, where));
        where = nullptr;
        from = nullptr;
        select = nullptr;
        EXPECT_EQ(gClausesAlive, 6);
        EXPECT_EQ(root->GetSQL(*MakeAs<ISQLGrammar, TSQL2003GrammarEngine>()),
                  "SELECT   c \r\nFROM c INNER JOIN c ON (c)\r\nWHERE (c\r\nAND c)");
    }
    // Leaving the scope releases the root, and that alone must free all six.
    EXPECT_EQ(gClausesAlive, 0);
}

TEST(SQLBuilderTest, StartUpMakesTheDefaultGrammar) {
    // Remembers whether a default grammar existed, so the test can restore that state at the end.
    const bool wasMade = static_cast<bool>(DefaultGrammar);
    FinalizeSQLBuilder();
    EXPECT_FALSE(DefaultGrammar);
    InitializeSQLBuilder();
    ASSERT_TRUE(DefaultGrammar);
    // The default grammar must be the SQL-2003 engine, which the DROP TABLE text below confirms.
    auto* engine = dynamic_cast<TSQL2003GrammarEngine*>(DefaultGrammar.get());
    ASSERT_NE(engine, nullptr);
    ISQLClausePtr drop = MakeAs<ISQLClause, TDropTable>("Item");
    EXPECT_EQ(drop->GetSQL(*DefaultGrammar), "DROP TABLE Item");
    FinalizeSQLBuilder();
    EXPECT_FALSE(DefaultGrammar);
    if (wasMade)
        InitializeSQLBuilder();
}

TEST(SQLBuilderTest, TheFrameworkStartUpMakesAndReleasesTheDefaultGrammar) {
    // Runs only when the framework is not started yet, since the test ends with
    // FinalizeFrameworkUnits.
    if (FrameworkUnitsInitialized())
        GTEST_SKIP() << "the framework is already started";
    const bool wasMade = static_cast<bool>(DefaultGrammar);
    // Clears the default grammar so that only InitializeFrameworkUnits can be the one that creates
    // it.
    FinalizeSQLBuilder();
    InitializeFrameworkUnits();
    EXPECT_TRUE(dynamic_cast<TSQL2003GrammarEngine*>(DefaultGrammar.get()));
    FinalizeFrameworkUnits();
    EXPECT_FALSE(DefaultGrammar);
    if (wasMade)
        InitializeSQLBuilder();
}

} // namespace
