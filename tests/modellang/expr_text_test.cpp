/*
 * Tests how expressions print. Fixed cases give the exact text of toString, whose flag prints
 * plain assignment as ":=". The random test reads each printed text back with a recursive-descent
 * Reader that follows the grammar's precedence and compares its tree with describe's tree of the
 * built node. It then removes each grouping parenthesis pair in turn. Any pair the reader can do
 * without must be one that parenthesesByChoice accepts. Parsed is the common tree form, and
 * linkParents maps each pair to the node it encloses.
 */
#include "mlcore_helpers.h"

#include "modellang/expr.h"
#include "modellang/scope_frame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mlcore;

namespace {

class ExprText : public ::testing::Test {
  public:
    // Ten int symbols are added to frame, along with a two-field record type and a function fn
    // with no parameters that returns an int.
    ExprText() {
        for (const char* name : {"a", "b", "c", "d", "e", "x", "y", "i", "p", "q"})
            symbols.push_back(frame.addSymbol(name, intType(0, 9)));
        fields = ScopeFrame::createRoot();
        fields.addSymbol("f", BASE_INT);
        fields.addSymbol("g", BASE_INT);
        recordType = TypeRef::makeRecord(fields);
        function = frame.addSymbol("fn", TypeRef::makeFunction(ScopeFrame::createRoot(), BASE_INT));
    }
    // Throws on an unknown name, so a mistyped name fails the test instead of building some other
    // node.
    ExprNode v(const char* name) {
        for (const SymbolRef& s : symbols)
            if (s.getName() == name)
                return id(s);
        throw std::logic_error("no symbol");
    }
    ExprNode call(std::vector<ExprNode> args) {
        args.insert(args.begin(), id(function));
        return ExprNode::makeNary(AT, EXPR_CALL, args, BASE_INT);
    }
    // The operand's type is set to the record type, because the field name printed comes from the
    // operand's record fields.
    ExprNode member(ExprNode operand, int field) {
        operand.setType(recordType);
        return ExprNode::makeMemberAccess(AT, operand, field, BASE_INT);
    }

