/*
 * Turns filter text into a flat tree of nodes and tests records against it. TLexer splits the text
 * into tokens, each with a 1-based position for error messages. TFilterParser reads them by
 * recursive descent, with OR binding loosest, then AND, then NOT. It resolves names to fields
 * through the caller's resolver, converts each literal to the kind of the field it is compared
 * with, and folds comparisons that involve no field into constants. Matches then walks the nodes
 * for one record's cells with an explicit stack, and ParseFilterLiteral reuses the lexer to read a
 * single literal.
 */
#include "platform/data/DBFilter.h"

#include <cmath>

// Nodes refer to their children by index into the expression's node vector. And and Or use both
// left and right, while Not uses only left and leaves right at -1.
struct TFilterExpression::TNode {
    enum class Kind { And, Or, Not, Compare, IsNull, Constant } kind = Kind::Constant;
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge } op = Op::Eq;
    int left = -1, right = -1; // child nodes
    // Compare and IsNull operands: a field index, or -1 and a constant.
    int leftField = -1, rightField = -1;
    // Literal operands, already converted at parse time to the kind of the field on the other
    // side.
    TCell leftValue, rightValue;
    bool negate = false; // IS NOT NULL
    // The fixed result of a Constant node.
    bool constant = false;
};

namespace {

using TNode = TFilterExpression::TNode;

// Keywords arrive as their own kinds, and any other word arrives as Name.
enum class TTok { End, Name, Text, Number, LParen, RParen, Op, And, Or, Not, Is, Null, True, False };

struct TToken {
    TTok kind = TTok::End;
    std::string text;
    // For End this is the text length plus one.
    size_t pos = 0; // 1-based
};

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// A name may contain digits and dots but cannot start with them, so "Orders.Total" is one name.
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TLexer {
public:
    explicit TLexer(std::string_view text) : s_(text) {}

    [[noreturn]] void Fail(const std::string& what, size_t pos) const {
        throw EDatabaseError("Filter expression incorrectly formatted: " + what + " at position " +
                             std::to_string(pos) + " of \"" + std::string(s_) + "\"");
    }

    // Skips blanks, then returns one token, or End once the text is used up; text that fits no
    // token raises through Fail.
    TToken Next() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
        TToken t;
        t.pos = i_ + 1;
        if (i_ >= s_.size())
            return t;
        char c = s_[i_];
        // Inside quotes a doubled quote stands for one quote, so 'it''s' gives it's. A missing
        // closing quote fails at the position of the opening one.
        if (c == '\'') {
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    Fail("unterminated quoted text", t.pos);
                if (s_[i_] == '\'') {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        t.text += '\'';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t.text += s_[i_++];
            }
            t.kind = TTok::Text;
            return t;
        }
        // Everything up to the first ']' is taken as the name, spaces included, and a ']' cannot
        // be escaped. A bracketed name is always a Name, even one spelled like a keyword, and "[]"
        // fails.
        if (c == '[') {
            size_t end = s_.find(']', i_);
            if (end == std::string_view::npos || end == i_ + 1)
                Fail("unterminated or empty [field name]", t.pos);
            t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
            i_ = end + 1;
            t.kind = TTok::Name;
            return t;
        }
        // A sign or dot starts a number only when a digit or dot follows it. So "-5" is one Number
        // token, while "- x" fails on the "-".
        if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && i_ + 1 < s_.size() &&
                           (IsDigit(s_[i_ + 1]) || s_[i_ + 1] == '.'))) {
            size_t start = i_++;
            while (i_ < s_.size() && (IsDigit(s_[i_]) || s_[i_] == '.'))
                ++i_;
            // The exponent is taken only when digits follow it; otherwise the scan backs up to the
            // "e", which the name-character check below then rejects, as in "1e".
            if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
                size_t save = i_++;
                if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+'))
                    ++i_;
                if (i_ < s_.size() && IsDigit(s_[i_])) {
                    while (i_ < s_.size() && IsDigit(s_[i_]))
                        ++i_;
                } else {
                    i_ = save;
                }
            }
            t.text = std::string(s_.substr(start, i_ - start));
            double v = 0;
            // The digit and dot scan accepts text such as "1.2.3", so the number is checked here.
            if (!ParseFloatText(t.text, v))
                Fail("\"" + t.text + "\" is not a number", t.pos);
            // A number may not run straight into a name, as in "12abc".
            if (i_ < s_.size() && IsNameChar(s_[i_]))
                Fail("unexpected \"" + std::string(1, s_[i_]) + "\"", i_ + 1);
            t.kind = TTok::Number;
            return t;
        }
        if (IsNameStart(c)) {
            size_t start = i_;
            while (i_ < s_.size() && IsNameChar(s_[i_]))
                ++i_;
            t.text = std::string(s_.substr(start, i_ - start));
            static const std::pair<const char*, TTok> words[] = {
                {"AND", TTok::And},   {"OR", TTok::Or},     {"NOT", TTok::Not},    {"IS", TTok::Is},
                {"NULL", TTok::Null}, {"TRUE", TTok::True}, {"FALSE", TTok::False}};
            t.kind = TTok::Name;
            // Keywords match through SameName, so a bare word spelled like a keyword is never read
            // as a field name.
            for (const auto& [w, k] : words)
                if (SameName(t.text, w))
                    t.kind = k;
            return t;
        }
        if (c == '(' || c == ')') {
            ++i_;
            t.kind = c == '(' ? TTok::LParen : TTok::RParen;
            t.text = std::string(1, c);
            return t;
        }
        if (c == '=' || c == '<' || c == '>') {
            t.kind = TTok::Op;
            t.text = std::string(1, c);
            ++i_;
            // Joins "<=", ">=" and "<>". "=" never takes a second character, so "==" lexes as two
            // tokens, and the parser then fails on the second.
            if (i_ < s_.size() && c != '=' && (s_[i_] == '=' || (c == '<' && s_[i_] == '>'))) {
                t.text += s_[i_];
                ++i_;
            }
            return t;
        }
        Fail("unexpected \"" + std::string(1, c) + "\"", t.pos);
    }

