/* Grammar of the model language (whole models and their parts) and of the
   query language. The actions build nothing themselves: they drive the
   builder of the running parse. */

%code requires {
#include "modellang/grammar/semantic_value.h"
#include "modellang/source_position.h"
}

%code {
#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/scanner.h"
#include "modellang/parser_builder.h"

#include <cstring>
#include <string>

// The stack never grows: a fixed array of 200 entries.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

// A rule spans its symbols; an empty rule is the empty position at the end
// of the symbol below it.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                      \
    do {                                                                     \
        if (N) {                                                             \
            (Current).firstLine = YYRHSLOC(Rhs, 1).firstLine;                \
            (Current).firstColumn = YYRHSLOC(Rhs, 1).firstColumn;            \
            (Current).lastLine = YYRHSLOC(Rhs, N).lastLine;                  \
            (Current).lastColumn = YYRHSLOC(Rhs, N).lastColumn;              \
        } else {                                                             \
            (Current).firstLine = (Current).lastLine = YYRHSLOC(Rhs, 0).lastLine; \
            (Current).firstColumn = (Current).lastColumn =                   \
                YYRHSLOC(Rhs, 0).lastColumn;                                 \
        }                                                                    \
    } while (0)

int zelk_lex();
void zelk_error(const char* message);

namespace {

using ZELK::SourcePosition;

// From the start of the first to the end of the last position.
SourcePosition span(const SourcePosition& first, const SourcePosition& last) {
    return SourcePosition{first.firstLine, first.firstColumn, last.lastLine, last.lastColumn};
}

// The empty position at the end of a symbol.
SourcePosition endOf(const SourcePosition& symbol) {
    return SourcePosition{symbol.lastLine, symbol.lastColumn, symbol.lastLine, symbol.lastColumn};
}

// From the end of the first to the end of the last position.
SourcePosition fromEnd(const SourcePosition& first, const SourcePosition& last) {
    return SourcePosition{first.lastLine, first.lastColumn, last.lastLine, last.lastColumn};
}

// A type spans its prefix only when it has one.
SourcePosition typeSpan(int prefix, const SourcePosition& prefixPosition,
                        const SourcePosition& namePosition, const SourcePosition& last) {
    return span(prefix != ZELK::TYPE_PREFIX_NONE ? prefixPosition : namePosition, last);
}

ZELK::TypePrefixCode prefixCode(int code) { return static_cast<ZELK::TypePrefixCode>(code); }

void setLastEdgeSource(const char* name) {
    char* target = ZELK::parseContext().lastEdgeSource;
    std::size_t length = strnlen(name, ZELK::MAX_NAME_LENGTH);
    std::memcpy(target, name, length);
    target[length] = '\0';
}

const char* lastEdgeSource() { return ZELK::parseContext().lastEdgeSource; }

ZELK::ParserBuilder& currentBuilder() { return *ZELK::parseContext().builder; }

} // namespace

#define CALL(position, operation)                                                    \
    ZELK::guardedCall((position), [&](ZELK::ParserBuilder& builder) { builder.operation; })
#define REPORT(message, position) ZELK::reportAtErrorPosition((message), (position))
}

%define api.prefix {zelk_}
%define api.value.type {ZELK::SemanticValue}
%define api.location.type {ZELK::SourcePosition}
%define parse.error custom
%locations

/* The only conflict: "else" binds to the nearest "if" (shift). With %expect
   any reduce/reduce conflict is an error as well. */
%expect 1

/* Named tokens, numbered in the order of the symbol-name table. */
%token T_ASSIGNMENT 258 T_ASSPLUS 259 T_ASSMINUS 260 T_ASSMULT 261 T_ASSDIV 262
%token T_ASSMOD 263 T_ASSOR 264 T_ASSAND 265 T_ASSXOR 266 T_ASSLSHIFT 267
%token T_ASSRSHIFT 268 T_EXCLAM 269 T_INCREMENT 270 T_DECREMENT 271 T_PLUS 272
%token T_MINUS 273 T_MULT 274 T_DIV 275 T_MIN 276 T_MAX 277 T_MOD 278 T_OR 279
%token T_XOR 280 T_LSHIFT 281 T_RSHIFT 282 T_BOOL_AND 283 T_BOOL_OR 284
%token T_KW_AND 285 T_KW_OR 286 T_KW_IMPLY 287 T_KW_NOT 288 T_LT 289 T_LEQ 290
%token T_EQ 291 T_NEQ 292 T_GEQ 293 T_GT 294 T_FOR 295 T_WHILE 296 T_DO 297
%token T_BREAK 298 T_CONTINUE 299 T_SWITCH 300 T_IF 301 T_ELSE 302 T_CASE 303
%token T_DEFAULT 304 T_RETURN 305 T_CHAN_PRIORITY 306 T_PROC_PRIORITY 307
%token T_TYPEDEF 308 T_STRUCT 309 T_CONST 310 T_OLDCONST 311 T_URGENT 312
%token T_BROADCAST 313 T_TRUE 314 T_FALSE 315 T_META 316 T_SYSTEM 317
%token T_PROCESS 318 T_STATE 319 T_COMMIT 320 T_INIT 321 T_TRANS 322 T_ARROW 323
%token T_GUARD 324 T_SYNC 325 T_ASSIGN 326 T_BEFORE 327 T_AFTER 328
%token T_PROGRESS 329 T_DEADLOCK 330 T_EF 331 T_EG 332 T_AF 333 T_AG 334
%token T_LEADSTO 335 T_QUIT 336 T_ERROR 337
%token <name> T_ID 338 T_TYPENAME 339
%token <number> T_NAT 340

