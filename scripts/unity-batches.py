#!/usr/bin/env python3
"""Groups the sources of each target into batches that compile as one source
each (cmake/UnityBatches.cmake calls it when it configures a build).

    unity-batches.py SIZE LIST_FILE [CACHE_FILE]

LIST_FILE names each target ("@TARGET<tab>BATCH_DIR<tab>ORDER") followed by its
sources, one a line, in the target's order. Each batch holds at most SIZE
sources and is written to BATCH_DIR/batch_<n>.cpp (only when its text
changes, so that a fresh configure rebuilds nothing), as includes by a path
relative to the batch, never the clone's own path: the compiler cache serves
the batches in any clone. Prints one line a batch: its target, its file,
then its sources, separated by tabs. CACHE_FILE keeps what was read of each
file from one configure to the next.

A source keeps some names to itself: those it declares in an unnamed
namespace, as static, as a const variable or a type at namespace scope, and
the macros it defines. Two sources go into one batch only when neither uses
a name that the other keeps to itself, since in one compile the two would
clash, or the second would see the first's name instead of the one it
meant. The sources are read, not parsed: a name found wrongly only keeps two
sources apart that could have shared a batch. Each source goes into the
first batch, in order, that has room for it and holds nothing it clashes
with. A target marked KEEP_ORDER ("@TARGET<tab>BATCH_DIR<tab>KEEP_ORDER")
has batches of neighbouring sources only: a source that has no room in the
batch before it, or clashes with one of its sources, starts the next, so
that its objects keep the order of its sources (a test binary registers its
tests in that order, and gtest's shards are cut from it).
"""
import json
import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
  | (?P<punct>::|->|\.\.\.|[{}()\[\];,<>=.:&*~!?+\-/%^|])
  | (?P<space>\s+)
""", re.S | re.M | re.X)

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE_ROOTS = [ROOT, os.path.join(ROOT, "platform"), os.path.join(ROOT, "tests")]
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
TYPE_KEYS = {"struct", "class", "union", "enum"}
SKIP_WORDS = {"inline", "constexpr", "const", "static", "extern", "typename", "template",
              "unsigned", "signed", "volatile", "mutable", "thread_local", "consteval", "constinit"}


def tokens(text):
    """The source's tokens (comments and literals left out) and its macros."""
    out = []
    macros = set()
    includes = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("comment", "space", "number"):
            continue
        if kind == "pp":
            d = DEFINE.match(m.group())
            if d:
                macros.add(d.group(1))
            i = INCLUDE.match(m.group())
            if i:
                includes.append(i.group(1))
            continue
        if kind in ("raw", "string", "char"):
            out.append('""')
            continue
        if kind == "delim":
            continue
        out.append(m.group())
    return out, macros, includes


# What was read of each file, by its path, while its time and size stay the
# same: kept in the build folder from one configure to the next.
summaries = {}
summaries_changed = False


def summary(path, make):
    global summaries_changed
    st = os.stat(path)
    stamp = [st.st_mtime_ns, st.st_size]
    key = make.__name__ + ":" + path
    known = summaries.get(key)
    if known and known[0] == stamp:
        return known[1]
    with open(path, encoding="utf-8", errors="replace") as f:
        result = make(f.read(), path)
    summaries[key] = [stamp, result]
    summaries_changed = True
    return result


def read_header(text, path):
    toks, macros, includes = tokens(text)
    names = {t for t in toks if t[0].isalpha() or t[0] == "_"} | macros
    return [sorted(names), [p for p in (resolve(i, path) for i in includes) if p]]


def names_of_header(path, seen):
    """The names a header of the program uses, with those of the headers it includes."""
    if path in seen:
        return set()
    seen.add(path)
    names, included = summary(path, read_header)
    names = set(names)
    for p in included:
        names |= names_of_header(p, seen)
    return names


def resolve(include, includer):
    for base in [os.path.dirname(includer)] + INCLUDE_ROOTS:
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path):
            return path
    return None


def declared_name(statement):
    """The name a namespace-scope declaration declares, and whether it is a type."""
    toks = list(statement)
    # Leading template parameters.
    while toks and toks[0] == "template":
        depth = 0
        i = 1
        while i < len(toks):
            if toks[i] == "<":
                depth += 1
            elif toks[i] == ">":
                depth -= 1
                if depth == 0:
                    break
            i += 1
        toks = toks[i + 1:]
    if not toks:
        return None, False
    if toks[0] == "namespace":
        # An alias may be declared again for the same namespace.
        return None, False
    if toks[0] == "using" and len(toks) > 2 and toks[2] == "=":
        return toks[1], True
    if toks[0] == "typedef":
        idents = [t for t in toks if re.match(r"[A-Za-z_]", t)]
        return (idents[-1], True) if idents else (None, False)
    i = 0
    while i < len(toks) and toks[i] in SKIP_WORDS:
        i += 1
    if i < len(toks) and toks[i] in TYPE_KEYS:
        j = i + 1
        while j < len(toks) and toks[j] in ("class", "struct"):
            j += 1
        # "struct X { ... } name;" or "struct X;" or "enum X : int".
        if j < len(toks) and re.match(r"[A-Za-z_]", toks[j]) and toks[j] not in ("final",):
            return toks[j], True
        return None, False
    depth = 0
    prev = None
    prevprev = None
    for t in toks:
        if t == "<":
            depth += 1
        elif t == ">" and depth > 0:
            depth -= 1
        elif depth == 0 and t in ("(", "=", "{", "[", ";"):
            if prev and re.match(r"[A-Za-z_]", prev) and prevprev != "::" and prev != "operator":
                return prev, False
            return None, False
        prevprev, prev = prev, t
    return None, False