private:
    // A view of the caller's text, which must outlive the lexer.
    std::string_view s_;
    size_t i_ = 0;
};

// Numbers compare as numbers whatever their cell kind; anything else only with its own kind.
bool CompareValues(const TCell& a, const TCell& b, int& result) {
    auto num = [](const TCell& c, double& d) {
        if (const auto* i = std::get_if<int64_t>(&c)) {
            d = static_cast<double>(*i);
            return true;
        }
        if (const auto* f = std::get_if<double>(&c)) {
            d = *f;
            return true;
        }
        return false;
    };
    // Two integers compare exactly, before any conversion to double could lose precision beyond
    // 2^53.
    if (const auto* x = std::get_if<int64_t>(&a))
        if (const auto* y = std::get_if<int64_t>(&b)) {
            result = *x < *y ? -1 : *x > *y;
            return true;
        }
    // An integer against a double compares as doubles.
    double x, y;
    if (num(a, x) && num(b, y)) {
        result = x < y ? -1 : x > y;
        return true;
    }
    if (const auto* s = std::get_if<std::string>(&a))
        if (const auto* t = std::get_if<std::string>(&b)) {
            // Byte-wise comparison, so text comparison is case-sensitive.
            int c = s->compare(*t);
            result = c < 0 ? -1 : c > 0;
            return true;
        }
    if (const auto* p = std::get_if<bool>(&a))
        if (const auto* q = std::get_if<bool>(&b)) {
            // false orders before true.
            result = int(*p) - int(*q);
            return true;
        }
    // Mismatched kinds, such as text against a number, report no result.
    return false;
}

// Turns a three-way result into the truth of the operator; for example Le with c = -1 holds.
bool Holds(TNode::Op op, int c) {
    switch (op) {
    case TNode::Op::Eq:
        return c == 0;
    case TNode::Op::Ne:
        return c != 0;
    case TNode::Op::Lt:
        return c < 0;
    case TNode::Op::Gt:
        return c > 0;
    case TNode::Op::Le:
        return c <= 0;
    case TNode::Op::Ge:
        return c >= 0;
    }
    return false;
}

} // namespace