/* Start tokens: never scanned, queued by the entry points. */
%token T_NEW 341 T_NEW_DECLARATION 342 T_NEW_LOCAL_DECL 343 T_NEW_INST 344
%token T_NEW_SYSTEM 345 T_NEW_PARAMETERS 346 T_NEW_INVARIANT 347 T_NEW_GUARD 348
%token T_NEW_SYNC 349 T_NEW_ASSIGN 350
%token T_OLD 351 T_OLD_DECLARATION 352 T_OLD_LOCAL_DECL 353 T_OLD_INST 354
%token T_OLD_PARAMETERS 355 T_OLD_INVARIANT 356 T_OLD_GUARD 357 T_OLD_ASSIGN 358
%token T_PROPERTY 359 T_EXPRESSION 360

/* Character tokens, declared here so that they follow in this order. */
%token '?' ':' '&' UOPERATOR 361 '(' ')' '[' ']' '.' '\'' ';' ',' '{' '}' '\n'

/* Precedence, lowest first. */
%precedence T_LEADSTO
%left T_KW_IMPLY T_KW_OR
%left T_KW_AND
%precedence T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%precedence UOPERATOR
%precedence T_INCREMENT T_DECREMENT '[' '.' '\''

%type <name> Id
%type <number> ArgList AssignOp UnaryOp Quantifier
%type <number> TypePrefix Type Range ArrayDecl VarInit FieldInitList
%type <number> FieldDeclList FieldDecl FieldDeclIdList TypeIdList
%type <number> OptionalParameterList ParameterList
%type <number> OldProcParams OldProcParamList OldProcParam OldProcConstParam
%type <number> OldConstDeclIdList

%start Tivane

%%

/* Start rules: one per model part, and queries. */