    ScopeFrame frame = ScopeFrame::createRoot();
    ScopeFrame fields;
    TypeRef recordType;
    std::vector<SymbolRef> symbols;
    SymbolRef function;
};

// Parentheses appear only where precedence or grouping would otherwise read differently, so "a + b
// * c" and "a - b - c" stay bare. Leads-to and the empty node print as empty text. toString(true)
// changes only plain "=" to ":=", and streaming uses the "=" form.
TEST_F(ExprText, ThePartsExamples) {
    struct Case {
        ExprNode e;
        const char* text;
    } cases[] = {
        {bin(EXPR_MUL, bin(EXPR_ADD, v("a"), v("b")), v("c")), "(a + b) * c"},
        {bin(EXPR_ADD, v("a"), bin(EXPR_MUL, v("b"), v("c"))), "a + b * c"},
        {bin(EXPR_SUB, v("a"), bin(EXPR_SUB, v("b"), v("c"))), "a - (b - c)"},
        {bin(EXPR_SUB, bin(EXPR_SUB, v("a"), v("b")), v("c")), "a - b - c"},
        {bin(EXPR_ASSIGN, v("x"), bin(EXPR_ASSIGN, v("y"), num(3))), "x = (y = 3)"},
        {bin(EXPR_ADD_ASSIGN, v("x"), num(1)), "x += 1"},
        {ifx(v("c"), v("a"), v("b")), "c ? a : b"},
        {ifx(ifx(v("c"), v("a"), v("b")), v("d"), v("e")), "(c ? a : b) ? d : e"},
        {ifx(v("c"), bin(EXPR_ASSIGN, v("a"), num(1)), v("b")), "c ? (a = 1) : b"},
        {un(EXPR_NEGATE, bin(EXPR_ADD, v("a"), v("b"))), "-(a + b)"},
        {un(EXPR_LNOT, bin(EXPR_LAND, v("a"), v("b"))), "!(a && b)"},
        {un(EXPR_POST_INC, bin(EXPR_INDEX, v("a"), bin(EXPR_ADD, v("i"), num(1)))), "a[i + 1]++"},
        {ExprNode::makeNary(AT, EXPR_LIST, {num(1), num(2), num(3)}, BASE_UNKNOWN), "{ 1, 2, 3 }"},
        {call({num(1), v("x")}), "fn(1, x)"},
        {call({}), "fn()"},
        {ExprNode::makeSync(AT, v("c"), 1), "c!"},
        {ExprNode::makeSync(AT, v("c"), 0), "c?"},
        {num(-5), "-5"},
        {bin(EXPR_LEADS_TO, v("p"), v("q")), ""},
        {ExprNode(), ""},
        {ExprNode::makeDeadlock(AT), "deadlock"},
        {member(v("p"), 1), "p.g"},
        {bin(EXPR_MINIMUM, v("a"), bin(EXPR_MAXIMUM, v("b"), v("c"))), "a <? (b >? c)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e.toString(false), c.text);
    ExprNode nested = bin(EXPR_ASSIGN, v("x"), bin(EXPR_ASSIGN, v("y"), num(3)));
    EXPECT_EQ(nested.toString(true), "x := (y := 3)");
    EXPECT_EQ(bin(EXPR_ADD_ASSIGN, v("x"), num(1)).toString(true), "x += 1");
    std::ostringstream out;
    out << nested;
    EXPECT_EQ(out.str(), "x = (y = 3)");
}

TEST_F(ExprText, RepairedCases) {
    struct Case {
        ExprNode e;
        const char* text;
    } cases[] = {
        // "--a" and "---5" would read back as decrements.
        {un(EXPR_NEGATE, un(EXPR_NEGATE, v("a"))), "-(-a)"},
        {un(EXPR_NEGATE, num(-5)), "-(-5)"},
        {un(EXPR_NEGATE, un(EXPR_PRE_DEC, v("a"))), "-(--a)"},
        // Assignments group to the right.
        {bin(EXPR_ASSIGN, bin(EXPR_ASSIGN, v("a"), v("b")), v("c")), "(a = b) = c"},
        // A prefix step binds looser than postfix forms.
        {un(EXPR_POST_INC, un(EXPR_PRE_INC, v("a"))), "(++a)++"},
        {bin(EXPR_INDEX, un(EXPR_PRE_DEC, v("a")), num(0)), "(--a)[0]"},
        // A comma inside an argument, an element or on the right of a comma.
        {call({bin(EXPR_COMMA, v("a"), v("b")), v("c")}), "fn((a, b), c)"},
        {bin(EXPR_COMMA, v("a"), bin(EXPR_COMMA, v("b"), v("c"))), "a, (b, c)"},
        {bin(EXPR_COMMA, bin(EXPR_COMMA, v("a"), v("b")), v("c")), "a, b, c"},
        {un(EXPR_RATE, bin(EXPR_ADD, v("a"), v("b"))), "(a + b)'"},
        // A field out of range prints no field name.
        {member(v("p"), 2), "p."},
        {member(v("p"), -1), "p."},
    };
    // Each case must print with parentheses that let the text read back as the same tree.
    for (const Case& c : cases)
        EXPECT_EQ(c.e.toString(false), c.text);
    // A member access over an operand that is no record prints nothing.
    EXPECT_EQ(ExprNode::makeMemberAccess(AT, v("a"), 0, BASE_INT).toString(false), "");
}

// ---- A reader for the printed text, following the grammar's precedence ----

struct Parsed {
    std::string kind; // "num", "id", "call", "member", "[]", "?:", ",", "{}" or an operator
    std::string text; // number, name or field
    std::vector<std::unique_ptr<Parsed>> sub;
    int parenIndex = -1; // which "(" pair enclosed it, in order of reading
    // Set only by linkParents and null for the root, so parenthesesByChoice returns false there.
    Parsed* parent = nullptr;
};

// The source is tokenized on construction. Parsing throws runtime_error on trailing, missing or
// unexpected tokens, and the random test treats a throw as a shape mismatch.
class Reader {
  public:
    explicit Reader(const std::string& source) { tokenize(source); }

    std::unique_ptr<Parsed> readAll() {
        auto e = commaList();
        if (pos != tokens.size())
            throw std::runtime_error("trailing text");
        return e;
    }

  private:
    // Runs of letters and digits form one token. Otherwise the first listed operator that matches
    // is taken, with the three-character ones first, so "<<=" is not split into "<<" and "=". Any
    // other character becomes a one-character token.
    void tokenize(const std::string& s) {
        static const char* ops[] = {
            "<<=", ">>=", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "<?", ">?",
            "++",  "--",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ":="};
        std::size_t i = 0;
        while (i < s.size()) {
            if (s[i] == ' ') {
                ++i;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(s[i]))) {
                std::size_t j = i;
                while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j])))
                    ++j;
                tokens.push_back(s.substr(i, j - i));
                i = j;
                continue;
            }
            std::string token(1, s[i]);
            for (const char* op : ops)
                if (s.compare(i, std::string(op).size(), op) == 0) {
                    token = op;
                    break;
                }
            tokens.push_back(token);
            i += token.size();
        }
    }
    // Returns an empty string at the end, which equals no token, so accept fails there.
    const std::string& peek() const {
        static const std::string end;
        return pos < tokens.size() ? tokens[pos] : end;
    }
    bool accept(const std::string& t) {
        if (peek() != t)
            return false;
        ++pos;
        return true;
    }
    void expect(const std::string& t) {
        if (!accept(t))
            throw std::runtime_error("expected " + t);
    }
    static std::unique_ptr<Parsed> node(std::string kind, std::string text = "") {
        auto p = std::make_unique<Parsed>();
        p->kind = std::move(kind);
        p->text = std::move(text);
        return p;
    }
    static std::unique_ptr<Parsed> join(std::string kind, std::unique_ptr<Parsed> a,
                                        std::unique_ptr<Parsed> b) {
        auto p = node(std::move(kind));
        p->sub.push_back(std::move(a));
        p->sub.push_back(std::move(b));
        return p;
    }

    // The loop makes commas group to the left, so "a, b, c" reads as (a, b), c.
    std::unique_ptr<Parsed> commaList() {
        auto e = assignment();
        while (accept(","))
            e = join(",", std::move(e), assignment());
        return e;
    }
    // Recursing on the right makes assignments group to the right, and reading ":=" as "=" gives
    // both print modes the same shape. The left side is parsed one level tighter, as a
    // conditional.
    std::unique_ptr<Parsed> assignment() {
        static const char* ops[] = {
            "=", ":=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        auto left = conditional();
        for (const char* op : ops)
            if (accept(op))
                return join(op == std::string(":=") ? "=" : op, std::move(left), assignment());
        return left;
    }
    // The middle operand is a full assignment, but the else branch is only a conditional, so
    // chained conditionals nest to the right.
    std::unique_ptr<Parsed> conditional() {
        auto c = binary(0);
        if (!accept("?"))
            return c;
        auto p = node("?:");
        p->sub.push_back(std::move(c));
        p->sub.push_back(assignment());
        expect(":");
        p->sub.push_back(conditional());
        return p;
    }
    // The levels run from the loosest (||) to the tightest (* / %). The loop makes each level
    // group to the left, and past the last level the prefix forms are read.
    std::unique_ptr<Parsed> binary(int level) {
        static const std::vector<std::vector<std::string>> levels = {{"||"},
                                                                     {"&&"},
                                                                     {"|"},
                                                                     {"^"},
                                                                     {"&"},
                                                                     {"==", "!="},
                                                                     {"<", "<=", ">=", ">"},
                                                                     {"<?", ">?"},
                                                                     {"<<", ">>"},
                                                                     {"+", "-"},
                                                                     {"*", "/", "%"}};
        if (level == static_cast<int>(levels.size()))
            return prefix();
        auto left = binary(level + 1);
        for (;;) {
            bool found = false;
            for (const std::string& op : levels[static_cast<std::size_t>(level)])
                if (accept(op)) {
                    left = join(op, std::move(left), binary(level + 1));
                    found = true;
                    break;
                }
            if (!found)
                return left;
        }
    }
    // Prefix operators nest and bind looser than every postfix form. Their kinds ("pre-", "pre!",
    // "pre++", "pre--") match the names describe uses.
    std::unique_ptr<Parsed> prefix() {
        for (const char* op : {"-", "!", "++", "--"})
            if (accept(op)) {
                auto p = node(std::string("pre") + op);
                p->sub.push_back(prefix());
                return p;
            }
        return postfix();
    }
    // Index, post-increment, post-decrement, member and rate are applied repeatedly to the
    // primary. The token after "." becomes the field name.
    std::unique_ptr<Parsed> postfix() {
        auto e = primary();
        for (;;) {
            if (accept("[")) {
                e = join("[]", std::move(e), commaList());
                expect("]");
            } else if (accept("++")) {
                auto p = node("post++");
                p->sub.push_back(std::move(e));
                e = std::move(p);
            } else if (accept("--")) {
                auto p = node("post--");
                p->sub.push_back(std::move(e));
                e = std::move(p);
            } else if (accept(".")) {
                auto p = node("member", peek());
                ++pos;
                p->sub.push_back(std::move(e));
                e = std::move(p);
            } else if (accept("'")) {
                auto p = node("rate");
                p->sub.push_back(std::move(e));
                e = std::move(p);
            } else {
                return e;
            }
        }
    }
    // With doubled parentheses the inner pair's index is kept and the outer pair maps to no node,
    // so a removable outer pair fails the check. A name followed by "(" is read as a call, and its
    // arguments are read at assignment level, so a comma inside an argument needs its own
    // parentheses.
    std::unique_ptr<Parsed> primary() {
        if (accept("(")) {
            int index = parens++;
            auto e = commaList();
            expect(")");
            if (e->parenIndex < 0)
                e->parenIndex = index;
            return e;
        }
        std::string t = peek();
        if (t.empty())
            throw std::runtime_error("unexpected end");
        ++pos;
        if (std::isdigit(static_cast<unsigned char>(t[0])))
            return node("num", t);
        if (!std::isalpha(static_cast<unsigned char>(t[0])))
            throw std::runtime_error("unexpected " + t);
        if (!accept("("))
            return node("id", t);
        auto call = node("call", t);
        if (!accept(")")) {
            do
                call->sub.push_back(assignment());
            while (accept(","));
            expect(")");
        }
        return call;
    }

    std::vector<std::string> tokens;
    std::size_t pos = 0;
    int parens = 0;
};

