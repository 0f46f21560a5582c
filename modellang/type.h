#ifndef MODELLANG_TYPE_H
#define MODELLANG_TYPE_H

#include <iosfwd>
#include <string>
#include <utility>

namespace ZELK {

class ExprNode;
class ScopeFrame;
struct TypeBlock;

// Qualifier bits of a type.
enum TypePrefix : int {
    PREFIX_URGENT = 1,
    PREFIX_COMMITTED = 2,
    PREFIX_CONSTANT = 4,
    PREFIX_BROADCAST = 8,
    PREFIX_REFERENCE = 16,
    PREFIX_META = 32,
};

// Names one of the eighteen base types. It converts to the shared TypeRef of
// that base, so "type.getBase() == BASE_INT" compares identities.
struct BaseType {
    int index;
};

inline constexpr BaseType BASE_UNKNOWN{0};
inline constexpr BaseType BASE_VOID{1};
inline constexpr BaseType BASE_CLOCK{2};
inline constexpr BaseType BASE_INT{3};
inline constexpr BaseType BASE_BOOL{4};
inline constexpr BaseType BASE_LOCATION{5};
inline constexpr BaseType BASE_CHANNEL{6};
inline constexpr BaseType BASE_TEMPLATE{7};
inline constexpr BaseType BASE_INSTANCE{8};
inline constexpr BaseType BASE_FUNCTION{9};
inline constexpr BaseType BASE_ARRAY{10};
inline constexpr BaseType BASE_RECORD{11};
inline constexpr BaseType BASE_PROCESS{12};
inline constexpr BaseType BASE_TYPENAME{13};
inline constexpr BaseType BASE_INVARIANT{14};
inline constexpr BaseType BASE_GUARD{15};
inline constexpr BaseType BASE_DIFF{16};
inline constexpr BaseType BASE_CONSTRAINT{17};
inline constexpr int BASE_TYPE_COUNT = 18;

// Counted handle to an immutable type: a prefix over a base type plus the parts
// the base needs. Types compare by identity; null is a legal value.
class TypeRef {
  public:
    TypeRef() = default;
    TypeRef(BaseType base); // the shared base type, made on first use
    TypeRef(const TypeRef& other);
    TypeRef(TypeRef&& other) noexcept : block(other.block) { other.block = nullptr; }
    TypeRef& operator=(const TypeRef& other);
    TypeRef& operator=(TypeRef&& other) noexcept;
    // Releasing a long chain of types needs no stack in proportion to it.
    ~TypeRef();

    bool isNull() const { return block == nullptr; }
    friend bool operator==(const TypeRef& a, const TypeRef& b) { return a.block == b.block; }

    static TypeRef makeInteger(ExprNode lower, ExprNode upper);
    static TypeRef makeRecord(ScopeFrame fields);
    static TypeRef makeFunction(ScopeFrame parameters, TypeRef result);
    static TypeRef makeArray(ExprNode size, TypeRef element);
    static TypeRef makeTypeName(TypeRef type);
    static TypeRef makeTemplate(ScopeFrame parameters);
    static TypeRef makeProcess(ScopeFrame scope);

    TypeRef getBase() const;
    bool hasBase(BaseType base) const { return block != nullptr && getBase() == TypeRef(base); }
    ScopeFrame getRecordFields() const;
    ScopeFrame getParameters() const;
    ScopeFrame getScope() const;
    TypeRef getSubType() const;
    TypeRef getReturnType() const;
    ExprNode getArraySize() const;
    std::pair<ExprNode, ExprNode> getRangeBounds() const;
    bool hasAnyPrefix(int bits) const;
    // Levels of the type: 1 for a base, integer, template or process type;
    // one more than the element for an array, than the deepest field for a
    // record, than the deepest parameter or result for a function; the named
    // type's for a type name; 0 for null.
    int getDepth() const;
    TypeRef withPrefix(bool set, int bits) const;

    // The type's text: "int[2][3]", "struct { int x; bool y; }", "null".
    std::string describe() const;

  private:
    explicit TypeRef(TypeBlock* adopted) : block(adopted) {}
    static TypeRef makeBase();
    static TypeBlock* baseBlock(int index);
    static void release(TypeBlock* block);
    static int deepestSymbolType(const ScopeFrame& frame);

    TypeBlock* block = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TypeRef& type);

} // namespace ZELK

#endif