Tivane
    : T_NEW ModelText                   { CALL(@2, finishModel()); }
    | T_NEW_DECLARATION Declaration
    | T_NEW_LOCAL_DECL ProcLocalDeclList
    | T_NEW_INST Inst
    | T_OLD OldModelText                { CALL(@2, finishModel()); }
    | T_OLD_DECLARATION OldDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_OLD_INST Inst
    | T_OLD_PARAMETERS OldProcParamList { ZELK::parseContext().parameterCount = $2; }
    | T_OLD_INVARIANT OldInvariant
    | T_OLD_GUARD OldGuardList          { CALL(@2, markGuard()); }
    | T_OLD_ASSIGN ExprList             { CALL(@2, markUpdate()); }
    | T_NEW_SYSTEM System
    | T_NEW_SYSTEM error                { REPORT("'system' expected", @$); }
    | T_NEW_PARAMETERS ParameterList    { ZELK::parseContext().parameterCount = $2; }
    | T_NEW_INVARIANT Expression
    | T_NEW_GUARD Expression            { CALL(@2, markGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList             { CALL(@2, markUpdate()); }
    | T_EXPRESSION Expression
    | T_PROPERTY PropertyList
    ;

ModelText
    : Declaration Inst System
    ;

/* Declarations. */

Declaration
    : %empty
    | Declaration FunctionDecl
    | Declaration VariableDecl
    | Declaration TypeDecl
    | Declaration ProcDecl
    | Declaration BeforeUpdateDecl
    | Declaration AfterUpdateDecl
    | error ';'
    ;

BeforeUpdateDecl
    : T_BEFORE '{' ExprList '}'         { CALL(@3, setBeforeUpdate()); }
    ;

AfterUpdateDecl
    : T_AFTER '{' ExprList '}'          { CALL(@3, setAfterUpdate()); }
    ;

VariableDecl
    : Type DeclIdList ';'               { CALL(span(@1, @3), endVariableDeclaration()); }
    ;

DeclIdList
    : DeclId
    | DeclIdList ',' DeclId
    ;

DeclId
    : Id ArrayDecl VarInit              { CALL(span(@1, @3), declareVariable($1, $2, $3 != 0)); }
    ;

VarInit
    : %empty                            { $$ = 0; }
    | T_ASSIGNMENT Initializer          { $$ = 1; }
    ;

Initializer
    : Expression
    | '{' FieldInitList '}'             { CALL(span(@1, @3), buildInitialiserList($2)); }
    ;

FieldInitList
    : FieldInit                         { $$ = 1; }
    | FieldInitList ',' FieldInit       { $$ = $1 + 1; }
    ;

FieldInit
    : Id ':' Initializer                { CALL(span(@1, @3), nameFieldInitialiser($1)); }
    | Initializer                       { CALL(@1, nameFieldInitialiser("")); }
    ;

ArrayDecl
    : %empty                            { $$ = 0; }
    | ArrayDecl '[' Expression ']'      { $$ = $1 + 1; }
    | ArrayDecl '[' error ']'           {
          CALL(@3, pushNumber(1));
          REPORT("constant expression expected", @$);
          $$ = $1 + 1;
      }
    ;

TypeDecl
    : T_TYPEDEF Type TypeIdList ';'     { CALL(span(@1, @4), endTypeDefinition()); }
    | T_TYPEDEF error ';'               { CALL(span(@1, @3), endTypeDefinition()); }
    ;

TypeIdList
    : TypeId                            { $$ = 1; }
    | TypeIdList ',' TypeId             { $$ = $1 + 1; }
    | TypeIdList ',' error              {
          REPORT("one more type identifier expected", @$);
          $$ = $1 + 1;
      }
    ;

TypeId
    : Id ArrayDecl                      { CALL(span(@1, @2), addTypeDefinition($1, $2)); }
    ;

Type
    : TypePrefix T_TYPENAME Range       {
          CALL(typeSpan($1, @1, @2, @3), pushNamedType(prefixCode($1), $2, $3));
          $$ = $1;
      }
    | TypePrefix T_STRUCT '{' FieldDeclList '}' {
          CALL(typeSpan($1, @1, @2, @5), pushStructType(prefixCode($1), $4));
          $$ = $1;
      }
    | TypePrefix T_STRUCT '{' error '}' {
          REPORT("member declarations expected", @$);
          CALL(typeSpan($1, @1, @2, @5), pushStructType(prefixCode($1), 0));
          $$ = $1;
      }
    ;

Id
    : T_ID
    | T_TYPENAME
    ;

TypePrefix
    : %empty                            { $$ = ZELK::TYPE_PREFIX_NONE; }
    | T_URGENT                          { $$ = ZELK::TYPE_PREFIX_URGENT; }
    | T_BROADCAST                       { $$ = ZELK::TYPE_PREFIX_BROADCAST; }
    | T_URGENT T_BROADCAST              { $$ = ZELK::TYPE_PREFIX_URGENT_BROADCAST; }
    | T_CONST                           { $$ = ZELK::TYPE_PREFIX_CONST; }
    | T_META                            { $$ = ZELK::TYPE_PREFIX_META; }
    ;

Range
    : %empty                            { $$ = 0; }
    | '[' Expression ']'                { $$ = 1; }
    | '[' Expression ',' Expression ']' { $$ = 2; }
    | '[' error ']'                     { $$ = 0; }
    ;

FieldDeclList
    : FieldDecl                         { $$ = $1; }
    | FieldDeclList FieldDecl           { $$ = $1 + $2; }
    | FieldDeclList error               {
          REPORT("member declarations expected", @$);
          $$ = $1;
      }
    ;

FieldDecl
    : Type FieldDeclIdList ';'          {
          $$ = $2;
          CALL(span(@1, @3), endStructField());
      }
    | Type FieldDeclIdList error ';'    {
          REPORT("';' expected", @$);
          $$ = $2;
          CALL(span(@1, @4), endStructField());
      }
    | Type error ';'                    {
          REPORT("member identifier expected", @$);
          $$ = 0;
      }
    | error ';'                         {
          REPORT("member type identifier expected", @$);
          $$ = 0;
      }
    ;

FieldDeclIdList
    : FieldDeclId                       { $$ = 1; }
    | FieldDeclIdList ',' FieldDeclId   { $$ = $1 + 1; }
    ;

FieldDeclId
    : Id ArrayDecl                      { CALL(span(@1, @2), addStructField($1, $2)); }
    ;

OptionalParameterList
    : '(' ')'                           { $$ = 0; }
    | '(' ParameterList ')'             { $$ = $2; }
    | '(' error ')'                     { $$ = 0; }
    ;

ParameterList
    : Parameter                         { $$ = 1; }
    | ParameterList ',' Parameter       { $$ = $1 + 1; }
    ;

Parameter
    : Type '&' T_ID ArrayDecl           {
          CALL(span(@1, @4), declareParameter($3, true, $4));
          CALL(span(@1, @4), endParameterDeclaration());
      }
    | Type T_ID ArrayDecl               {
          CALL(span(@1, @3), declareParameter($2, false, $3));
          CALL(span(@1, @3), endParameterDeclaration());
      }
    | Type error                        { REPORT("parameter identifier expected", @$); }
    ;

/* Functions and statements. */

FunctionDecl
    : Type Id OptionalParameterList '{' { CALL(span(@2, @3), beginFunction($2, $3)); }
      BlockLocalDeclList StatementList '}' { CALL(span(@1, @8), endFunction()); }
    ;

Block
    : '{'                               { CALL(@1, beginBlock()); }
      BlockLocalDeclList StatementList '}' { CALL(fromEnd(@1, @4), endBlock()); }
    ;

BlockLocalDeclList
    : %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList
    : %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement
    : Block
    | ';'                               { CALL(@1, addEmptyStatement()); }
    | Expression ';'                    { CALL(span(@1, @2), addExpressionStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')' { CALL(span(@1, @8), beginFor()); }
      Statement                         { CALL(endOf(@8), endFor()); }
    | T_FOR '(' Id ':' Type ')'         { CALL(span(@1, @6), iterationStart($3)); }
      Statement                         { CALL(endOf(@6), iterationEnd($3)); }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('                       { CALL(span(@1, @2), beginWhile()); }
      ExprList ')' Statement            { CALL(fromEnd(@2, @4), endWhile()); }
    | T_WHILE '(' error ')' Statement
    | T_DO                              { CALL(@1, beginDoWhile()); }
      Statement T_WHILE '(' ExprList ')' ';' { CALL(fromEnd(@1, @7), endDoWhile()); }
    | T_IF '('                          { CALL(span(@1, @2), beginIf()); }
      ExprList ')' Statement ElsePart
    | T_RETURN Expression ';'           { CALL(span(@1, @3), addReturn(true)); }
    | T_RETURN ';'                      { CALL(span(@1, @2), addReturn(false)); }
    ;

ElsePart
    : %empty                            { CALL(@$, endIf(false)); }
    | ElseStart Statement               { CALL(endOf(@1), endIf(true)); }
    | ElseStart error                   {
          REPORT("';' expected", @$);
          CALL(endOf(@1), endIf(true));
      }
    ;

/* Shared by both else forms, so that beginElse runs once and early. */
ElseStart
    : T_ELSE                            { CALL(@1, beginElse()); }
    ;

/* Templates. */

ProcDecl
    : T_PROCESS Id OptionalParameterList '{' { CALL(span(@1, @4), beginTemplate($2, $3)); }
      ProcBody '}'                      { CALL(span(@6, @7), endTemplate()); }
    | T_PROCESS Id '{'                  {
          REPORT("'(' expected", span(@1, @3));
          CALL(span(@1, @3), beginTemplate($2, 0));
      }
      ProcBody '}'                      { CALL(fromEnd(@3, @5), endTemplate()); }
    ;

ProcBody
    : ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList
    : %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States
    : T_STATE StateDeclList ';'
    | T_STATE StateDeclList error ';'   { REPORT("';' expected", @$); }
    | T_STATE error ';'                 { REPORT("state declaration expected", @$); }
    | error ';'
    ;

StateDeclList
    : StateDecl
    | StateDeclList ',' StateDecl
    | StateDeclList ',' error           { REPORT("one more state declaration expected", @$); }
    ;

StateDecl
    : T_ID                              { CALL(@1, addLocation($1, false)); }
    | T_ID '{' Expression '}'           { CALL(span(@1, @4), addLocation($1, true)); }
    | T_ID '{' error '}'                {
          REPORT("invariant expression expected", @$);
          CALL(span(@1, @4), addLocation($1, false));
      }
    ;

LocFlags
    : %empty
    | Commit
    | Urgent
    | Commit Urgent
    ;

Commit
    : T_COMMIT CStateList ';'
    | T_COMMIT CStateList error ';'     { REPORT("';' expected", @$); }
    | T_COMMIT CStateList error         { REPORT("';' expected", @$); }
    | T_COMMIT error ';'                { REPORT("state identifier expected", @$); }
    | T_COMMIT error                    { REPORT("state identifier expected", @$); }
    ;

CStateList
    : T_ID                              { CALL(@1, markCommitted($1)); }
    | CStateList ',' T_ID               { CALL(span(@1, @3), markCommitted($3)); }
    | CStateList ',' error              { REPORT("one more state identifier expected", @$); }
    ;

Urgent
    : T_URGENT UStateList ';'
    | T_URGENT UStateList error ';'     { REPORT("';' expected", @$); }
    | T_URGENT UStateList error         { REPORT("';' expected", @$); }
    | T_URGENT error ';'                { REPORT("state identifier expected", @$); }
    | T_URGENT error                    { REPORT("state identifier expected", @$); }
    ;

UStateList
    : T_ID                              { CALL(@1, markUrgent($1)); }
    | UStateList ',' T_ID               { CALL(span(@1, @3), markUrgent($3)); }
    | UStateList ',' error              { REPORT("one more state identifier expected", @$); }
    ;

Init
    : T_INIT T_ID ';'                   { CALL(span(@1, @3), setInitialLocation($2)); }
    | error ';'
    ;

Transitions
    : %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'                 { REPORT("';' expected", @$); }
    ;

TransitionList
    : Transition
    | TransitionList ',' TransitionOpt
    | TransitionList ',' error          { REPORT("one more edge declaration expected", @$); }
    ;

Transition
    : T_ID T_ARROW T_ID '{' Guard Sync Assign '}' {
          setLastEdgeSource($1);
          CALL(span(@1, @8), addEdge($1, $3));
      }
    | T_ID T_ARROW T_ID '{' Guard Sync Assign error ';' {
          REPORT("'}' expected", @$);
          setLastEdgeSource($1);
          CALL(span(@1, @9), addEdge($1, $3));
      }
    | T_ID T_ARROW T_ID error '}'       { REPORT("'{' expected", @$); }
    | T_ID T_ARROW error '}'            { REPORT("state identifier expected", @$); }
    | T_ID error '}'                    { REPORT("'->' expected", @$); }
    ;

TransitionOpt
    : T_ARROW T_ID '{' Guard Sync Assign '}' {
          CALL(span(@1, @7), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW T_ID '{' Guard Sync Assign error '}' {
          REPORT("'}' expected", @$);
          CALL(span(@1, @8), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW T_ID error '}'            { REPORT("'{' expected", @$); }
    | T_ARROW error '}'                 { REPORT("state identifier expected", @$); }
    | Transition
    ;

Guard
    : %empty
    | T_GUARD Expression ';'            { CALL(@2, markGuard()); }
    | T_GUARD Expression error ';'      {
          REPORT("';' expected", @$);
          CALL(span(@2, @3), markGuard());
      }
    | T_GUARD error ';'                 { REPORT("guard expression expected", @$); }
    ;

Sync
    : %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC SyncExpr error ';'         { REPORT("';' expected", @$); }
    | T_SYNC SyncExpr error             { REPORT("';' expected", @$); }
    | T_SYNC error ';'                  { REPORT("synchronization expression expected", @$); }
    ;

SyncExpr
    : Expression T_EXCLAM               { CALL(span(@1, @2), buildSync(1)); }
    | Expression error T_EXCLAM         {
          REPORT("'!' expected", @$);
          CALL(span(@1, @2), buildSync(1));
      }
    | Expression '?'                    { CALL(span(@1, @2), buildSync(0)); }
    | Expression error '?'              {
          REPORT("'?' expected", @$);
          CALL(span(@1, @2), buildSync(0));
      }
    | Expression error                  {
          REPORT("'!' or '?' expected", @$);
          CALL(span(@1, @2), buildSync(0));
      }
    ;

Assign
    : %empty
    | T_ASSIGN ExprList ';'             { CALL(@2, markUpdate()); }
    | T_ASSIGN error ';'                { REPORT("assignment expression expected", @$); }
    ;

/* The old syntax: integer constants and variables, templates with grouped
   parameters, comma-separated invariants and guards, and edge lists that
   recover from more faults. */

OldModelText
    : OldDeclaration Inst System
    ;

OldDeclaration
    : %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl
    : VariableDecl
    | T_OLDCONST                        {
          CALL(@1, pushNamedType(ZELK::TYPE_PREFIX_CONST, "int", 0));
      }
      OldConstDeclIdList ';'            { CALL(span(@1, @3), endVariableDeclaration()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList
    : OldConstDeclId                    { $$ = 1; }
    | OldConstDeclIdList ',' OldConstDeclId { $$ = $1 + 1; }
    ;

/* A constant is followed directly by its initialiser, without "=". */
OldConstDeclId
    : T_ID ArrayDecl Initializer        { CALL(span(@1, @3), declareVariable($1, $2, true)); }
    ;

OldVarDeclList
    : %empty
    | OldVarDeclList OldVarDecl
    ;

OldProcDecl
    : T_PROCESS Id OldProcParams '{'    { CALL(span(@1, @4), beginTemplate($2, $3)); }
      OldProcBody '}'                   { CALL(fromEnd(@4, @6), endTemplate()); }
    | T_PROCESS Id OldProcParams error '{' {
          REPORT("'{' expected", span(@1, @5));
          CALL(span(@1, @5), beginTemplate($2, $3));
      }
      OldProcBody '}'                   { CALL(fromEnd(@5, @7), endTemplate()); }
    | T_PROCESS Id error '{'            {
          REPORT("'(' or '{' expected", span(@1, @4));
          CALL(span(@1, @4), beginTemplate($2, 0));
      }
      OldProcBody '}'                   { CALL(fromEnd(@4, @6), endTemplate()); }
    | T_PROCESS error '{'               {
          REPORT("process identifiers expected", span(@1, @3));
          CALL(span(@1, @3), beginTemplate("_", 0));
      }
      OldProcBody '}'                   { CALL(fromEnd(@3, @5), endTemplate()); }
    | T_PROCESS Id '{'                  { CALL(span(@1, @3), beginTemplate($2, 0)); }
      OldProcBody '}'                   { CALL(fromEnd(@3, @5), endTemplate()); }
    ;

OldProcBody
    : OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

/* Parameters come in groups separated by ";"; the names of a group share
   its type, whose entry is popped once at the end of the group. */
OldProcParams
    : '(' ')'                           { $$ = 0; }
    | '(' OldProcParamList ')'          { $$ = $2; }
    | '(' error ')'                     {
          REPORT("parameters expected", @$);
          $$ = 0;
      }
    ;

OldProcParamList
    : OldProcParam                      {
          $$ = $1;
          CALL(@1, endParameterDeclaration());
      }
    | OldProcConstParam                 {
          $$ = $1;
          CALL(@1, endParameterDeclaration());
      }
    | OldProcParamList ';' OldProcParam {
          $$ = $1 + $3;
          CALL(span(@1, @3), endParameterDeclaration());
      }
    | OldProcParamList ';' OldProcConstParam {
          $$ = $1 + $3;
          CALL(span(@1, @3), endParameterDeclaration());
      }
    | OldProcParamList ';'              {
          /* No error token here: without a syntax error in this parse the
             message goes to the list's own span. */
          REPORT("one more parameter declaration expected", @$);
          $$ = $1;
      }
    ;

/* A typed parameter is passed by reference unless it has a dimension. */
OldProcParam
    : Type T_ID ArrayDecl               {
          CALL(span(@1, @3), declareParameter($2, $3 == 0, $3));
          $$ = 1;
      }
    | OldProcParam ',' T_ID ArrayDecl   {
          CALL(span(@1, @4), declareParameter($3, $4 == 0, $4));
          $$ = $1 + 1;
      }
    ;

OldProcConstParam
    : T_OLDCONST T_ID ArrayDecl         {
          CALL(@1, pushNamedType(ZELK::TYPE_PREFIX_CONST, "int", 0));
          CALL(span(@2, @3), declareParameter($2, false, $3));
          $$ = 1;
      }
    | OldProcConstParam ',' T_ID ArrayDecl {
          CALL(span(@1, @4), declareParameter($3, false, $4));
          $$ = $1 + 1;
      }
    ;

OldStates
    : T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList
    : OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    | OldStateDeclList ',' error        { REPORT("location declaration expected", @$); }
    ;

OldStateDecl
    : T_ID                              { CALL(@1, addLocation($1, false)); }
    | T_ID '{' OldInvariant '}'         { CALL(span(@1, @4), addLocation($1, true)); }
    ;

/* The parts of an invariant are joined by "&&". */
OldInvariant
    : Expression
    | Expression error ','              { REPORT("invariant expression expected", @$); }
    | error                             {
          REPORT("invariant expression expected", @$);
          CALL(@1, pushTrue());
      }
    | OldInvariant ',' Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LAND)); }
    ;

OldTransitions
    : %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS OldTransitionList error ';' { REPORT("';' expected", @$); }
    | T_TRANS OldTransitionList error   { REPORT("';' expected", @$); }
    | T_TRANS error ';'                 { REPORT("edge declaration expected", @$); }
    | T_TRANS error                     { REPORT("edge declaration expected", @$); }
    | error                             { REPORT("'trans' expected", @$); }
    ;

OldTransitionList
    : OldTransition
    | OldTransitionList ',' OldTransitionOpt
    | OldTransitionList ',' error       { REPORT("alternative edge expected", @$); }
    ;

/* Faulty edges are still built where source and target are known. */
OldTransition
    : T_ID T_ARROW T_ID '{' OldGuard Sync Assign '}' {
          setLastEdgeSource($1);
          CALL(span(@1, @8), addEdge($1, $3));
      }
    | T_ID T_ARROW T_ID '{' OldGuard Sync Assign error '}' {
          REPORT("'}' expected", @$);
          setLastEdgeSource($1);
          CALL(span(@1, @9), addEdge($1, $3));
      }
    | T_ID T_ARROW T_ID '{' OldGuard Sync Assign error {
          REPORT("'}' expected", @$);
          setLastEdgeSource($1);
          CALL(span(@1, @8), addEdge($1, $3));
      }
    | T_ID T_ARROW T_ID error '{' OldGuard Sync Assign '}' {
          REPORT("'{' expected", @$);
          setLastEdgeSource($1);
          CALL(span(@1, @9), addEdge($1, $3));
      }
    | T_ID error T_ARROW T_ID '{' OldGuard Sync Assign '}' {
          REPORT("'->' expected", @$);
          setLastEdgeSource($1);
          CALL(span(@1, @9), addEdge($1, $4));
      }
    ;

/* An edge after the first may leave out its source: it is the source of
   the last edge written in full. */
OldTransitionOpt
    : T_ARROW T_ID '{' OldGuard Sync Assign '}' {
          CALL(span(@1, @7), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW T_ID '{' OldGuard Sync Assign error {
          REPORT("'}' expected", @$);
          CALL(span(@1, @7), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW T_ID '{' OldGuard Sync Assign error '}' {
          REPORT("'}' expected", @$);
          CALL(span(@1, @8), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW T_ID error '{' OldGuard Sync Assign '}' {
          REPORT("'{' expected", @$);
          CALL(span(@1, @8), addEdge(lastEdgeSource(), $2));
      }
    | T_ARROW error T_ID '{' OldGuard Sync Assign '}' {
          REPORT("state identifier expected", @$);
          CALL(span(@1, @8), addEdge(lastEdgeSource(), $3));
      }
    | T_ARROW error '{' OldGuard Sync Assign '}' {
          REPORT("state identifier expected", @$);
          CALL(span(@1, @7), addEdge(lastEdgeSource(), "_"));
      }
    | OldTransition
    ;

/* The parts of a guard are joined by "&&". */
OldGuard
    : %empty
    | T_GUARD OldGuardList ';'          { CALL(@2, markGuard()); }
    | T_GUARD OldGuardList error ';'    {
          REPORT("';' expected", @$);
          CALL(span(@2, @3), markGuard());
      }
    | T_GUARD OldGuardList error        {
          REPORT("';' expected", @$);
          CALL(span(@2, @3), markGuard());
      }
    | T_GUARD error                     { REPORT("guard expression expected", @$); }
    ;

OldGuardList
    : Expression
    | OldGuardList ',' Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LAND)); }
    | OldGuardList ',' error            { REPORT("one more guard expression expected", @$); }
    ;

/* Instantiations and the system part. */

Inst
    : %empty
    | Inst T_ID T_ASSIGNMENT T_ID '('   { CALL(span(@2, @4), beginInstantiation($2, $4)); }
      ArgList ')' ';'                   { CALL(span(@2, @9), endInstantiation($2, $4, $7)); }
    | Inst T_ID T_ASSIGNMENT T_ID '(' error ')' ';' {
          REPORT("argument expression list expected", @$);
      }
    | Inst T_ID T_ASSIGNMENT T_ID '(' error ';' { REPORT("')' expected", @$); }
    | Inst T_ID T_ASSIGNMENT T_ID error ';' { REPORT("'(' expected", @$); }
    | Inst T_ID error ';'               { REPORT("'=' expected", @$); }
    ;

System
    : ChanPriorityDecl ProcPriorityDecl SysDecl Progress
    ;

ChanPriorityDecl
    : %empty
    | T_CHAN_PRIORITY PriorityOrder ';'
    ;

ProcPriorityDecl
    : %empty
    | T_PROC_PRIORITY PriorityOrder ';'
    ;

PriorityOrder
    : T_ID                              { CALL(@1, startPriorityList($1)); }
    | PriorityOrder T_EQ T_ID           { CALL(@3, addSamePriority($3)); }
    | PriorityOrder T_LT T_ID           { CALL(@3, addNextPriority($3)); }
    | PriorityOrder T_EQ error
    | PriorityOrder T_LT error
    ;

SysDecl
    : T_SYSTEM ProcessList ';'
    | T_SYSTEM ProcessList error ';'    { REPORT("';' expected", @$); }
    | T_SYSTEM error ';'                { REPORT("process identifiers expected", @$); }
    ;

ProcessList
    : T_ID                              { CALL(@1, addSystemProcess($1)); }
    | ProcessList ',' T_ID              { CALL(@3, addSystemProcess($3)); }
    | ProcessList ',' error             { REPORT("one more process identifier expected", @$); }
    ;

Progress
    : %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList
    : %empty
    | ProgressMeasureList Expression ':' Expression ';' {
          CALL(span(@2, @4), declareProgressMeasure(true));
      }
    | ProgressMeasureList Expression ';' { CALL(@2, declareProgressMeasure(false)); }
    ;

/* Expressions. */

Expression
    : T_FALSE                           { CALL(@1, pushFalse()); }
    | T_TRUE                            { CALL(@1, pushTrue()); }
    | T_NAT                             { CALL(@1, pushNumber($1)); }
    | T_ID                              { CALL(@1, pushIdentifier($1)); }
    | CallStart ArgList ')'             { CALL(span(@1, @3), endCall($2)); }
    | CallStart error ')'               {
          REPORT("argument expression list expected", @$);
          CALL(span(@1, @3), endCall(0));
      }
    | Expression '[' Expression ']'     { CALL(span(@1, @4), applyIndex()); }
    | Expression '[' error ']'          {
          REPORT("expression expected", @$);
          CALL(span(@1, @4), pushFalse());
      }
    | '(' Expression ')'
    | '(' error ')'                     {
          REPORT("expression expected", @$);
          CALL(span(@1, @3), pushFalse());
      }
    | Expression T_INCREMENT            { CALL(span(@1, @2), applyPostIncrement()); }
    | T_INCREMENT Expression %prec UOPERATOR { CALL(span(@1, @2), applyPreIncrement()); }
    | Expression T_DECREMENT            { CALL(span(@1, @2), applyPostDecrement()); }
    | T_DECREMENT Expression %prec UOPERATOR { CALL(span(@1, @2), applyPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR { CALL(span(@1, @2), applyUnary($1)); }
    | Expression T_LT Expression        { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LESS)); }
    | Expression T_LEQ Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LESS_EQ)); }
    | Expression T_EQ Expression        { CALL(span(@1, @3), applyBinary(ZELK::EXPR_EQUAL)); }
    | Expression T_NEQ Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_NOT_EQUAL)); }
    | Expression T_GT Expression        { CALL(span(@1, @3), applyBinary(ZELK::EXPR_GREATER)); }
    | Expression T_GEQ Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_GREATER_EQ)); }
    | Expression T_PLUS Expression      { CALL(span(@1, @3), applyBinary(ZELK::EXPR_ADD)); }
    | Expression T_MINUS Expression     { CALL(span(@1, @3), applyBinary(ZELK::EXPR_SUB)); }
    | Expression T_MULT Expression      { CALL(span(@1, @3), applyBinary(ZELK::EXPR_MUL)); }
    | Expression T_DIV Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_DIV)); }
    | Expression T_MOD Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_REM)); }
    | Expression '&' Expression         { CALL(span(@1, @3), applyBinary(ZELK::EXPR_BITAND)); }
    | Expression T_OR Expression        { CALL(span(@1, @3), applyBinary(ZELK::EXPR_BITOR)); }
    | Expression T_XOR Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_BITXOR)); }
    | Expression T_LSHIFT Expression    { CALL(span(@1, @3), applyBinary(ZELK::EXPR_SHL)); }
    | Expression T_RSHIFT Expression    { CALL(span(@1, @3), applyBinary(ZELK::EXPR_SHR)); }
    | Expression T_BOOL_AND Expression  { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LAND)); }
    | Expression T_BOOL_OR Expression   { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LOR)); }
    | Expression T_MIN Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_MINIMUM)); }
    | Expression T_MAX Expression       { CALL(span(@1, @3), applyBinary(ZELK::EXPR_MAXIMUM)); }
    | Expression '?' Expression ':' Expression { CALL(span(@1, @5), applyInlineIf()); }
    | Expression '.' T_ID               { CALL(span(@1, @3), applyMemberAccess($3)); }
    | Expression '\''                   { CALL(span(@1, @2), applyUnary(ZELK::EXPR_RATE)); }
    | T_DEADLOCK                        { CALL(@1, pushDeadlock()); }
    | Expression T_KW_IMPLY             { CALL(@1, applyUnary(ZELK::EXPR_LNOT)); }
      Expression                        { CALL(span(@1, @4), applyBinary(ZELK::EXPR_LOR)); }
    | Expression T_KW_AND Expression    { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LAND)); }
    | Expression T_KW_OR Expression     { CALL(span(@1, @3), applyBinary(ZELK::EXPR_LOR)); }
    | T_KW_NOT Expression               { CALL(span(@1, @2), applyUnary(ZELK::EXPR_LNOT)); }
    | Assignment
    ;