// The same description for a tree built in memory.
std::unique_ptr<Parsed> describe(const ExprNode& e) {
    // These arrays are indexed by kind offsets: binary kinds from 0 up to EXPR_MAXIMUM, relations
    // from EXPR_LESS and assignments from EXPR_ASSIGN, so their order must follow the kind order.
    // A call leaves out operand 0 and uses the callee's name as its text, as the reader does. A
    // kind not listed keeps an empty kind.
    static const char* binaryText[] = {"+", "-",  "*",  "/",  "%",  "&",  "|",
                                       "^", "<<", ">>", "&&", "||", "<?", ">?"};
    static const char* relationText[] = {"<", "<=", "==", "!=", ">=", ">"};
    static const char* assignText[] = {
        "=", "+=", "-=", "/=", "%=", "*=", "&=", "|=", "^=", "<<=", ">>="};
    auto p = std::make_unique<Parsed>();
    int kind = e.getKind();
    int first = 0;
    if (kind <= EXPR_MAXIMUM)
        p->kind = binaryText[kind];
    else if (kind >= EXPR_LESS && kind <= EXPR_GREATER)
        p->kind = relationText[kind - EXPR_LESS];
    else if (kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN)
        p->kind = assignText[kind - EXPR_ASSIGN];
    else if (kind == EXPR_CONST)
        p->kind = "num", p->text = std::to_string(e.getValue());
    else if (kind == EXPR_IDENT)
        p->kind = "id", p->text = e.getSymbol().getName();
    else if (kind == EXPR_CALL)
        p->kind = "call", p->text = e[0].getSymbol().getName(), first = 1;
    else if (kind == EXPR_MEMBER)
        p->kind = "member",
        p->text = e[0].getType().getRecordFields().symbolAt(e.getFieldIndex()).getName();
    else {
        static const std::pair<int, const char*> others[] = {
            {EXPR_INDEX, "[]"},      {EXPR_IF, "?:"},           {EXPR_COMMA, ","},
            {EXPR_NEGATE, "pre-"},   {EXPR_LNOT, "pre!"},       {EXPR_PRE_INC, "pre++"},
            {EXPR_PRE_DEC, "pre--"}, {EXPR_POST_INC, "post++"}, {EXPR_POST_DEC, "post--"},
            {EXPR_RATE, "rate"}};
        for (auto [k, text] : others)
            if (k == kind)
                p->kind = text;
    }
    for (int i = first; i < e.getSubCount(); ++i)
        p->sub.push_back(describe(e[i]));
    return p;
}

