#!/bin/bash
# The check for program-wide mutable objects (scripts/check_globals.py): a small program with a
# mutable object at namespace scope, one in an unnamed namespace and one that is a class's static
# fails, naming each by file and line; its const objects, a const QString-like object with a
# constructor and a static inside a function pass. The real program passes.
# Usage: globals_check.sh PYTHON CHECK_SCRIPT CXX PROGRAM SOURCE_DIR
python=$1
check_script=$2
cxx=$3
program=$4
source_dir=$5
status=0
expect() { if [ "$2" = 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; status=1; fi; }
work=$(mktemp -d "${TMPDIR:-/tmp}/globals_check.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bad/common" "$work/good/common"
cat >"$work/bad/common/Store.cpp" <<'CPP'
#include <string>
struct Store { int value = 0; static int instances; };
Store *store = nullptr;
int Store::instances = 0;
namespace {
std::string folder;
const std::string fixedName = "Data.ini";
constexpr int Limit = 5;
}
int counter()
{
    static int calls = 0;
    return ++calls;
}
int main()
{
    Store own;
    store = &own;
    folder = fixedName;
    return store->value + Store::instances + int(folder.size()) + Limit + counter();
}
CPP
cat >"$work/good/common/Store.cpp" <<'CPP'
#include <string>
namespace {
const std::string fixedName = "Data.ini";
constexpr int Limit = 5;
const char *const Names[] = {"a", "b"};
}
int counter()
{
    static int calls = 0;
    return ++calls;
}
int main()
{
    return int(fixedName.size()) + Limit + int(sizeof(Names)) + counter();
}
CPP
"$cxx" -std=c++20 -O0 -o "$work/bad/program" "$work/bad/common/Store.cpp" || exit 1
"$cxx" -std=c++20 -O0 -o "$work/good/program" "$work/good/common/Store.cpp" || exit 1

out=$("$python" "$check_script" "$work/bad/program" "$work/bad" 2>&1)
rc=$?
echo "$out"
expect "a program with mutable objects fails the check" "$([ $rc -eq 1 ]; echo $?)"
expect "the pointer at namespace scope is named with its line" \
    "$(grep -qF 'common/Store.cpp:3: store is a program-wide mutable object' <<<"$out"; echo $?)"
expect "the class's static is named" \
    "$(grep -qF 'common/Store.cpp:4: Store::instances is a program-wide mutable object' <<<"$out"; echo $?)"
expect "the object in the unnamed namespace is named" \
    "$(grep -qF 'common/Store.cpp:6: folder is a program-wide mutable object' <<<"$out"; echo $?)"
expect "exactly those three are faults" "$([ "$(grep -c 'is a program-wide mutable object' <<<"$out")" -eq 3 ]; echo $?)"

"$python" "$check_script" "$work/good/program" "$work/good"
expect "const objects and a static inside a function pass" "$([ $? -eq 0 ]; echo $?)"

"$python" "$check_script" "$program" "$source_dir"
expect "the program passes the check" "$([ $? -eq 0 ]; echo $?)"
exit $status