/* Shared by both call forms, so that beginCall runs once and early. */
CallStart
    : T_ID '('                          { CALL(span(@1, @2), beginCall($1)); }
    ;

Assignment
    : Expression AssignOp Expression %prec T_ASSIGNMENT {
          CALL(span(@1, @3), applyAssignment($2));
      }
    ;

AssignOp
    : T_ASSIGNMENT                      { $$ = ZELK::EXPR_ASSIGN; }
    | T_ASSPLUS                         { $$ = ZELK::EXPR_ADD_ASSIGN; }
    | T_ASSMINUS                        { $$ = ZELK::EXPR_SUB_ASSIGN; }
    | T_ASSDIV                          { $$ = ZELK::EXPR_DIV_ASSIGN; }
    | T_ASSMOD                          { $$ = ZELK::EXPR_REM_ASSIGN; }
    | T_ASSMULT                         { $$ = ZELK::EXPR_MUL_ASSIGN; }
    | T_ASSAND                          { $$ = ZELK::EXPR_AND_ASSIGN; }
    | T_ASSOR                           { $$ = ZELK::EXPR_OR_ASSIGN; }
    | T_ASSXOR                          { $$ = ZELK::EXPR_XOR_ASSIGN; }
    | T_ASSLSHIFT                       { $$ = ZELK::EXPR_SHL_ASSIGN; }
    | T_ASSRSHIFT                       { $$ = ZELK::EXPR_SHR_ASSIGN; }
    ;