// parenIndex and parent are ignored, so a tree read with extra parentheses still matches.
bool sameShape(const Parsed& a, const Parsed& b) {
    if (a.kind != b.kind || a.text != b.text || a.sub.size() != b.sub.size())
        return false;
    for (std::size_t i = 0; i < a.sub.size(); ++i)
        if (!sameShape(*a.sub[i], *b.sub[i]))
            return false;
    return true;
}

// byParen[k] is the node the k-th grouping pair encloses. Slots added by resize stay null when no
// node kept that index.
void linkParents(Parsed& p, std::vector<Parsed*>& byParen) {
    if (p.parenIndex >= 0) {
        if (byParen.size() <= static_cast<std::size_t>(p.parenIndex))
            byParen.resize(static_cast<std::size_t>(p.parenIndex) + 1);
        byParen[static_cast<std::size_t>(p.parenIndex)] = &p;
    }
    for (auto& s : p.sub) {
        s->parent = &p;
        linkParents(*s, byParen);
    }
}

// Any kind ending in "=" except the comparisons counts, for example "=", "+=" and "<<=".
bool isAssignmentText(const std::string& kind) {
    return kind.size() >= 1 && kind.back() == '=' && kind != "==" && kind != "!=" && kind != "<=" &&
           kind != ">=";
}