// Keeps one token of lookahead in tok_, read first by the constructor. Run builds nodes into out_
// and sets its root.
class TFilterParser {
public:
    TFilterParser(std::string_view text, const TFilterExpression::TResolver& resolve, TFilterExpression& out)
        : lex_(text), resolve_(resolve), out_(out) {
        tok_ = lex_.Next();
    }

    // Rejects empty text, and trailing tokens such as the "B" in "A = 1 B".
    void Run() {
        if (tok_.kind == TTok::End)
            lex_.Fail("empty expression", tok_.pos);
        out_.root_ = Or();
        if (tok_.kind != TTok::End)
            lex_.Fail("unexpected \"" + tok_.text + "\"", tok_.pos);
    }

private:
    struct TOperand {
        enum class Kind { Field, Literal, Null } kind = Kind::Literal;
        const TField* field = nullptr;
        TFilterLiteral literal;
        size_t pos = 0;
    };

    void Advance() { tok_ = lex_.Next(); }

    // Returns the index of the new node. Callers index the node vector again after each Add,
    // because emplace_back may move the nodes.
    int Add(TNode::Kind kind) {
        out_.nodes_.emplace_back();
        out_.nodes_.back().kind = kind;
        return static_cast<int>(out_.nodes_.size()) - 1;
    }

    int Binary(TNode::Kind kind, int left, int right) {
        int at = Add(kind);
        out_.nodes_[static_cast<size_t>(at)].left = left;
        out_.nodes_[static_cast<size_t>(at)].right = right;
        return at;
    }

    // Left-associative, so "a OR b OR c" becomes Or(Or(a, b), c). AND binds tighter, so "a OR b
    // AND c" becomes Or(a, And(b, c)).
    int Or() {
        int left = And();
        while (tok_.kind == TTok::Or) {
            Advance();
            int right = And();
            left = Binary(TNode::Kind::Or, left, right);
        }
        return left;
    }

    int And() {
        int left = Not();
        while (tok_.kind == TTok::And) {
            Advance();
            int right = Not();
            left = Binary(TNode::Kind::And, left, right);
        }
        return left;
    }

    // depth_ counts NOT chains and parentheses together; capping it at 200 bounds the parser's
    // recursion.
    int Not() {
        if (tok_.kind == TTok::Not) {
            if (++depth_ > 200)
                lex_.Fail("expression nested too deeply", tok_.pos);
            Advance();
            int inner = Not();
            --depth_;
            return Binary(TNode::Kind::Not, inner, -1);
        }
        return Primary();
    }

