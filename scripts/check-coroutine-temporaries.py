#!/usr/bin/env python3
"""Finds statements that GCC 12 compiles wrongly inside coroutines.

GCC 12 destroys some temporaries of a full-expression that contains `co_await` twice: a lambda that
captures by value, an object made from a braced list (`Flags{...}`, `f({...})`) and the operands of a
conditional expression. A captured or braced `std::shared_ptr` is then released twice and its object
freed while still in use. Such a value must be named in a statement of its own before the `co_await`.

The check reads the source as text: comments and literals are blanked, each block is split into
statements, and the inner blocks of a statement (lambda bodies, braced lists) are read as statements of
their own. It prints `file:line: what` for each finding and exits 1 when there is one.
"""
import pathlib
import re
import sys

CLOSING = {"(": ")", "[": "]", "{": "}"}
LAMBDA = re.compile(
    r"\[([^\[\]]*)\]\s*(\([^()]*(\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(noexcept\s*)?(->\s*[^{};]*?)?\{\}")
BRACED = re.compile(r"(\b[A-Za-z_][\w:]*\s*(<[^;{}]*?>)?\s*\{\})|([(,]\s*\{\})")
CONDITION = re.compile(r"\s*(else\s+)?(if|while|for|switch)\s*(constexpr\s*)?\(.*\)$", re.S)
NOT_A_TYPE = re.compile(r"(if|else|do|try|return|co_return|while|for|switch|const|noexcept|mutable)\b")


def blank_comments_and_literals(text):
    """The same text with comments and the insides of literals turned into spaces (lines kept)."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            delimiter = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + delimiter.group(1) + '"', i)
            end = n if end < 0 else end + len(delimiter.group(1)) + 2
            blank(i + 2, end - 1)
            i = end
        elif text[i] in "\"'" and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, j)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def read_level(text, i, closing, blocks):
    """Reads until `closing` at this level. Inner braces become `{}` and are kept in `blocks`.

    Returns the index after `closing` and this level's characters paired with their offsets."""
    level = []
    while i < len(text):
        c = text[i]
        if c == closing:
            return i + 1, level
        if c == "{":
            i, inner = read_level(text, i + 1, "}", blocks)
            blocks.append(inner)
            level += [("{", i), ("}", i)]
            continue
        if c in "([":
            start = i
            i, inner = read_level(text, i + 1, CLOSING[c], blocks)
            level += [(c, start)] + inner + [(CLOSING[c], i - 1)]
            continue
        level.append((c, i))
        i += 1
    return i, level


def statements(level):
    """Splits a level at each `;`, after each block (an inner brace pair outside parentheses) and after
    the condition of an `if`, `while`, `for` or `switch`, whose body is a statement of its own."""
    current, depth = [], 0
    for c, offset in level:
        if c == ";" and depth == 0:
            yield current
            current = []
            continue
        current.append((c, offset))
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
            head = "".join(k for k, _ in current)
            if depth == 0 and CONDITION.match(head):
                yield current
                current = []
        elif c == "}" and depth == 0:
            yield current
            current = []
    yield current


def findings(text):
    blocks = []
    _, top = read_level(text, 0, "\0", blocks)
    blocks.append(top)
    for block in blocks:
        for statement in statements(block):
            words = "".join(c for c, _ in statement)
            found = re.search(r"\bco_await\b", words)
            if not found:
                continue
            reasons = []
            for lam in LAMBDA.finditer(words):
                captures = [c.strip() for c in lam.group(1).split(",") if c.strip()]
                by_value = [c for c in captures if not c.startswith("&") and c not in ("this", "*this")]
                if by_value:
                    reasons.append("a lambda capturing " + ", ".join(by_value) + " by value")
            rest = LAMBDA.sub("LAMBDA", words)
            for braced in BRACED.finditer(rest):
                made = braced.group(0)
                if NOT_A_TYPE.match(made) or re.search(r"\)\s*\{\}$", made):
                    continue
                reasons.append("a braced temporary " + " ".join(made.split()).replace("{}", "{...}"))
            if "?" in rest:
                reasons.append("a conditional expression")
            if reasons:
                yield statement[found.start()][1], reasons


def main(roots):
    failed = False
    for root in roots:
        for path in sorted(pathlib.Path(root).rglob("*")):
            if path.suffix not in (".cpp", ".hpp") or not path.is_file():
                continue
            source = path.read_text(errors="replace")
            if "co_await" not in source:
                continue
            for offset, reasons in findings(blank_comments_and_literals(source)):
                line = source.count("\n", 0, offset) + 1
                print(f"{path}:{line}: {'; '.join(reasons)} in a statement with co_await: name it first")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["src", "sdk", "tests", "bench"]))