// Parentheses the printer writes on purpose though the reader would not
// need them: a nested assignment on the right of an assignment, the
// alternatives of a conditional, and "!" or "-" under a prefix "++" or "--"
// (which print as binding tighter).
bool parenthesesByChoice(const Parsed& p) {
    const Parsed* parent = p.parent;
    if (parent == nullptr)
        return false;
    if (isAssignmentText(parent->kind) && parent->sub[1].get() == &p && isAssignmentText(p.kind))
        return true;
    if ((parent->kind == "pre++" || parent->kind == "pre--") &&
        (p.kind == "pre!" || p.kind == "pre-"))
        return true;
    // The alternatives are every operand except operand 0, the condition.
    return parent->kind == "?:" && parent->sub[0].get() != &p;
}

// Removes the parenthesis pair that is the n-th "(" not following a name.
std::string withoutPair(const std::string& text, int n) {
    // A "(" right after a letter or digit belongs to a call and is skipped, so n counts the same
    // pairs as Reader's parens counter. The matching ")" is found by depth, and both are cut out,
    // so pair 0 of "(a + b) * c" gives "a + b * c". If there is no pair n, the text comes back
    // unchanged.
    int seen = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '(' || (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))))
            continue;
        if (++seen != n)
            continue;
        int depth = 0;
        for (std::size_t j = i; j < text.size(); ++j) {
            depth += text[j] == '(' ? 1 : text[j] == ')' ? -1 : 0;
            if (depth == 0)
                return text.substr(0, i) + text.substr(i + 1, j - i - 1) + text.substr(j + 1);
        }
    }
    return text;
}

