#pragma once
// Filter expressions of the client dataset: comparisons of fields and literals joined by AND, OR and
// NOT, with parentheses and IS [NOT] NULL.

#include "platform/data/DB.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A literal of an expression: a quoted text, a number, True or False.
struct TFilterLiteral {
    enum class Kind { Text, Number, Boolean } kind = Kind::Text;
    std::string text;
    double number = 0;
    bool boolean = false;
};

// Parses one literal (a default expression); raises EDatabaseError when the text is not one.
TFilterLiteral ParseFilterLiteral(std::string_view text);

class TFilterExpression {
public:
    // Looks a field up by name; nullptr when there is none.
    using TResolver = std::function<const TField*(std::string_view)>;

    // Raises EDatabaseError naming the fault and its position for a malformed expression or an
    // unknown field.
    static std::unique_ptr<TFilterExpression> Parse(std::string_view text, const TResolver& resolve);
    ~TFilterExpression();

    bool Matches(const std::vector<TCell>& values) const;

    struct TNode;

    TFilterExpression() = default;

private:
    std::vector<TNode> nodes_;
    int root_ = -1;
    friend class TFilterParser;
};