    // Reads a parenthesised group, an IS [NOT] NULL test, a boolean field standing alone, or a
    // comparison.
    int Primary() {
        if (tok_.kind == TTok::LParen) {
            if (++depth_ > 200)
                lex_.Fail("expression nested too deeply", tok_.pos);
            size_t pos = tok_.pos;
            Advance();
            int inner = Or();
            if (tok_.kind != TTok::RParen)
                lex_.Fail("missing \")\" for the \"(\" at position " + std::to_string(pos), tok_.pos);
            Advance();
            --depth_;
            return inner;
        }
        TOperand left = Operand();
        if (tok_.kind == TTok::Is) {
            Advance();
            bool negate = false;
            if (tok_.kind == TTok::Not) {
                negate = true;
                Advance();
            }
            if (tok_.kind != TTok::Null)
                lex_.Fail("expected NULL after IS", tok_.pos);
            Advance();
            return NullTest(left, negate);
        }
        if (tok_.kind != TTok::Op) {
            // "Active" alone is read as "Active = True".
            if (left.kind == TOperand::Kind::Field && left.field->Kind() == TValueKind::Boolean) {
                // A boolean field alone is a condition of its own.
                TOperand t;
                t.literal.kind = TFilterLiteral::Kind::Boolean;
                t.literal.boolean = true;
                return Compare(left, TNode::Op::Eq, t);
            }
            lex_.Fail(tok_.kind == TTok::End ? "expected a comparison"
                                             : "expected a comparison, not \"" + tok_.text + "\"",
                      tok_.pos);
        }
        std::string opText = tok_.text;
        // The lexer produces only these six operator texts, so whatever remains here is ">=".
        TNode::Op op = opText == "="    ? TNode::Op::Eq
                       : opText == "<>" ? TNode::Op::Ne
                       : opText == "<"  ? TNode::Op::Lt
                       : opText == ">"  ? TNode::Op::Gt
                       : opText == "<=" ? TNode::Op::Le
                                        : TNode::Op::Ge;
        Advance();
        TOperand right = Operand();
        // NULL with = or <> becomes a null test, so "X <> NULL" means X IS NOT NULL. "NULL = NULL"
        // folds to true, and "5 = NULL" folds to false.
        if (right.kind == TOperand::Kind::Null || left.kind == TOperand::Kind::Null) {
            if (op != TNode::Op::Eq && op != TNode::Op::Ne)
                lex_.Fail("NULL can only be compared with = or <>", right.pos);
            return NullTest(left.kind == TOperand::Kind::Null ? right : left, op == TNode::Op::Ne);
        }
        return Compare(left, op, right);
    }

    TOperand Operand() {
        TOperand o;
        o.pos = tok_.pos;
        switch (tok_.kind) {
        case TTok::Name: {
            o.kind = TOperand::Kind::Field;
            o.field = resolve_(tok_.text);
            // An unknown field raises the plain "not found" error, without the formatted prefix or
            // a position.
            if (!o.field)
                throw EDatabaseError("Field '" + tok_.text + "' not found");
            if (o.field->Kind() == TValueKind::Nested)
                lex_.Fail("field '" + tok_.text + "' holds a nested dataset", tok_.pos);
            break;
        }
        case TTok::Text:
            o.literal.kind = TFilterLiteral::Kind::Text;
            o.literal.text = tok_.text;
            break;
        case TTok::Number:
            o.literal.kind = TFilterLiteral::Kind::Number;
            o.literal.text = tok_.text;
            (void)ParseFloatText(tok_.text, o.literal.number);
            break;
        case TTok::True:
        case TTok::False:
            o.literal.kind = TFilterLiteral::Kind::Boolean;
            o.literal.boolean = tok_.kind == TTok::True;
            o.literal.text = o.literal.boolean ? "True" : "False";
            break;
        case TTok::Null:
            o.kind = TOperand::Kind::Null;
            break;
        case TTok::End:
            lex_.Fail("expected a field name or a value at the end", tok_.pos);
        default:
            lex_.Fail("expected a field name or a value, not \"" + tok_.text + "\"", tok_.pos);
        }
        Advance();
        return o;
    }

    // The literal as a value of the field's kind, so that the comparison is the field's own.
    TCell Convert(const TFilterLiteral& lit, const TField* field, size_t pos) {
        // A literal with no field opposite keeps its own kind: text, double or bool.
        TValueKind kind = field ? field->Kind() : TValueKind::Text;
        if (!field) {
            switch (lit.kind) {
            case TFilterLiteral::Kind::Text:
                return lit.text;
            case TFilterLiteral::Kind::Number:
                return lit.number;
            case TFilterLiteral::Kind::Boolean:
                return lit.boolean;
            }
        }
        try {
            // A number keeps its double value against integer, float and date-time fields, and
            // CompareValues compares it numerically. Date-time fields are compared through their
            // numeric value.
            if (lit.kind == TFilterLiteral::Kind::Number &&
                (kind == TValueKind::Integer || kind == TValueKind::Float))
                return lit.number;
            if (lit.kind == TFilterLiteral::Kind::Boolean && kind == TValueKind::Boolean)
                return lit.boolean;
            if (lit.kind == TFilterLiteral::Kind::Number &&
                (kind == TValueKind::Date || kind == TValueKind::Time || kind == TValueKind::DateTime))
                return lit.number;
            // Any other pairing goes through the field's own text conversion, so the quoted text
            // '5' becomes an integer for an Integer field. A result that comes back null is
            // rejected.
            TCell c = field->CellFromText(lit.text);
            if (CellIsNull(c))
                lex_.Fail("an empty value cannot be compared with field '" + field->FieldName() + "'", pos);
            return c;
        } catch (const EConvertError&) {
            lex_.Fail("'" + lit.text + "' cannot be compared with field '" + field->FieldName() + "'", pos);
        } catch (const EDatabaseError& e) {
            // Lets the formatted failure raised just above pass through unchanged, instead of
            // being reworded.
            if (std::string_view(e.Message()).starts_with("Filter expression"))
                throw;
            lex_.Fail("'" + lit.text + "' cannot be compared with field '" + field->FieldName() + "'", pos);
        }
    }