class RandomExpressions {
  public:
    RandomExpressions(ExprText* fixture, unsigned seed) : owner(fixture), random(seed) {}

    // Leaves are constants from 0 to 19 or one of the ten symbols, and at each level a leaf is
    // chosen early one time in six. Choices 0 to 2 triple the weight of the binary kinds. The
    // trees need not be well typed, since only the printed shape is checked.
    ExprNode make(int depth) {
        if (depth <= 0 || pick(6) == 0)
            return pick(2) == 0 ? num(pick(20)) : id(owner->symbols[pick(10)]);
        switch (pick(13)) {
        case 0:
        case 1:
        case 2:
            return bin(pick(14), make(depth - 1), make(depth - 1));
        case 3:
            return bin(EXPR_LESS + pick(6), make(depth - 1), make(depth - 1));
        case 4:
            return bin(EXPR_ASSIGN + pick(11), make(depth - 1), make(depth - 1));
        case 5:
            return un(pick(2) == 0 ? EXPR_NEGATE : EXPR_LNOT, make(depth - 1));
        case 6:
            return un(EXPR_POST_INC + pick(4), make(depth - 1));
        case 7:
            return bin(EXPR_INDEX, make(depth - 1), make(depth - 1));
        case 8:
            return ifx(make(depth - 1), make(depth - 1), make(depth - 1));
        case 9:
            return bin(EXPR_COMMA, make(depth - 1), make(depth - 1));
        case 10: {
            std::vector<ExprNode> args;
            for (int k = pick(3); k > 0; --k)
                args.push_back(make(depth - 1));
            return owner->call(args);
        }
        case 11:
            return owner->member(make(depth - 1), pick(2));
        default:
            return un(EXPR_RATE, make(depth - 1));
        }
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    ExprText* owner;
    std::mt19937 random;
};

// Odd n prints with ":=" and even n with "=", and the reader maps both to the same tree. The count
// at the end requires over 1000 pairs to have been tried.
TEST_F(ExprText, RandomTreesReadBackWithOnlyNeededParentheses) {
    RandomExpressions trees(this, 2024);
    int parenthesesChecked = 0;
    for (int n = 0; n < 1500; ++n) {
        ExprNode e = trees.make(4);
        std::string text = e.toString(n % 2 == 1);
        std::unique_ptr<Parsed> read;
        ASSERT_NO_THROW(read = Reader(text).readAll()) << text;
        auto expected = describe(e);
        ASSERT_TRUE(sameShape(*read, *expected)) << text;

        std::vector<Parsed*> byParen;
        linkParents(*read, byParen);
        for (std::size_t k = 0; k < byParen.size(); ++k) {
            std::string reduced = withoutPair(text, static_cast<int>(k));
            // needed starts true, so a reduced text the reader refuses counts as needing the pair.
            bool needed = true;
            try {
                needed = !sameShape(*Reader(reduced).readAll(), *expected);
            } catch (const std::runtime_error&) {
            }
            ++parenthesesChecked;
            if (!needed) {
                EXPECT_TRUE(byParen[k] != nullptr && parenthesesByChoice(*byParen[k]))
                    << text << "  needs no parentheses at pair " << k;
            }
        }
    }
    EXPECT_GT(parenthesesChecked, 1000);
}

} // namespace