UnaryOp
    : T_MINUS                           { $$ = ZELK::EXPR_SUB; }
    | T_PLUS                            { $$ = ZELK::EXPR_ADD; }
    | T_EXCLAM                          { $$ = ZELK::EXPR_LNOT; }
    ;

ExprList
    : Expression
    | ExprList ',' Expression           { CALL(span(@1, @3), applyComma()); }
    ;

ArgList
    : %empty                            { $$ = 0; }
    | Expression                        {
          $$ = 1;
          CALL(@1, addCallArgument(0));
      }
    | ArgList ',' Expression            {
          $$ = $1 + 1;
          CALL(@3, addCallArgument($1));
      }
    | ArgList ',' error                 {
          $$ = $1 + 1;
          REPORT("one more argument expression expected", @$);
          /* The missing argument gets a placeholder so that the count holds. */
          CALL(@3, pushFalse());
          CALL(@3, addCallArgument($1));
      }
    ;

/* Queries, one per line. */

PropertyList
    : PropertyList2 Property
    ;

PropertyList2
    : %empty
    | PropertyList2 Property '\n'
    ;

Property
    : %empty
    | T_QUIT                            { currentBuilder().handleQuit(); }
    | Quantifier Expression             { currentBuilder().addProperty($1, @1.firstLine); }
    | Expression T_LEADSTO Expression   {
          currentBuilder().addProperty(ZELK::EXPR_LEADS_TO, @1.firstLine);
      }
    ;