    int Compare(const TOperand& l, TNode::Op op, const TOperand& r) {
        // Two fields must have the same kind, both be numeric, or both be textual (Text or Blob).
        if (l.kind == TOperand::Kind::Field && r.kind == TOperand::Kind::Field) {
            auto numeric = [](TValueKind k) { return k == TValueKind::Integer || k == TValueKind::Float; };
            auto textual = [](TValueKind k) { return k == TValueKind::Text || k == TValueKind::Blob; };
            TValueKind a = l.field->Kind(), b = r.field->Kind();
            if (a != b && !(numeric(a) && numeric(b)) && !(textual(a) && textual(b)))
                lex_.Fail("fields '" + l.field->FieldName() + "' and '" + r.field->FieldName() +
                              "' hold values of different kinds",
                          r.pos);
        }
        TCell leftValue, rightValue;
        if (l.kind != TOperand::Kind::Field)
            leftValue = Convert(l.literal, r.kind == TOperand::Kind::Field ? r.field : nullptr, l.pos);
        if (r.kind != TOperand::Kind::Field)
            rightValue = Convert(r.literal, l.kind == TOperand::Kind::Field ? l.field : nullptr, r.pos);
        // Two literals fold into a constant at parse time; "1 = 'a'" fails because the kinds
        // differ.
        if (l.kind != TOperand::Kind::Field && r.kind != TOperand::Kind::Field) {
            int c = 0;
            if (!CompareValues(leftValue, rightValue, c))
                lex_.Fail("values of different kinds are compared", r.pos);
            int k = Add(TNode::Kind::Constant);
            out_.nodes_[static_cast<size_t>(k)].constant = Holds(op, c);
            return k;
        }
        int at = Add(TNode::Kind::Compare);
        TNode& n = out_.nodes_[static_cast<size_t>(at)];
        n.op = op;
        // Stores field indices from TField::Index(), which Matches uses to index the record's
        // values. The values must therefore be in field-index order.
        n.leftField = l.kind == TOperand::Kind::Field ? l.field->Index() : -1;
        n.rightField = r.kind == TOperand::Kind::Field ? r.field->Index() : -1;
        n.leftValue.swap(leftValue);
        n.rightValue.swap(rightValue);
        return at;
    }

    // For a field this builds an IsNull node. For a literal it builds a constant: a value IS NULL
    // is false and IS NOT NULL is true.
    int NullTest(const TOperand& o, bool negate) {
        int at = Add(o.kind == TOperand::Kind::Field ? TNode::Kind::IsNull : TNode::Kind::Constant);
        TNode& n = out_.nodes_[static_cast<size_t>(at)];
        n.negate = negate;
        if (o.kind == TOperand::Kind::Field)
            n.leftField = o.field->Index();
        else
            n.constant = (o.kind == TOperand::Kind::Null) != negate;
        return at;
    }

    TLexer lex_;
    const TFilterExpression::TResolver& resolve_;
    TFilterExpression& out_;
    TToken tok_;
    int depth_ = 0;
};

