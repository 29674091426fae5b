"""Reading the benchmarks' JSON results, for scripts/bench.sh."""

import json


def load(path):
    """A results file; a run cut short leaves its JSON open: it is closed and what it measured kept."""
    try:
        text = open(path).read()
    except OSError:
        return {}
    for tail in ("", "\n  ]\n}\n", "\n}\n  ]\n}\n"):
        try:
            return json.loads(text + tail)
        except ValueError:
            pass
    cut = text.rfind("\n    },")
    try:
        return json.loads(text[:cut] + "\n    }\n  ]\n}\n") if cut > 0 else {}
    except ValueError:
        return {}


def plain(name):
    """A benchmark's name without the run options Google Benchmark appends ("/real_time", "/iterations:3")."""
    parts = name.split("/")
    return "/".join(p for p in parts if ":" not in p and p not in ("real_time", "manual_time", "process_time"))