Quantifier
    : T_EF                              { $$ = ZELK::EXPR_EXISTS_EVENTUALLY; }
    | T_EG                              { $$ = ZELK::EXPR_EXISTS_ALWAYS; }
    | T_AF                              { $$ = ZELK::EXPR_ALWAYS_EVENTUALLY; }
    | T_AG                              { $$ = ZELK::EXPR_ALWAYS_GLOBALLY; }
    ;

%%

namespace {

// The name of a symbol in syntax-error messages.
const char* displayName(yysymbol_kind_t symbol) {
    if (symbol == YYSYMBOL_YYEOF)
        return "$end";
    if (symbol == YYSYMBOL_YYUNDEF)
        return "$undefined";
    if (symbol == YYTRANSLATE(static_cast<int>('\'')))
        return "'''";
    return yysymbol_name(symbol);
}

} // namespace

// "syntax error, unexpected X", with up to four expected tokens.
static int yyreport_syntax_error(const yypcontext_t* context) {
    constexpr int MAX_EXPECTED = 4;
    yysymbol_kind_t expected[MAX_EXPECTED];
    int count = yypcontext_expected_tokens(context, expected, MAX_EXPECTED);
    if (count < 0)
        return count;
    std::string message = "syntax error";
    yysymbol_kind_t lookahead = yypcontext_token(context);
    if (lookahead != YYSYMBOL_YYEMPTY) {
        message += ", unexpected ";
        message += displayName(lookahead);
        for (int i = 0; i < count; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += displayName(expected[i]);
        }
    }
    ZELK::reportSyntaxError(message.c_str());
    return 0;
}

// The engine reports only a full stack through here.
void zelk_error(const char*) { ZELK::reportSyntaxError("parser stack overflow"); }

int zelk_lex() { return ZELK::readToken(zelk_lval, zelk_lloc); }