// Either returns a complete expression or throws; no partly parsed expression escapes.
std::unique_ptr<TFilterExpression> TFilterExpression::Parse(std::string_view text, const TResolver& resolve) {
    auto e = std::make_unique<TFilterExpression>();
    TFilterParser(text, resolve, *e).Run();
    return e;
}

TFilterExpression::~TFilterExpression() = default;

// Each frame's stage counts how many children have been pushed. last carries the result of the
// child that finished most recently back to its parent.
bool TFilterExpression::Matches(const std::vector<TCell>& values) const {
    // Walk iteratively: NOT chains and parentheses may be deep.
    struct Frame {
        int node;
        int stage;
        bool result;
    };
    std::vector<Frame> stack{{root_, 0, false}};
    bool last = false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const TNode& n = nodes_[static_cast<size_t>(f.node)];
        switch (n.kind) {
        case TNode::Kind::Constant:
            last = n.constant;
            stack.pop_back();
            continue;
        case TNode::Kind::IsNull: {
            // The value vector must cover every field index the expression names.
            bool isNull = CellIsNull(values[static_cast<size_t>(n.leftField)]);
            last = isNull != n.negate;
            stack.pop_back();
            continue;
        }
        case TNode::Kind::Compare: {
            const TCell& a = n.leftField >= 0 ? values[static_cast<size_t>(n.leftField)] : n.leftValue;
            const TCell& b = n.rightField >= 0 ? values[static_cast<size_t>(n.rightField)] : n.rightValue;
            int c = 0;
            // A null on either side, or mismatched kinds, makes the comparison false. So "X <> 5"
            // also rejects records whose X is null.
            last = !CellIsNull(a) && !CellIsNull(b) && CompareValues(a, b, c) && Holds(n.op, c);
            stack.pop_back();
            continue;
        }
        case TNode::Kind::Not:
            if (f.stage == 0) {
                // The stage is set before the push, because push_back may move the frame that f
                // refers to.
                f.stage = 1;
                stack.push_back({n.left, 0, false});
            } else {
                last = !last;
                stack.pop_back();
            }
            continue;
        case TNode::Kind::And:
        case TNode::Kind::Or:
            if (f.stage == 0) {
                f.stage = 1;
                stack.push_back({n.left, 0, false});
            } else if (f.stage == 1) {
                // AND is settled by a false left side and OR by a true one. Either way the result
                // already sits in last. At stage 2 last holds the right side's result, which is
                // the node's result.
                bool decided = n.kind == TNode::Kind::And ? !last : last;
                if (decided) {
                    stack.pop_back();
                } else {
                    f.stage = 2;
                    stack.push_back({n.right, 0, false});
                }
            } else {
                stack.pop_back();
            }
            continue;
        }
    }
    return last;
}

// Accepts exactly one quoted text, number, True or False. For example "-1.5e3" gives the number
// -1500. NULL and names are rejected, and lexer errors keep the formatted message.
TFilterLiteral ParseFilterLiteral(std::string_view text) {
    TLexer lex(text);
    TToken t = lex.Next();
    TFilterLiteral lit;
    switch (t.kind) {
    case TTok::Text:
        lit.kind = TFilterLiteral::Kind::Text;
        lit.text = t.text;
        break;
    case TTok::Number:
        lit.kind = TFilterLiteral::Kind::Number;
        lit.text = t.text;
        (void)ParseFloatText(t.text, lit.number);
        break;
    case TTok::True:
    case TTok::False:
        lit.kind = TFilterLiteral::Kind::Boolean;
        lit.boolean = t.kind == TTok::True;
        lit.text = lit.boolean ? "True" : "False";
        break;
    default:
        throw EDatabaseError("\"" + std::string(text) + "\" is not a quoted text, a number, True or False");
    }
    // Trailing tokens are rejected, as in "1 2".
    if (lex.Next().kind != TTok::End)
        throw EDatabaseError("\"" + std::string(text) + "\" is not a quoted text, a number, True or False");
    return lit;
}