def scan(path):
    """The names a source keeps to itself, and the names it uses: its own
    and those of the headers it includes (a name another source of the
    batch keeps to itself, read before them, can change them)."""
    kept, used, included = summary(os.path.abspath(path), read_source)
    used = set(used)
    seen = set()
    for header in included:
        used |= names_of_header(header, seen)
    return set(kept), used


def read_source(text, path):
    toks, macros, includes = tokens(text)
    kept = set(macros)
    used = set()
    # Scopes: "anon", "ns" (a named namespace or extern "C"), "other".
    scopes = []
    statement = []
    prev = None
    for t in toks:
        at_namespace_scope = all(s in ("anon", "ns") for s in scopes)
        if (t[0].isalpha() or t[0] == "_") and prev not in (".", "->", "::"):
            used.add(t)
        if t == "{":
            if at_namespace_scope:
                if statement and statement[0] == "namespace":
                    scopes.append("anon" if len(statement) == 1 else "ns")
                    statement = []
                    prev = t
                    continue
                if statement == ["extern", '""']:
                    scopes.append("ns")
                    statement = []
                    prev = t
                    continue
                # A body or an initialiser: the statement's name is known now.
                note(statement + ["{"], scopes, kept)
                statement.append("{")
            scopes.append("other")
        elif t == "}":
            if scopes:
                kind = scopes.pop()
                if kind in ("anon", "ns"):
                    statement = []
        elif t == ";":
            if at_namespace_scope:
                if statement and statement[-1] != "{":
                    note(statement + [";"], scopes, kept)
                statement = []
        elif at_namespace_scope:
            if statement and statement[-1] == "{":
                # What follows a body at namespace scope starts a new statement
                # ("struct X { ... } x;" keeps its name from before the body).
                if statement[0] not in TYPE_KEYS:
                    statement = []
            if not statement or statement[-1] != "{":
                statement.append(t)
        prev = t
    return [sorted(kept), sorted(used), [p for p in (resolve(i, path) for i in includes) if p]]


def note(statement, scopes, kept):
    """Notes the name of a namespace-scope declaration (ending in ";" or "{")
    if it is one that clashes with the same name in another source: a name
    of an unnamed namespace, a static, const, constexpr or inline one (a
    function defined inline in two sources, harmless apart, is defined twice
    in one compile), or a type's."""
    name, is_type = declared_name(statement)
    if not name or re.fullmatch(r"[A-Z0-9_]+|__\w+|static_assert", name):
        # A macro's use (a test, a registration) or an assertion.
        return
    head = statement[:statement.index(name)] if name in statement else statement
    local = ("anon" in scopes or is_type
             or any(word in head for word in ("static", "const", "constexpr", "inline")))
    if local and "extern" not in head:
        kept.add(name)


def group(sources, size, keep_order):
    info = {s: scan(s) for s in sources}

    def clash(a, b):
        kept_a, used_a = info[a]
        kept_b, used_b = info[b]
        return bool(kept_a & used_b) or bool(kept_b & used_a)

    batches = []
    for s in sources:
        for batch in (batches[-1:] if keep_order else batches):
            if len(batch) < size and not any(clash(s, other) for other in batch):
                batch.append(s)
                break
        else:
            batches.append([s])
    return batches


def write_batches(target, batch_dir, batches):
    os.makedirs(batch_dir, exist_ok=True)
    index = 0
    for batch in batches:
        if len(batch) < 2:
            continue
        path = os.path.join(batch_dir, "batch_%d.cpp" % index)
        index += 1
        text = "// Generated by CMake (cmake/UnityBatches.cmake): one compile of these sources.\n"
        for s in batch:
            text += '#include "%s"\n' % os.path.relpath(s, batch_dir)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        print("\t".join([target, path] + batch))


def main():
    global summaries
    size = int(sys.argv[1])
    cache = sys.argv[3] if len(sys.argv) > 3 else None
    if cache and os.path.exists(cache):
        try:
            with open(cache, encoding="utf-8") as f:
                summaries = json.load(f)
        except ValueError:
            summaries = {}
    targets = []
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("@"):
                target, batch_dir, order = line[1:].split("\t")
                targets.append((target, batch_dir, order == "KEEP_ORDER", []))
            elif line and targets:
                targets[-1][3].append(line)
    for target, batch_dir, keep_order, sources in targets:
        write_batches(target, batch_dir, group(sources, size, keep_order))
    if cache and summaries_changed:
        with open(cache + ".new", "w", encoding="utf-8") as f:
            json.dump(summaries, f)
        os.replace(cache + ".new", cache)


if __name__ == "__main__":
    main()
